// Runs gourdfall-capture in a scratch folder of the show's data, with chosen changes to
// its environment, and reads what it wrote.
#ifndef TESTS_CAPTURE_CAPTURE_RUN_H_
#define TESTS_CAPTURE_CAPTURE_RUN_H_

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "demo/run_program.h"
#include "demo/scratch_dir.h"
#include "picta2.h"

// name -> value; no value unsets the variable
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// The headless case: no display at all.
inline const EnvChanges no_display = {{"DISPLAY", std::nullopt}};

inline RunResult run_capture(const fs::path &dir, const std::vector<std::string> &args,
                             const EnvChanges &env = no_display, int timeout_sec = 120,
                             std::function<void(pid_t)> while_running = nullptr)
{
	std::map<std::string, std::optional<std::string>> saved;
	for(const auto &[name, value] : env) {
		const char *old = getenv(name.c_str());
		saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
		value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
	}
	std::vector<std::string> argv = {CAPTURE_BIN};
	argv.insert(argv.end(), args.begin(), args.end());
	RunResult res = run_program(dir, argv, timeout_sec, while_running);
	for(const auto &[name, value] : saved) {
		value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
	}
	return res;
}

// Headless, under a limit on the size of any file written, the way a full disk fails a
// write: the write fails (EFBIG) and the signal that would end the writer is ignored.
inline RunResult run_capture_with_file_limit(const fs::path &dir,
                                             const std::vector<std::string> &args, int blocks)
{
	std::vector<std::string> argv = {"/bin/sh", "-c",
	                                 "ulimit -f " + std::to_string(blocks) +
	                                     " && trap '' XFSZ && unset DISPLAY && exec \"$0\" \"$@\"",
	                                 CAPTURE_BIN};
	argv.insert(argv.end(), args.begin(), args.end());
	return run_program(dir, argv, 120);
}

// A stand-in ffmpeg in dir/bin that takes a few frames, then gives up: the PATH to use.
inline std::string failing_ffmpeg(const fs::path &dir)
{
	fs::create_directories(dir / "bin");
	write_file(dir / "bin/ffmpeg", "#!/bin/sh\nhead -c 1000000 >swallowed\nexit 3\n");
	fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
	return (dir / "bin").string() + ":/usr/bin:/bin";
}

// The data files as copies in the folder rather than links to the source tree's: a test
// whose capture might write over one can only ever hurt its own copy.
inline void copy_inputs(const fs::path &dir)
{
	for(const char *file : demo_data_files) {
		fs::remove(dir / file);
		fs::copy_file(fs::path(GOURDFALL_SOURCE_DIR) / file, dir / file);
	}
}

struct Frame {
	int width = 0, height = 0;
	std::vector<unsigned char> rgb; // rows top-down
};

inline bool load_frame(const fs::path &path, Frame *frame)
{
	img_pixmap img;
	img_init(&img);
	bool ok = img_load(&img, path.c_str()) == 0 && img_convert(&img, IMG_FMT_RGB24) == 0;
	if(ok) {
		frame->width = img.width;
		frame->height = img.height;
		unsigned char *pix = (unsigned char *)img.pixels;
		frame->rgb.assign(pix, pix + img.width * img.height * 3);
	}
	img_destroy(&img);
	return ok;
}

// How two frames of one size differ: the channel values that do, and the largest difference.
struct FrameDifference {
	long differing = 0;
	int worst = 0;
};

inline FrameDifference frame_difference(const Frame &a, const Frame &b)
{
	FrameDifference diff;
	for(size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); i++) {
		int d = std::abs(a.rgb[i] - b.rgb[i]);
		diff.differing += d != 0;
		diff.worst = std::max(diff.worst, d);
	}
	return diff;
}

inline fs::path frame_path(const fs::path &dir, int k)
{
	char name[32];
	snprintf(name, sizeof name, "frame_%06d.png", k);
	return dir / name;
}

inline int count_frames(const fs::path &dir)
{
	int n = 0;
	while(fs::exists(frame_path(dir, n)))
		n++;
	return n;
}

#endif
