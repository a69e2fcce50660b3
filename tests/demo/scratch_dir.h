// Scratch working directories for running the show: data/ and sdr/ hold links to
// the real files, any of which a test may replace or remove.
#ifndef TESTS_DEMO_SCRATCH_DIR_H_
#define TESTS_DEMO_SCRATCH_DIR_H_

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

inline const char *const demo_data_files[] = {
    "data/demo.script",  "data/grass02.jpg",   "data/pumpkin_mask_blured.png",
    "data/duskmoor.ogg", "sdr/default.v.glsl", "sdr/spot.p.glsl",
};

// Makes a fresh directory named name, with links to every data file and an
// OpenAL Soft configuration that plays into name/out.wav.
inline fs::path make_scratch_dir(const std::string &name)
{
	fs::path dir = fs::absolute(name);
	fs::remove_all(dir);
	fs::create_directories(dir / "data");
	fs::create_directories(dir / "sdr");
	for(const char *file : demo_data_files) {
		fs::create_symlink(fs::path(GOURDFALL_SOURCE_DIR) / file, dir / file);
	}
	std::ofstream(dir / "alsoft.conf")
	    << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir / "out.wav").string() << "\n";
	return dir;
}

inline void write_file(const fs::path &path, const std::string &text)
{
	fs::remove(path);
	std::ofstream(path, std::ios::binary) << text;
}

#endif
