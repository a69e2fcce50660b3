// gourdfall-capture side by side, in segments, and encoded for others: --jobs against one
// process, a failing segment, BT.709, rational rates, containers and presets, each checked
// through ffprobe and ffmpeg's own decoding.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "capture_run.h"
#include "probe.h"

// One second at 30 fps that moves: the camera flies through the terrain there.
static const std::vector<std::string> stretch = {"--size", "320x180", "--fps", "30",
                                                 "--from", "20",      "--to",  "21"};

static std::vector<std::string> with(std::vector<std::string> extra,
                                     const std::vector<std::string> &base = stretch)
{
	std::vector<std::string> args = base;
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

static std::vector<std::string> png_frames(const fs::path &dir, int count)
{
	std::vector<std::string> frames;
	for(int k = 0; k < count; k++) {
		Frame f;
		if(!load_frame(frame_path(dir, k), &f)) break;
		frames.push_back(std::string(f.rgb.begin(), f.rgb.end()));
	}
	return frames;
}

TEST(CaptureJobs, ThreeProcessesGiveTheOneProcessCaptureFrameForFrameAndSampleForSample)
{
	fs::path dir = make_scratch_dir("jobs");
	struct Run {
		std::vector<std::string> args;
	};
	for(auto extra : {std::vector<std::string>{"--jobs", "1", "-o", "one.mp4"},
	                  {"--jobs", "3", "-o", "three.mp4"},
	                  {"--jobs", "1", "--png", "one"},
	                  {"--jobs", "3", "--png", "three"}}) {
		RunResult res = run_capture(dir, with(extra));
		ASSERT_EQ(res.status, 0) << testing::PrintToString(extra) << "\n" << res.err;
	}
	// PNG frames and the WAV: the same bytes
	ASSERT_EQ(count_frames(dir / "three"), 30);
	std::vector<std::string> one = png_frames(dir / "one", 30),
	                         three = png_frames(dir / "three", 30);
	ASSERT_EQ(one.size(), 30u);
	for(int k = 0; k < 30; k++)
		EXPECT_TRUE(one[k] == three[k]) << "PNG frame " << k;
	EXPECT_EQ(read_text(dir / "three/audio.wav"), read_text(dir / "one/audio.wav"));
	EXPECT_FALSE(fs::exists(dir / "three/frame_000030.png"));

	// the joined video: one stream of each, both from time 0, 30 frames of 1/30 s
	auto video = probe(dir / "three.mp4", "v:0"), audio = probe(dir / "three.mp4", "a:0");
	EXPECT_EQ(video["nb_streams"], "2");
	EXPECT_EQ(video["nb_read_frames"], "30");
	EXPECT_EQ(video["r_frame_rate"], "30/1");
	EXPECT_EQ(video["avg_frame_rate"], "30/1");
	EXPECT_NEAR(number(video, "duration"), 1.0, 1e-3);
	EXPECT_EQ(number(video, "start_time"), 0);
	EXPECT_EQ(number(audio, "start_time"), 0);
	EXPECT_NEAR(number(audio, "duration"), 1.0, 1.0 / 30);
	// the sound was encoded once, from the same samples: decoded, it is the same
	std::string sound = decoded_sound(dir / "three.mp4");
	EXPECT_GT(sound.size(), 44100u * 4 * 9 / 10);
	EXPECT_TRUE(sound == decoded_sound(dir / "one.mp4")) << "the sound differs";

	// every frame in its place: at each join (frames 9|10 and 19|20) each decoded frame is
	// nearest its own PNG frame, neither a neighbour's (a repeat or a gap) nor far from it
	std::vector<std::string> joined = decoded_frames(dir / "three.mp4", 320, 180),
	                         single = decoded_frames(dir / "one.mp4", 320, 180);
	ASSERT_EQ(joined.size(), 30u);
	ASSERT_EQ(single.size(), 30u);
	for(int k = 0; k < 30; k++) {
		EXPECT_LT(mean_difference(joined[k], one[k]), 3.0) << "frame " << k;
		EXPECT_LT(mean_difference(joined[k], single[k]), 3.0) << "frame " << k;
	}
	for(int k : {9, 10, 19, 20}) {
		double own = mean_difference(joined[k], one[k]);
		EXPECT_LT(own, mean_difference(joined[k], one[k - 1])) << "frame " << k;
		EXPECT_LT(own, mean_difference(joined[k], one[k + 1])) << "frame " << k;
	}
	// nothing of the work is left beside the output
	for(const auto &entry : fs::directory_iterator(dir))
		EXPECT_EQ(entry.path().filename().string().find(".capturing"), std::string::npos);
}

// Each encoding choice reaches every segment: x264 records the settings it encoded with in
// each segment's first frame, and the joined video keeps all three, which must be the one
// process's. The thread counts are left out: side by side, each process is given its own
// share of the cores, which is the capture's choice, not the user's.
TEST(CaptureJobs, EveryEncodingChoiceReachesEverySegment)
{
	struct Case {
		std::vector<std::string> choice;
		std::vector<std::string> shows; // in x264's settings (from its presets' table)
		const char *stream;             // codec, pixels and profile, as ffprobe names them
	};
	const Case cases[] = {
	    {{"--crf", "23"}, {"rc=crf", "crf=23.0"}, "h264 yuv420p High"},
	    {{"--bitrate", "800k"}, {"rc=abr", "bitrate=800"}, "h264 yuv420p High"},
	    {{"--x264-preset", "veryfast"}, {"ref=1", "subme=2", "trellis=0"}, "h264 yuv420p High"},
	    // Main has no 8x8 transform
	    {{"--preset", "party"},
	     {"rc=cbr", "bitrate=6000", "nal_hrd=cbr", "8x8dct=0"},
	     "h264 yuv420p Main"},
	    {{"--preset", "party", "--bitrate", "7M", "--x264-preset", "faster"},
	     {"bitrate=7000", "vbv_maxrate=7000", "subme=4"},
	     "h264 yuv420p Main"},
	    {{"--preset", "archive"}, {}, "ffv1 bgr0 unknown"},
	};
	const std::vector<std::string> threads = {"threads", "lookahead_threads", "sliced_threads"};
	// 9 frames, 3 a segment
	const std::vector<std::string> shorter = {"--size", "320x180", "--fps", "30",
	                                          "--from", "20",      "--to",  "20.3"};
	for(const Case &c : cases) {
		std::string what = testing::PrintToString(c.choice);
		fs::path dir = make_scratch_dir("jobs_encoding");
		std::string ending = c.choice[1] == "archive" ? ".mkv" : ".mp4";
		std::map<std::string, std::vector<std::string>> settings;
		std::map<std::string, std::string> stream;
		for(const char *jobs : {"1", "3"}) {
			std::string out = std::string("jobs") + jobs + ending;
			RunResult res =
			    run_capture(dir, with(with({"--jobs", jobs, "-q", "-o", out}, c.choice), shorter));
			ASSERT_EQ(res.status, 0) << what << " --jobs " << jobs << "\n" << res.err;
			settings[jobs] = x264_settings(dir / out, threads);
			auto video = probe(dir / out, "v:0");
			stream[jobs] = video["codec_name"] + " " + video["pix_fmt"] + " " + video["profile"];
			EXPECT_EQ(video["nb_read_frames"], "9") << what << " --jobs " << jobs;
		}
		EXPECT_EQ(stream["1"], c.stream) << what;
		EXPECT_EQ(stream["3"], c.stream) << what;
		// one record for each encoder run
		ASSERT_EQ(settings["1"].size(), c.shows.empty() ? 0u : 1u) << what;
		ASSERT_EQ(settings["3"].size(), 3 * settings["1"].size()) << what;
		for(size_t k = 0; k < settings["3"].size(); k++)
			EXPECT_EQ(settings["3"][k], settings["1"][0]) << what << ", segment " << k + 1;
		for(const std::string &option : c.shows) {
			std::string one = " " + settings["1"][0] + " ";
			EXPECT_NE(one.find(" " + option + " "), std::string::npos) << what << ": " << option;
		}
	}
}

// The segments' frames are made beside the folder they go to, so that they can be moved
// into it: never in the system's temporary folder (here one that is not there, as one on
// another disk would fail the move), and the same for a name written with a slash.
TEST(CaptureJobs, FramesSideBySideAreMadeBesideTheirFolder)
{
	fs::path dir = make_scratch_dir("jobs_png_place");
	fs::create_directories(dir / "made");
	fs::create_directories(dir / "kept");
	EnvChanges env = no_display;
	env["TMPDIR"] = (dir / "no-temporary-folder").string();
	const std::vector<std::string> shorter = {"--size", "160x90", "--fps", "30",
	                                          "--from", "20",     "--to",  "20.3"};
	for(const auto &[given, folder] : {std::pair<const char *, const char *>{"made", "made"},
	                                   {"fresh/", "fresh"},
	                                   {"kept/", "kept"}}) {
		RunResult res = run_capture(dir, with({"--jobs", "2", "--png", given}, shorter), env);
		ASSERT_EQ(res.status, 0) << given << "\n" << res.err;
		// 20 s to 20.3 s at 30 fps
		EXPECT_EQ(count_frames(dir / folder), 9) << given;
		long files = std::distance(fs::directory_iterator(dir / folder), fs::directory_iterator());
		EXPECT_EQ(files, 10) << given << ": 9 frames and audio.wav, nothing of the work";
	}
	for(const auto &entry : fs::directory_iterator(dir))
		EXPECT_EQ(entry.path().filename().string().find(".capturing"), std::string::npos);
}

// The capture's own children, found by their parent.
static std::vector<pid_t> children_of(pid_t parent)
{
	std::vector<pid_t> found;
	for(const auto &entry : fs::directory_iterator("/proc")) {
		std::string stat = read_text(entry.path() / "stat");
		size_t close = stat.rfind(')');
		if(close == std::string::npos) continue;
		int ppid = 0;
		if(sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) == 1 && ppid == parent &&
		   stat.find("(gourdfall-captu") != std::string::npos) {
			found.push_back(atoi(entry.path().filename().c_str()));
		}
	}
	return found;
}

TEST(CaptureJobs, AFailedSegmentFailsTheCaptureAndLeavesTheOutputAsItWas)
{
	auto failing_ffmpeg = [](const fs::path &dir) {
		fs::create_directories(dir / "bin");
		write_file(dir / "bin/ffmpeg", "#!/bin/sh\nhead -c 300000 >/dev/null\nexit 3\n");
		fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
	};
	struct Case {
		const char *name;
		std::function<void(const fs::path &)> prepare;
		EnvChanges env;
		bool kill_one;
		const char *message;
	};
	const std::string bin_path = fs::absolute("segment_fails/bin").string() + ":/usr/bin:/bin";
	const Case cases[] = {
	    {"ffmpeg quits",
	     failing_ffmpeg,
	     {{"DISPLAY", std::nullopt}, {"PATH", bin_path}},
	     false,
	     "failed (exit status 1); good.mp4 was left as it was"},
	    {"a renderer is killed", nullptr, no_display, true,
	     "failed (signal 9); good.mp4 was left as it was"},
	};
	for(const Case &c : cases) {
		fs::path dir = make_scratch_dir("segment_fails");
		write_file(dir / "good.mp4", "a good capture from before");
		if(c.prepare) c.prepare(dir);
		auto kill_a_renderer = [&](pid_t pid) {
			auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			std::vector<pid_t> kids;
			while((kids = children_of(pid)).size() < 3 &&
			      std::chrono::steady_clock::now() < deadline)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			if(!kids.empty()) kill(kids[1], SIGKILL);
		};
		// long enough that the kill lands while the segments render
		RunResult res = run_capture(
		    dir, with({"--jobs", "3", "--to", "24", "--force", "-o", "good.mp4"}), c.env, 120,
		    c.kill_one ? std::function<void(pid_t)>(kill_a_renderer) : nullptr);
		EXPECT_EQ(res.status, 1) << c.name << "\n" << res.err;
		EXPECT_TRUE(std::regex_search(res.err, std::regex("gourdfall-capture: segment [123]/3 ")))
		    << c.name << "\n"
		    << res.err;
		EXPECT_NE(res.err.find(std::string("/3 ") + c.message), std::string::npos) << c.name << "\n"
		                                                                           << res.err;
		EXPECT_EQ(read_text(dir / "good.mp4"), "a good capture from before") << c.name;
		for(const auto &entry : fs::directory_iterator(dir))
			EXPECT_EQ(entry.path().filename().string().find(".capturing"), std::string::npos)
			    << c.name << ": " << entry.path();
	}
}

// The child rendering segment k of n, once it runs; -1 if none by the deadline.
static pid_t segment_child(pid_t parent, const std::string &k_of_n)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while(std::chrono::steady_clock::now() < deadline) {
		for(pid_t kid : children_of(parent)) {
			std::string cmdline = read_text("/proc/" + std::to_string(kid) + "/cmdline");
			if(cmdline.find(std::string("--segment") + '\0' + k_of_n + '\0') != std::string::npos)
				return kid;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return -1;
}

// One segment of 3 stopped (SIGSTOP) as soon as it runs: alone, it fails the capture once
// it has shown no sign of work for a minute; with a Ctrl-C after the others are done, the
// capture ends at once with the frames from the start up to the gap: segment 1's 100 when
// segment 2 was stopped, none when segment 1 was.
TEST(CaptureJobs, AStoppedSegmentIsNamedOrWokenByCtrlC)
{
	struct Case {
		const char *name;
		const char *stopped; // the segment
		bool ctrl_c;
		int status;
		const char *said;
		int frames; // in good.mp4 after it; 0: left as it was
	};
	const Case cases[] = {
	    {"left stopped", "2/3", false, 1,
	     "gourdfall-capture: segment 2/3 has made no progress for 60 s; good.mp4 was left as it "
	     "was\n",
	     0},
	    // 300 frames in three runs of 100; frame 100 starts at 20 + 100/30 s
	    {"Ctrl-C", "2/3", true, 130,
	     "gourdfall-capture: interrupted: good.mp4 holds the 100 frames captured before\n"
	     "gourdfall-capture: good.mp4 holds frames 0 to 99 of the stretch's 300, show time "
	     "20.000 to 23.333 s\n",
	     100},
	    {"Ctrl-C, the first stopped", "1/3", true, 130,
	     "gourdfall-capture: interrupted before the first frame (good.mp4 was left as it was)\n",
	     0},
	};
	for(const Case &c : cases) {
		fs::path dir = make_scratch_dir("segment_stops");
		write_file(dir / "good.mp4", "a good capture from before");
		auto stop_one = [&](pid_t pid) {
			pid_t one = segment_child(pid, c.stopped);
			if(one > 0) kill(one, SIGSTOP);
			if(!c.ctrl_c) return;
			// the others end; the stopped one stays
			auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			while(children_of(pid).size() > 1 && std::chrono::steady_clock::now() < deadline)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			kill(pid, SIGINT);
		};
		auto started = std::chrono::steady_clock::now();
		RunResult res =
		    run_capture(dir, with({"--jobs", "3", "--to", "30", "--force", "-o", "good.mp4"}),
		                no_display, 150, stop_one);
		double seconds =
		    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		EXPECT_EQ(res.status, c.status) << c.name << "\n" << res.err;
		EXPECT_NE(res.err.find(c.said), std::string::npos) << c.name << "\n" << res.err;
		std::cout << "[ " << c.name << " ] ended after " << seconds << " s\n";
		for(const auto &entry : fs::directory_iterator(dir))
			EXPECT_EQ(entry.path().filename().string().find(".capturing"), std::string::npos)
			    << c.name << ": " << entry.path();
		if(!c.frames) {
			EXPECT_EQ(read_text(dir / "good.mp4"), "a good capture from before") << c.name;
			continue;
		}
		auto video = probe(dir / "good.mp4", "v:0"), audio = probe(dir / "good.mp4", "a:0");
		EXPECT_EQ(video["nb_read_frames"], std::to_string(c.frames)) << c.name;
		EXPECT_NEAR(number(video, "duration"), c.frames / 30.0, 1e-3) << c.name;
		EXPECT_NEAR(number(audio, "duration"), c.frames / 30.0, 1.0 / 30) << c.name;
	}
}

// A Ctrl-C while every segment renders: each is told to stop as the user's Ctrl-C would
// tell one process, finishes its file with the frames it made, and the capture ends with
// status 130 and a playable video of the frames from the start up to the first gap, the
// ones segment 1 made. At a terminal the Ctrl-C reaches the capture's whole process group,
// which the segments are not in: they hear of it once, from the capture.
TEST(CaptureJobs, CtrlCWhileTheSegmentsRenderKeepsTheFramesMadeFromTheStart)
{
	struct Case {
		const char *name;
		bool to_group;
	};
	const Case cases[] = {{"Ctrl-C", false}, {"Ctrl-C at a terminal", true}};
	for(const Case &c : cases) {
		fs::path dir = make_scratch_dir("jobs_interrupt");
		auto stop_once_going = [&](pid_t pid) {
			// once the three have made 90 frames together, by the progress lines, a second
			// apart: segment 1 has made some of them
			auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			std::regex line("frame (\\d+)/3240 ");
			for(;;) {
				std::string err = read_text(dir / "stderr.txt");
				long done = 0;
				for(std::sregex_iterator m(err.begin(), err.end(), line), end; m != end; ++m)
					done = std::stol((*m)[1]);
				if(done >= 90 || std::chrono::steady_clock::now() > deadline) break;
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			kill(c.to_group ? -pid : pid, SIGINT);
		};
		// the whole show, 3240 frames at 30 fps, in runs of 1080; setsid: a session and
		// process group of its own, as a shell gives a foreground job
		RunResult res =
		    run_program(dir,
		                {"/usr/bin/env", "-u", "DISPLAY", "/usr/bin/setsid", CAPTURE_BIN, "--size",
		                 "160x90", "--fps", "30", "--jobs", "3", "-o", "cut.mp4"},
		                120, stop_once_going);
		ASSERT_EQ(res.status, 130) << c.name << "\n" << res.err;
		EXPECT_EQ(res.err.find("failed"), std::string::npos) << c.name << "\n" << res.err;
		std::smatch m;
		ASSERT_TRUE(std::regex_search(
		    res.err, m,
		    std::regex("gourdfall-capture: interrupted: cut.mp4 holds the (\\d+) frames captured "
		               "before\n")))
		    << c.name << "\n"
		    << res.err;
		int frames = std::stoi(m[1]);
		EXPECT_GT(frames, 0) << c.name;
		EXPECT_LT(frames, 1080) << c.name;
		char held[160];
		snprintf(held, sizeof held,
		         "gourdfall-capture: cut.mp4 holds frames 0 to %d of the stretch's 3240, show "
		         "time 0.000 to %.3f s\n",
		         frames - 1, frames / 30.0);
		EXPECT_NE(res.err.find(held), std::string::npos) << c.name << "\n" << res.err;

		auto video = probe(dir / "cut.mp4", "v:0"), audio = probe(dir / "cut.mp4", "a:0");
		EXPECT_EQ(video["nb_read_frames"], std::to_string(frames)) << c.name;
		EXPECT_NEAR(number(video, "duration"), frames / 30.0, 1e-3) << c.name;
		EXPECT_EQ(number(audio, "start_time"), 0) << c.name;
		EXPECT_NEAR(number(audio, "duration"), frames / 30.0, 1.0 / 30) << c.name;
		EXPECT_EQ(decoded_frames(dir / "cut.mp4", 160, 90).size(), (size_t)frames) << c.name;
		for(const auto &entry : fs::directory_iterator(dir))
			EXPECT_EQ(entry.path().filename().string().find(".capturing"), std::string::npos)
			    << c.name << ": " << entry.path();
	}
}

// A size one process of which takes about a tenth of the machine's memory: sixteen side by
// side take more than half of it, and are refused before any starts.
TEST(CaptureJobs, TheMemoryEstimateCountsEveryProcess)
{
	long kib = 0;
	std::string meminfo = read_text("/proc/meminfo");
	ASSERT_EQ(sscanf(meminfo.c_str(), "MemTotal: %ld kB", &kib), 1);
	int side = (int)std::sqrt(kib * 1024.0 / 4000) / 2 * 2;
	ASSERT_LE(side, 16384);
	std::string size = std::to_string(side) + "x" + std::to_string(side);
	fs::path dir = make_scratch_dir("memory_jobs");
	// should a run start after all, its ffmpeg ends it at once
	fs::create_directories(dir / "bin");
	write_file(dir / "bin/ffmpeg", "#!/bin/sh\nexit 3\n");
	fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
	EnvChanges env = {{"DISPLAY", std::nullopt},
	                  {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
	// 16 frames, so that 16 processes can share them
	std::vector<std::string> base = {"--size", size,   "--fps", "16", "--from",
	                                 "100",    "--to", "101",   "-o", "big.mp4"};

	RunResult res = run_capture(dir, with({"--jobs", "16"}, base), env, 60);
	EXPECT_EQ(res.status, 2) << res.err;
	std::smatch m;
	ASSERT_TRUE(std::regex_search(
	    res.err, m,
	    std::regex("gourdfall-capture: --size " + size +
	               " in 16 processes: would take about ([0-9.]+) GB of memory for its frames "
	               "\\(([0-9.]+) GB each\\), more than half of this machine's ([0-9.]+) GB\n")))
	    << res.err;
	double total = std::stod(m[1]), each = std::stod(m[2]), machine = std::stod(m[3]);
	EXPECT_NEAR(machine, kib * 1024.0 / 1e9, 0.1);
	EXPECT_NEAR(total, 16 * each, 16 * 0.05 + 0.05);
	EXPECT_GT(total, machine / 2);
	EXPECT_LT(each, machine / 2);

	// one process of that size passes the estimate, and fails only at its ffmpeg
	res = run_capture(dir, with({"--jobs", "1"}, base), env, 60);
	EXPECT_EQ(res.status, 1) << res.err;
	EXPECT_EQ(res.err.find("would take about"), std::string::npos) << res.err;
}
