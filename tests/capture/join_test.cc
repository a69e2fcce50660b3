// --join given what no capture made: segments whose tags or streams lie, names that could
// pass for lines of ffmpeg's list, pipes and devices, an output that is one of the
// segments, a link planted where a temporary might go, a second stop signal, and ffprobe
// or ffmpeg failing under it. Every run has TMPDIR in its own scratch folder, which must be
// left as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "capture_run.h"
#include "probe.h"

// Three segments of one second at 30 fps, 10 frames each, and a fourth of another size.
static const fs::path &made()
{
	static fs::path dir;
	if(!dir.empty()) return dir;
	dir = make_scratch_dir("join_made");
	for(int k = 1; k <= 3; k++) {
		std::string seg = std::to_string(k) + "/3";
		RunResult res =
		    run_capture(dir, {"--size", "320x180", "--fps", "30", "--from", "20", "--to", "21",
		                      "--segment", seg, "-q", "-o", "seg" + std::to_string(k) + ".nut"});
		EXPECT_EQ(res.status, 0) << res.err;
	}
	RunResult res = run_capture(dir, {"--size", "320x240", "--fps", "30", "--from", "20", "--to",
	                                  "21", "--segment", "2/3", "-q", "-o", "other.nut"});
	EXPECT_EQ(res.status, 0) << res.err;
	return dir;
}

// A scratch folder with copies of the segments and an empty tmp/ for TMPDIR.
static fs::path join_dir(const std::string &name)
{
	const fs::path &from = made();
	fs::path dir = make_scratch_dir(name);
	for(const char *file : {"seg1.nut", "seg2.nut", "seg3.nut", "other.nut"})
		fs::copy_file(from / file, dir / file);
	fs::create_directories(dir / "tmp");
	return dir;
}

static EnvChanges tmp_in(const fs::path &dir)
{
	return {{"DISPLAY", std::nullopt}, {"TMPDIR", (dir / "tmp").string()}};
}

static std::vector<std::string> listing(const fs::path &dir)
{
	std::vector<std::string> names;
	for(const auto &entry : fs::directory_iterator(dir))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

// Files whose names start with a dot: a temporary left behind.
static std::vector<std::string> hidden(const fs::path &dir)
{
	std::vector<std::string> names;
	for(const std::string &name : listing(dir))
		if(name[0] == '.') names.push_back(name);
	return names;
}

// A segment's stream copied into `to` with one tag set otherwise.
static void retag(const fs::path &dir, const std::string &from, const std::string &tag,
                  const std::string &value, const std::string &to)
{
	RunResult res =
	    run_program(dir,
	                {"/usr/bin/ffmpeg", "-v", "error", "-i", from, "-map", "0", "-c", "copy",
	                 "-map_metadata", "0", "-metadata", tag + "=" + value, "-f", "nut", to},
	                60);
	ASSERT_EQ(res.status, 0) << res.err;
}

// Tags that agree with each other, so that only their limits and the streams can tell.
TEST(CaptureJoin, TagsOrStreamsNoCaptureWouldMakeAreNotASegmentOfThisStretch)
{
	struct Case {
		const char *tag;                 // null: odd2.nut is a 1280x720 yuv444p stream, seg2's tags
		std::vector<std::string> values; // for odd1.nut, odd2.nut, ... from seg1.nut, seg2.nut, ...
		const char *named;               // the file the message names
		const char *said; // after "--join: <named> is not a segment of this stretch: "
	};
	auto all = [](const std::string &value) { return std::vector<std::string>(3, value); };
	const Case cases[] = {
	    {"gourdfall_stretch", all("from nan fps 30 frames 30"), "odd1.nut",
	     "its stretch starts at 'nan', not at seconds of show time"},
	    {"gourdfall_stretch", all("from 1e300 fps 30 frames 30"), "odd1.nut",
	     "its stretch starts at 1e300 s, where the show has ended"},
	    {"gourdfall_stretch", all("from 20 fps 1/100000 frames 30"), "odd1.nut",
	     "its frame rate '1/100000' is not from 1 to 240 frames per second"},
	    {"gourdfall_stretch", all("from 20 fps 9223372036854775807/1 frames 30"), "odd1.nut",
	     "its frame rate '9223372036854775807/1' is not from 1 to 240 frames per second"},
	    {"gourdfall_stretch", all("from 20 fps 241 frames 30"), "odd1.nut",
	     "its frame rate '241' is not from 1 to 240 frames per second"},
	    // the show is 108 s long: from 100 s at 30 fps it holds 240 frames
	    {"gourdfall_stretch", all("from 100 fps 30 frames 241"), "odd1.nut",
	     "its stretch of '241' frames is not 1 to the 240 the show holds from 100 s at 30 fps"},
	    {"gourdfall_segment",
	     {"0/0"},
	     "odd1.nut",
	     "its segment tag is '0/0', not K/N with 1 <= K <= N"},
	    {"gourdfall_segment",
	     {"-1/-1"},
	     "odd1.nut",
	     "its segment tag is '-1/-1', not K/N with 1 <= K <= N"},
	    // ten frames each, but not the stretch's runs 1, 2 and 3 of 3
	    {"gourdfall_frames",
	     {"5-15", "15-25", "25-35"},
	     "odd1.nut",
	     "its frames tag is '5-15', but segment 1/3 is frames 0-10"},
	    {"gourdfall_video", all("standard 640x360 -c:v libx264"), "odd1.nut",
	     "its stream is 320x180 h264 yuv420p, its tags say 640x360 h264 yuv420p"},
	    {"gourdfall_video", all("archive 320x180 -c:v ffv1"), "odd1.nut",
	     "its stream is 320x180 h264 yuv420p, its tags say 320x180 ffv1 bgr0"},
	    {nullptr,
	     {},
	     "odd2.nut",
	     "its stream is 1280x720 h264 yuv444p, its tags say 320x180 h264 yuv420p"},
	};
	for(const Case &c : cases) {
		std::string what = c.tag ? std::string(c.tag) + "=" + c.values[0] : "a 1280x720 stream";
		fs::path dir = join_dir("join_tags");
		std::vector<std::string> args = {"--join"};
		for(size_t i = 0; i < c.values.size(); i++) {
			std::string k = std::to_string(i + 1);
			retag(dir, "seg" + k + ".nut", c.tag, c.values[i], "odd" + k + ".nut");
			args.push_back("odd" + k + ".nut");
		}
		if(!c.tag) {
			RunResult res = run_program(dir,
			                            {"/usr/bin/ffmpeg",
			                             "-v",
			                             "error",
			                             "-f",
			                             "lavfi",
			                             "-i",
			                             "testsrc=size=1280x720:rate=30",
			                             "-i",
			                             "seg2.nut",
			                             "-map",
			                             "0:v",
			                             "-map_metadata",
			                             "1",
			                             "-frames:v",
			                             "10",
			                             "-c:v",
			                             "libx264",
			                             "-pix_fmt",
			                             "yuv444p",
			                             "-f",
			                             "nut",
			                             "odd2.nut"},
			                            60);
			ASSERT_EQ(res.status, 0) << res.err;
			args.insert(args.end(), {"seg1.nut", "odd2.nut", "seg3.nut"});
		}
		args.insert(args.end(), {"-o", "out.mp4"});
		RunResult res = run_capture(dir, args, tmp_in(dir), 60);
		EXPECT_EQ(res.status, 1) << what << "\n" << res.err;
		EXPECT_NE(res.err.find("gourdfall-capture: --join: " + std::string(c.named) +
		                       " is not a segment of this stretch: " + c.said + "\n"),
		          std::string::npos)
		    << what << "\n"
		    << res.err;
		EXPECT_FALSE(fs::exists(dir / "out.mp4")) << what;
		EXPECT_TRUE(listing(dir / "tmp").empty()) << what;
		EXPECT_TRUE(hidden(dir).empty()) << what;
	}
}

TEST(CaptureJoin, NamesPipesDevicesLinksAndTheOutputCannotTurnTheJoin)
{
	struct Case {
		const char *name;
		std::function<void(const fs::path &)> prepare; // in the scratch folder
		std::vector<std::string> segments;
		std::string output;
		bool through_shell; // run as "sh -c 'plant a link for our own pid; exec capture'"
		int status;
		const char *said; // in the messages
		int frames;       // in out.mp4 when the join works
	};
	const std::string injected = "x\nfile other.nut\n#.nut";
	const Case cases[] = {
	    // a name with line breaks, as a line of the list would read, is only a name
	    {"a name with lines of its own",
	     [&](const fs::path &dir) { fs::rename(dir / "seg2.nut", dir / injected); },
	     {"seg1.nut", injected, "seg3.nut"},
	     "out.mp4",
	     false,
	     0,
	     "30 frames joined into out.mp4",
	     30},
	    {"a name starting with a dash and holding a quote",
	     [](const fs::path &dir) { fs::rename(dir / "seg2.nut", dir / "-it's.nut"); },
	     {"seg1.nut", "--", "-it's.nut", "seg3.nut"},
	     "out.mp4",
	     false,
	     0,
	     "30 frames joined into out.mp4",
	     30},
	    {"a FIFO",
	     [](const fs::path &dir) { mkfifo((dir / "fifo.nut").c_str(), 0600); },
	     {"seg1.nut", "fifo.nut", "seg3.nut"},
	     "out.mp4",
	     false,
	     1,
	     "--join: cannot read the segment fifo.nut: not a regular file\n",
	     0},
	    {"a device",
	     nullptr,
	     {"seg1.nut", "/dev/zero", "seg3.nut"},
	     "out.mp4",
	     false,
	     1,
	     "--join: cannot read the segment /dev/zero: not a regular file\n",
	     0},
	    {"the output is a segment, with --force",
	     [](const fs::path &dir) { fs::copy_file(dir / "seg1.nut", dir / "c1.mkv"); },
	     {"--force", "c1.mkv", "seg2.nut", "seg3.nut"},
	     "c1.mkv",
	     false,
	     1,
	     "--join: will not write over c1.mkv: it is the segment c1.mkv being joined\n",
	     0},
	    {"the output is a segment under another name",
	     [](const fs::path &dir) { fs::create_hard_link(dir / "seg2.nut", dir / "copy.mkv"); },
	     {"-y", "seg1.nut", "seg2.nut", "seg3.nut"},
	     "copy.mkv",
	     false,
	     1,
	     "--join: will not write over copy.mkv: it is the segment seg2.nut being joined\n",
	     0},
	    {"TMPDIR is a file",
	     [](const fs::path &dir) {
		     fs::remove(dir / "tmp");
		     write_file(dir / "tmp", "");
	     },
	     {"seg1.nut", "seg2.nut", "seg3.nut"},
	     "out.mp4",
	     false,
	     1,
	     "--join: cannot use the temporary folder ",
	     0},
	    // where an earlier join put its list: $TMPDIR/.segments-<pid>.ffconcat
	    {"a link planted where a list might go",
	     [](const fs::path &dir) { write_file(dir / "victim.txt", "a user's file"); },
	     {"seg1.nut", "seg2.nut", "seg3.nut"},
	     "out.mp4",
	     true,
	     0,
	     "30 frames joined into out.mp4",
	     30},
	};
	for(const Case &c : cases) {
		fs::path dir = join_dir("join_names");
		std::string seg2 = read_text(dir / "seg2.nut");
		if(c.prepare) c.prepare(dir);
		std::vector<std::string> args = {"-o", c.output, "--join"};
		args.insert(args.end(), c.segments.begin(), c.segments.end());
		RunResult res;
		if(c.through_shell) {
			std::vector<std::string> argv = {
			    "/bin/sh", "-c",
			    "ln -s \"$PWD/victim.txt\" \"$TMPDIR/.segments-$$.ffconcat\" && exec \"$0\" \"$@\"",
			    CAPTURE_BIN};
			argv.insert(argv.end(), args.begin(), args.end());
			setenv("TMPDIR", (dir / "tmp").c_str(), 1);
			res = run_program(dir, argv, 30);
			unsetenv("TMPDIR");
			EXPECT_EQ(read_text(dir / "victim.txt"), "a user's file") << c.name;
			EXPECT_EQ(listing(dir / "tmp").size(), 1u) << c.name; // the link alone
		} else {
			res = run_capture(dir, args, tmp_in(dir), 30);
			if(fs::is_directory(dir / "tmp")) {
				EXPECT_TRUE(listing(dir / "tmp").empty()) << c.name;
			}
		}
		EXPECT_EQ(res.status, c.status) << c.name << "\n" << res.err;
		EXPECT_NE(res.err.find(c.said), std::string::npos) << c.name << "\n" << res.err;
		EXPECT_TRUE(hidden(dir).empty()) << c.name;
		if(c.frames) {
			auto video = probe(dir / "out.mp4", "v:0");
			EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames)) << c.name;
			EXPECT_EQ(video["width"] + "x" + video["height"], "320x180") << c.name;
		} else {
			EXPECT_FALSE(fs::exists(dir / "out.mp4")) << c.name;
		}
		// no segment was touched
		if(fs::exists(dir / "seg2.nut")) {
			EXPECT_EQ(read_text(dir / "seg2.nut"), seg2) << c.name;
		}
		EXPECT_EQ(read_text(dir / "seg1.nut"), read_text(made() / "seg1.nut")) << c.name;
		if(fs::exists(dir / "c1.mkv")) {
			EXPECT_EQ(read_text(dir / "c1.mkv"), read_text(made() / "seg1.nut")) << c.name;
		}
	}
}

TEST(CaptureJoin, ASecondStopSignalLeavesNothingBehind)
{
	fs::path dir = join_dir("join_signal");
	// an ffmpeg that takes no sound, so the join waits on it
	fs::create_directories(dir / "bin");
	write_file(dir / "bin/ffmpeg", "#!/bin/sh\n: >started\nexec sleep 60\n");
	fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
	EnvChanges env = tmp_in(dir);
	env["PATH"] = (dir / "bin").string() + ":/usr/bin:/bin";
	auto stop_twice = [&](pid_t pid) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while(!fs::exists(dir / "started") && std::chrono::steady_clock::now() < deadline)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		kill(pid, SIGINT);
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
		kill(pid, SIGINT);
	};
	RunResult res = run_capture(
	    dir, {"--join", "seg1.nut", "seg2.nut", "seg3.nut", "-o", "out.mp4"}, env, 30, stop_twice);
	EXPECT_FALSE(res.timed_out) << res.err;
	EXPECT_TRUE(fs::exists(dir / "started"));
	EXPECT_TRUE(listing(dir / "tmp").empty()) << listing(dir / "tmp")[0];
	EXPECT_TRUE(hidden(dir).empty()) << hidden(dir)[0];
	EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

// ffprobe or ffmpeg ending with a non-zero status fails the step that ran it, with the
// helper's own message and ours; nothing it printed is taken for a result. The summary's
// ffprobe fails the summary alone: the video was made.
TEST(CaptureJoin, AHelperThatFailsFailsTheStepThatRanIt)
{
	struct Case {
		const char *name;
		const char *helper; // the stand-in that fails
		std::vector<std::string> args;
		int status;
		const char *said; // our line about it, in the messages after the helper's own
		bool made;        // out.mp4, with its 9 frames
	};
	const std::vector<std::string> join = {"--join",   "seg1.nut", "seg2.nut",
	                                       "seg3.nut", "-o",       "out.mp4"};
	const std::vector<std::string> capture = {"--size", "320x180", "--fps", "30", "--from",
	                                          "20",     "--to",    "20.3",  "-o", "out.mp4"};
	auto in_jobs = [&](const std::string &jobs) {
		std::vector<std::string> args = capture;
		args.insert(args.end(), {"--jobs", jobs});
		return args;
	};
	const Case cases[] = {
	    {"ffprobe reading a segment", "ffprobe", join, 1,
	     "gourdfall-capture: --join: cannot read the segment seg1.nut: ffprobe failed (exit "
	     "status 3)\n",
	     false},
	    {"ffmpeg joining", "ffmpeg", join, 1,
	     "gourdfall-capture: --join: ffmpeg failed (exit status 3); its messages are above\n",
	     false},
	    // the segments' own work folder, whose name is the capture's to choose
	    {"ffprobe reading a segment of --jobs", "ffprobe", in_jobs("3"), 1,
	     "/gourdfall-1-of-3.nut: ffprobe failed (exit status 3); out.mp4 was left as it was\n",
	     false},
	    {"ffprobe reading the video back", "ffprobe", in_jobs("1"), 0,
	     "gourdfall-capture: cannot read out.mp4 back for its summary: ffprobe failed (exit "
	     "status 3)\n",
	     true},
	};
	for(const Case &c : cases) {
		fs::path dir = join_dir("join_helpers");
		fs::create_directories(dir / "bin");
		const std::string own = std::string(c.helper) + ": made to fail here\n";
		write_file(dir / "bin" / c.helper, "#!/bin/sh\nprintf '" + own + "' >&2\nexit 3\n");
		fs::permissions(dir / "bin" / c.helper, fs::perms::owner_all);
		EnvChanges env = tmp_in(dir);
		env["PATH"] = (dir / "bin").string() + ":/usr/bin:/bin";
		RunResult res = run_capture(dir, c.args, env, 60);
		EXPECT_EQ(res.status, c.status) << c.name << "\n" << res.err;
		size_t helper_said = res.err.find(own), we_said = res.err.find(c.said);
		EXPECT_NE(helper_said, std::string::npos) << c.name << "\n" << res.err;
		EXPECT_NE(we_said, std::string::npos) << c.name << "\n" << res.err;
		EXPECT_LT(helper_said, we_said) << c.name << "\n" << res.err;
		if(c.made) {
			EXPECT_EQ(probe(dir / "out.mp4", "v:0")["nb_read_frames"], "9") << c.name;
		} else {
			EXPECT_FALSE(fs::exists(dir / "out.mp4")) << c.name;
		}
		EXPECT_TRUE(listing(dir / "tmp").empty()) << c.name;
		EXPECT_TRUE(hidden(dir).empty()) << c.name;
	}
}
