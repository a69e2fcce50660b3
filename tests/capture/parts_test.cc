// The capture's context-free parts: its command line, its frame times and sample
// positions, its progress text, and the limit on the sound queued for ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <thread>
#include <string>
#include <vector>

#include "capture_encoder.h"
#include "capture_encoding.h"
#include "capture_options.h"
#include "capture_progress.h"
#include "capture_quiet.h"
#include "capture_progress_file.h"
#include "capture_summary.h"
#include "capture_timing.h"
#include "parse_args.h"

TEST(CaptureOptions, DefaultsAndEveryOptionInBothForms)
{
	struct Case {
		std::vector<std::string> args;
		int fps, width, height;
		double from, to;
		const char *png_dir, *output;
		bool quiet;
		bool force = false;
	};
	const Case cases[] = {
	    {{}, 60, 1280, 720, 0, -1, "", "gourdfall.mp4", false},
	    {{"--fps", "30", "--size", "1920x1080"}, 30, 1920, 1080, 0, -1, "", "gourdfall.mp4", false},
	    {{"--fps=24", "--size=3840x2160", "-q"}, 24, 3840, 2160, 0, -1, "", "gourdfall.mp4", true},
	    {{"--from", "12.5", "--to=20", "-o", "a.mp4"}, 60, 1280, 720, 12.5, 20, "", "a.mp4", false},
	    {{"--png", "frames", "--size", "321x181", "--quiet"},
	     60,
	     321,
	     181,
	     0,
	     -1,
	     "frames",
	     "gourdfall.mp4",
	     true},
	    {{"-y", "-o", "a.mp4"}, 60, 1280, 720, 0, -1, "", "a.mp4", false, true},
	    {{"--png", "f", "--force", "-q"}, 60, 1280, 720, 0, -1, "f", "gourdfall.mp4", true, true},
	    {{"-oclip.mp4", "--from", "0", "--to", "0.001"},
	     60,
	     1280,
	     720,
	     0,
	     0.001,
	     "",
	     "clip.mp4",
	     false},
	};
	for(const Case &c : cases) {
		CaptureOptions opt;
		std::string error;
		std::string what = testing::PrintToString(c.args);
		ASSERT_TRUE(parse(c.args, &opt, &error)) << what << ": " << error;
		EXPECT_EQ(opt.fps, c.fps) << what;
		EXPECT_EQ(opt.width, c.width) << what;
		EXPECT_EQ(opt.height, c.height) << what;
		EXPECT_EQ(opt.from, c.from) << what;
		EXPECT_EQ(opt.to, c.to) << what;
		EXPECT_EQ(opt.png_dir, c.png_dir) << what;
		EXPECT_EQ(opt.output, c.output) << what;
		EXPECT_EQ(opt.quiet, c.quiet) << what;
		EXPECT_EQ(opt.force, c.force) << what;
		EXPECT_FALSE(opt.help) << what;
	}
}

TEST(CaptureOptions, HelpAndVersionWinOverTheRest)
{
	CaptureOptions opt;
	std::string error;
	EXPECT_TRUE(parse({"--size", "3x3", "--help"}, &opt, &error)) << error;
	EXPECT_TRUE(opt.help);
	EXPECT_FALSE(opt.version);
	// a stretch that could not be captured is not checked when only the version is asked
	CaptureOptions asked;
	EXPECT_TRUE(parse({"--from", "9", "--to", "2", "--version"}, &asked, &error)) << error;
	EXPECT_TRUE(asked.version);
	EXPECT_FALSE(asked.help);
	EXPECT_FALSE(parse({"--version=1"}, &asked, &error));
	EXPECT_EQ(error, "option --version takes no value");
}

// A join copies the segments' frames as they were made: an option that would make them
// differently is refused, by name, wherever it stands and even at its default value.
TEST(CaptureOptions, JoinTakesOnlyTheOutputQuietAndForce)
{
	struct Case {
		std::vector<std::string> args;
		const char *refused; // null: accepted
	};
	const Case cases[] = {
	    {{"--join", "a.nut", "b.nut", "-o", "j.mp4", "-q", "-y"}, nullptr},
	    {{"--quiet", "--force", "--output=j.mkv", "--join", "a.nut"}, nullptr},
	    {{"--join", "a.nut", "--from", "1"}, "--from"},
	    {{"--join", "a.nut", "--to=5"}, "--to"},
	    {{"--fps", "30", "--join", "a.nut"}, "--fps"},
	    {{"--join", "a.nut", "--size", "1280x720"}, "--size"},
	    {{"--join", "a.nut", "--segment", "1/2"}, "--segment"},
	    {{"--join", "a.nut", "--supersample", "1"}, "--supersample"},
	    {{"--join", "a.nut", "--preset", "standard"}, "--preset"},
	    {{"--join", "a.nut", "--audio-rate", "48000"}, "--audio-rate"},
	    {{"--join", "a.nut", "--progress", "p.txt", "--jobs", "2"}, "--progress"},
	    {{"--join", "a.nut", "--png", "f", "--fps", "30"}, "--png"},
	};
	for(const Case &c : cases) {
		CaptureOptions opt;
		std::string error;
		std::string what = testing::PrintToString(c.args);
		EXPECT_EQ(parse(c.args, &opt, &error), !c.refused) << what << ": " << error;
		if(c.refused) {
			EXPECT_EQ(error, "--join takes the segments as they were made: only -o, -q and "
			                 "--force go with it, not " +
			                     std::string(c.refused))
			    << what;
		}
	}
}

TEST(CaptureOptions, TimesInSecondsAndClockFormsAreTheSameNumber)
{
	struct Case {
		const char *text;
		double seconds; // as written in seconds, by hand
	} good[] = {
	    {"0:00", 0},
	    {"1:05", 65},
	    {"1:05.5", 65.5},
	    {"0:59.999", 59.999},
	    {"75:00", 4500},
	    {"1:01.096", 61.096},
	    {"0:01:05.25", 65.25},
	    {"1:00:00", 3600},
	    {"2:03:04.5", 7384.5},
	    {"00:00:07", 7},
	    {"1:01:01.029", 3661.029},
	};
	for(const Case &c : good) {
		double value = -1;
		EXPECT_TRUE(parse_seconds(c.text, &value)) << c.text;
		EXPECT_EQ(value, c.seconds) << c.text; // exactly: the same frames as the seconds form
	}
	for(const char *bad :
	    {"1:5", "1:60", "1:05:", ":05", "1::05", "1:05.", "1:2:03:04", "-1:05", "1:-5", "1:05e1",
	     " 1:05", "1:05 ", "1:0x5", "0:60:00", "1:05.5.5", "a:05", "1:5.00", "1:05.+1"}) {
		double value = -1;
		EXPECT_FALSE(parse_seconds(bad, &value)) << bad;
	}

	// 61.096 s is frame 7637 at 125 per second, the first one not before --to, in any form
	FrameRate fps(125);
	for(const char *to : {"61.096", "1:01.096", "0:01:01.096"}) {
		CaptureOptions opt;
		std::string error;
		ASSERT_TRUE(parse({"--fps", "125", "--from", "0:00", "--to", to}, &opt, &error)) << error;
		EXPECT_EQ(make_stretch(opt.from, opt.to, fps, 1000).frames, 7637) << to;
	}
}

TEST(CaptureOptions, NamesResolveFromTheFolderTheUserStartedIn)
{
	struct Case {
		std::vector<std::string> args;
		const char *dir, *output, *png_dir;
		std::vector<std::string> join;
	} cases[] = {
	    {{}, "/home/u", "/home/u/gourdfall.mp4", "", {}},
	    {{"-o", "out/s 1.mkv"}, "/home/u/", "/home/u/out/s 1.mkv", "", {}},
	    {{"-o", "-"}, "/home/u", "-", "", {}},
	    {{"-o/abs/x.mp4"}, "/home/u", "/abs/x.mp4", "", {}},
	    {{"--png=frames"}, "/w", "/w/gourdfall.mp4", "/w/frames", {}},
	    {{"--segment", "2/3"}, "/w", "/w/gourdfall-2-of-3.nut", "", {}},
	    {{"--join", "a.nut", "/b.nut", "-o", "j.mov"},
	     "/w",
	     "/w/j.mov",
	     "",
	     {"/w/a.nut", "/b.nut"}},
	    // no folder given: the names as they were
	    {{"-o", "x.mp4", "--join", "a.nut"}, "", "x.mp4", "", {"a.nut"}},
	};
	for(const Case &c : cases) {
		CaptureOptions opt;
		std::string error;
		ASSERT_TRUE(parse(c.args, &opt, &error)) << error;
		resolve_names_from(c.dir, &opt);
		std::string what = testing::PrintToString(c.args);
		EXPECT_EQ(opt.output, c.output) << what;
		EXPECT_EQ(opt.png_dir, c.png_dir) << what;
		EXPECT_EQ(opt.join, c.join) << what;
	}
	for(const auto &[given, resolved] : {std::pair<std::string, std::string>{"p.txt", "/w/p.txt"},
	                                     {"-", "-"},
	                                     {"/run/p", "/run/p"}}) {
		CaptureOptions opt;
		std::string error;
		ASSERT_TRUE(parse({"--progress", given}, &opt, &error)) << error;
		resolve_names_from("/w", &opt);
		EXPECT_EQ(opt.progress, resolved);
	}
}

TEST(CaptureTiming, FramesFollowTheShowClockRoundedToMilliseconds)
{
	CaptureStretch at30 = {0, 30, 0}, at60_from = {10.25, 60, 0}, at16 = {0, 16, 0};
	EXPECT_EQ(at30.frame_msec(0), 0u);
	EXPECT_EQ(at30.frame_msec(1), 33u);
	EXPECT_EQ(at30.frame_msec(2), 67u);
	EXPECT_EQ(at30.frame_msec(3240), 108000u);
	EXPECT_EQ(at60_from.frame_msec(0), 10250u);
	EXPECT_EQ(at60_from.frame_msec(1), 10267u);
	EXPECT_EQ(at16.frame_msec(1), 63u); // 62.5 rounds up
}

TEST(CaptureTiming, StretchEndsAtToOrWhereTheTimelineRunsOut)
{
	struct Case {
		double from, to;
		int fps;
		long frames;
		float duration = 108;
	};
	const Case cases[] = {
	    {0, -1, 30, 3240}, // the whole 108 s show; 108.000 s itself stops the timeline
	    {0, -1, 60, 6480},
	    {107.9, -1, 25, 3}, // 107.90, 107.94, 107.98
	    {10, 12, 30, 60},   // --to is not drawn
	    {10, 12.01, 30, 61},
	    {5, 5.001, 60, 1},
	    {0, 500, 1, 108}, // --to past the end
	    {108, -1, 30, 0}, // nothing left to draw
	    {200, 300, 30, 0},
	    // far beyond the show: refused at once, not walked frame by frame
	    {1e16, -1, 30, 0},
	    {1e308, -1, 240, 0},
	    {4294967.5, 4294968, 30, 0},
	    // a timeline longer than a frame's milliseconds can hold stops where they end:
	    // 4294967.295 s, so 0.295 s of frames at 30 fps
	    {4294967, -1, 30, 9, 5e6f},
	    {4294966, 4294966.1, 30, 3, 5e6f}, // 0.1 s of a long show: 0, 1/30 and 2/30 s in
	};
	for(const Case &c : cases) {
		EXPECT_EQ(make_stretch(c.from, c.to, c.fps, c.duration).frames, c.frames)
		    << c.from << " to " << c.to << " at " << c.fps;
	}
}

// Stretches that end exactly on the frame grid: the frame at `to` is not drawn, though
// from + k / fps lands just below `to` in binary for every one of these.
TEST(CaptureTiming, FrameOnToIsNotDrawn)
{
	struct Case {
		double from, to;
		FrameRate fps;
		long frames; // (to - from) * fps, worked out in decimals
	};
	const Case cases[] = {
	    {26.9, 27.1, 60, 12},
	    {0.7, 0.9, 60, 12},
	    {1.4, 1.8, 60, 24},
	    {26.9, 27.1, 30, 6},
	    {0.7, 0.8, 30, 3},
	    {1.4, 1.6, 30, 6},
	    {0.09, 0.34, 24, 6},
	    {0.21, 0.335, 24, 3},
	    {0.36, 1.36, 24, 24},
	    // 1001/30000 s a frame
	    {0.1, 0.9008, {30000, 1001}, 24},
	    {0.2, 1.201, {30000, 1001}, 30},
	    {0.2, 10.21, {30000, 1001}, 300},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(make_stretch(c.from, c.to, c.fps, 108.0f).frames, c.frames)
		    << c.from << " to " << c.to << " at " << c.fps.text();
	}
}

TEST(CaptureTiming, SoundSamplesTileTheFramesExactly)
{
	for(double from : {0.0, 3.3, 107.95}) {
		for(int fps : {1, 24, 30, 60, 240}) {
			CaptureStretch s = {from, fps, 0};
			long sum = 0;
			for(long k = 0; k < 500; k++)
				sum += s.samples_in(k, 44100);
			EXPECT_EQ(sum, s.sample_at(500, 44100) - s.sample_at(0, 44100)) << from << " " << fps;
			EXPECT_EQ(s.sample_at(0, 44100), std::lround(from * 44100)) << from;
			// sample n of the capture belongs to time from + n / 44100
			EXPECT_NEAR((double)s.sample_at(500, 44100) / 44100, from + 500.0 / fps, 0.5 / 44100);
		}
	}
	CaptureStretch at30 = {0, 30, 0};
	for(long k : {0L, 1L, 999L})
		EXPECT_EQ(at30.samples_in(k, 44100), 1470) << k;
}

TEST(CaptureProgress, TextGivesFramesRateAndTimeLeft)
{
	struct Case {
		long done, total;
		double fps;
		const char *text;
	};
	const Case cases[] = {
	    {0, 6480, 0, "frame 0/6480 (0.0%), 0.0 fps, time left unknown"},
	    {120, 6480, 24, "frame 120/6480 (1.9%), 24.0 fps, 4:25 left"},
	    {60, 60, 24, "frame 60/60 (100.0%), 24.0 fps, 0:00 left"},
	    {10, 7210, 10, "frame 10/7210 (0.1%), 10.0 fps, 12:00 left"},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(progress_text(c.done, c.total, c.fps), c.text);
	}
}

// A capture at 10 fps for 60 s that slows to 2 fps: the rate over the last 20 s follows,
// where the average since the start would still say 8 fps at 80 s.
TEST(CaptureProgress, BlocksForProgramsAndTheirReader)
{
	struct Case {
		long done, total;
		FrameRate fps;
		double rate;
		bool end;
		const char *block;
	} cases[] = {
	    {0, 10, 60, 0, false,
	     "frame=0\ntotal_frames=10\nfps=0.00\nout_time=00:00:00.000000\nprogress=continue\n"},
	    // 7 * 1001 / 30000 s = 0.2335666... s, cut to whole microseconds
	    {7, 99, FrameRate(30000, 1001), 24.456, false,
	     "frame=7\ntotal_frames=99\nfps=24.46\nout_time=00:00:00.233566\nprogress=continue\n"},
	    // an hour, a minute and a second and a half at 60 per second
	    {219090, 219090, 60, 150, true,
	     "frame=219090\ntotal_frames=219090\nfps=150.00\nout_time=01:00:51.500000\nprogress=end\n"},
	};
	ProgressReader reader;
	for(const Case &c : cases) {
		std::string block = progress_block(c.done, c.total, c.fps, c.rate, c.end);
		EXPECT_EQ(block, c.block);
		// read in two pieces, split inside a line: only a whole block counts
		size_t half = block.size() / 2;
		reader.take(block.data(), half);
		if(c.done) {
			EXPECT_NE(reader.done(), c.done);
		}
		reader.take(block.data() + half, block.size() - half);
		EXPECT_EQ(reader.done(), c.done);
	}
	// a block cut off before its progress= line is not counted
	reader.take("frame=5\ntotal_frames=9\n", 24);
	EXPECT_EQ(reader.done(), 219090);
}

TEST(CaptureProgress, RateFollowsTheLastTwentySeconds)
{
	struct Case {
		double at;
		double fps;
	};
	const Case cases[] = {
	    {0, 0},   // one moment: no rate yet
	    {10, 10}, // 100 frames in 10 s
	    {60, 10}, // 400 to 600 from 40 s to 60 s
	    {65, 8},  // 450 (at 45 s) to 610: 160 in 20 s
	    {80, 2},  // 600 to 640: the new speed alone
	    {100, 2},
	};
	RecentRate rate(20);
	double t = 0;
	long done = 0;
	for(const Case &c : cases) {
		for(; t < c.at; t += 0.5) {
			rate.add(t, done);
			done += t < 60 ? 5 : 1;
		}
		rate.add(t, done);
		EXPECT_NEAR(rate.fps(), c.fps, 1e-9) << "at " << c.at << " s";
	}
}

TEST(CaptureOptions, EncodingAndSegmentOptionsInBothForms)
{
	struct Case {
		std::vector<std::string> args;
		FrameRate fps;
		Preset preset;
		int crf;
		long bitrate;
		const char *x264, *output;
		int jobs, segment, segments;
		std::vector<std::string> join;
		int supersample = 1, audio_rate = 0;
	};
	const Case cases[] = {
	    {{"--fps", "30000/1001", "--preset", "party"},
	     {30000, 1001},
	     Preset::party,
	     -1,
	     0,
	     "",
	     "gourdfall.mp4",
	     0,
	     0,
	     0,
	     {}},
	    {{"--fps=60000/1001", "--crf=23", "--x264-preset", "slow", "-o", "a.mkv"},
	     {60000, 1001},
	     Preset::standard,
	     23,
	     0,
	     "slow",
	     "a.mkv",
	     0,
	     0,
	     0,
	     {}},
	    {{"--bitrate", "8M", "--jobs", "3", "-o", "-"},
	     60,
	     Preset::standard,
	     -1,
	     8000000,
	     "",
	     "-",
	     3,
	     0,
	     0,
	     {}},
	    {{"--bitrate=2500k", "--preset=party"},
	     60,
	     Preset::party,
	     -1,
	     2500000,
	     "",
	     "gourdfall.mp4",
	     0,
	     0,
	     0,
	     {}},
	    {{"--preset", "archive", "-o", "keep.MKV"},
	     60,
	     Preset::archive,
	     -1,
	     0,
	     "",
	     "keep.MKV",
	     0,
	     0,
	     0,
	     {}},
	    // a segment's own default name, and --join with the segments as the other arguments
	    {{"--segment", "3/8"},
	     60,
	     Preset::standard,
	     -1,
	     0,
	     "",
	     "gourdfall-3-of-8.nut",
	     0,
	     3,
	     8,
	     {}},
	    {{"--segment=1/1", "-o", "s.nut"}, 60, Preset::standard, -1, 0, "", "s.nut", 0, 1, 1, {}},
	    {{"--join", "b.nut", "a.nut", "-o", "show.mov"},
	     60,
	     Preset::standard,
	     -1,
	     0,
	     "",
	     "show.mov",
	     0,
	     0,
	     0,
	     {"b.nut", "a.nut"}},
	    {{"-o", "x.mp4", "--join", "--", "-odd.nut"},
	     60,
	     Preset::standard,
	     -1,
	     0,
	     "",
	     "x.mp4",
	     0,
	     0,
	     0,
	     {"-odd.nut"}},
	    {{"--supersample", "3", "--audio-rate", "48000", "--preset", "archive", "-o", "a.mkv"},
	     60,
	     Preset::archive,
	     -1,
	     0,
	     "",
	     "a.mkv",
	     0,
	     0,
	     0,
	     {},
	     3,
	     48000},
	    {{"--supersample=4", "--audio-rate=44100", "-o", "b.mp4"},
	     60,
	     Preset::standard,
	     -1,
	     0,
	     "",
	     "b.mp4",
	     0,
	     0,
	     0,
	     {},
	     4,
	     44100},
	};
	for(const Case &c : cases) {
		CaptureOptions opt;
		std::string error;
		std::string what = testing::PrintToString(c.args);
		ASSERT_TRUE(parse(c.args, &opt, &error)) << what << ": " << error;
		EXPECT_EQ(opt.fps.num, c.fps.num) << what;
		EXPECT_EQ(opt.fps.den, c.fps.den) << what;
		EXPECT_EQ(opt.preset, c.preset) << what;
		EXPECT_EQ(opt.crf, c.crf) << what;
		EXPECT_EQ(opt.bitrate, c.bitrate) << what;
		EXPECT_EQ(opt.x264_preset, c.x264) << what;
		EXPECT_EQ(opt.output, c.output) << what;
		EXPECT_EQ(opt.jobs, c.jobs) << what;
		EXPECT_EQ(opt.segment, c.segment) << what;
		EXPECT_EQ(opt.segments, c.segments) << what;
		EXPECT_EQ(opt.join, c.join) << what;
		EXPECT_EQ(opt.supersample, c.supersample) << what;
		EXPECT_EQ(opt.audio_rate, c.audio_rate) << what;
	}
}

TEST(CaptureTiming, RationalRatesPlaceEveryFrameExactly)
{
	struct Case {
		FrameRate fps;
		double from;
		long k;
		unsigned msec;
		long sample; // at 48000 Hz
	};
	const Case cases[] = {
	    // 15 * 1001 / 30 = 500.5 ms rounds up; 1601.6 samples... worked out by hand
	    {{30000, 1001}, 0, 1, 33, 1602},    // 33.3667 ms, 1601.6 samples
	    {{30000, 1001}, 0, 15, 501, 24024}, // 500.5 ms, 24024 samples exactly
	    {{30000, 1001}, 0, 29, 968, 46446}, // 967.633 ms, 46446.4 samples
	    {{30000, 1001}, 0, 30000, 1001000, 48048000},
	    {{60000, 1001}, 10, 1, 10017, 480801},          // 10 s + 16.683 ms, 480000 + 800.8 samples
	    {{60000, 1001}, 0, 359640, 5999994, 287999712}, // 5999994.0 ms: no drift after 100 min
	    {{24000, 1001}, 0, 7, 292, 14014},              // 291.958 ms, 14014 samples exactly
	};
	for(const Case &c : cases) {
		CaptureStretch s = {c.from, c.fps, 0};
		EXPECT_EQ(s.frame_msec(c.k), c.msec) << c.fps.text() << " frame " << c.k;
		EXPECT_EQ(s.sample_at(c.k, 48000), c.sample) << c.fps.text() << " frame " << c.k;
	}
	// the stretch stops before --to: at 30000/1001, 1.001 s holds 30 frames, not 31
	EXPECT_EQ(make_stretch(20, 21.001, {30000, 1001}, 108.0f).frames, 30);
	EXPECT_EQ(make_stretch(20, 21.001, 30, 108.0f).frames, 31);
}

TEST(CaptureTiming, SegmentsAreContiguousRunsThatMakeTheWholeStretch)
{
	struct Case {
		long frames;
		int n;
		std::vector<long> firsts, counts;
	};
	const Case cases[] = {
	    {30, 3, {0, 10, 20}, {10, 10, 10}},
	    {10, 4, {0, 2, 5, 7}, {2, 3, 2, 3}},
	    {6480, 1, {0}, {6480}},
	    {3, 3, {0, 1, 2}, {1, 1, 1}},
	};
	for(const Case &c : cases) {
		CaptureStretch whole = {12.5, {30000, 1001}, c.frames};
		for(int k = 0; k < c.n; k++) {
			CaptureStretch seg = whole.segment(k, c.n);
			EXPECT_EQ(seg.first, c.firsts[k]) << c.frames << " in " << c.n << ", segment " << k;
			EXPECT_EQ(seg.frames, c.counts[k]) << c.frames << " in " << c.n << ", segment " << k;
			// a segment's frame 0 is the whole stretch's frame `first`, sound included
			EXPECT_EQ(seg.frame_msec(0), whole.frame_msec(c.firsts[k]));
			EXPECT_EQ(seg.sample_at(0, 44100), whole.sample_at(c.firsts[k], 44100));
		}
	}
}

TEST(CaptureEncoding, ContainerFollowsTheNameOrIsRefused)
{
	struct Case {
		const char *output;
		Preset preset;
		bool segment, ok;
	};
	const Case cases[] = {
	    {"show.mp4", Preset::standard, false, true},  {"show.MOV", Preset::party, false, true},
	    {"show.mkv", Preset::archive, false, true},   {"-", Preset::archive, false, true},
	    {"out/plain", Preset::standard, false, true}, // no ending: an MP4, as always
	    {"show.avi", Preset::standard, false, false}, {"show.webm", Preset::standard, false, false},
	    {"show.mp4", Preset::archive, false, false},  {"a.b/show", Preset::archive, false, false},
	    {"seg.nut", Preset::standard, true, true},    {"seg.mkv", Preset::standard, true, false},
	    {"seg.nut", Preset::standard, false, false},
	};
	for(const Case &c : cases) {
		std::string error;
		EXPECT_EQ(check_container(c.output, c.preset, c.segment, &error), c.ok)
		    << c.output << " " << preset_name(c.preset) << ": " << error;
	}
}

TEST(CaptureEncoding, PartyLevelFitsSizeRateAndBitRate)
{
	struct Case {
		int width, height;
		FrameRate fps;
		const char *level; // from the H.264 level limits, worked out by hand
		long bitrate;
	};
	const Case cases[] = {
	    // 1080p: 8160 macroblocks; at 30 fps 244800 a second fits 4, at 60 only 4.2
	    {1920, 1080, 30, "4", 10000000},
	    {1920, 1080, {30000, 1001}, "4", 10000000},
	    {1920, 1080, 60, "4.2", 10000000},
	    // at 1 fps the rate and bit rate fit 3.2, but not the frame of 8160 macroblocks
	    {1920, 1080, 1, "4", 10000000},
	    // 720p: 3600 macroblocks, 216000 a second at 60 fps: 3.2
	    {1280, 720, 60, "3.2", 6000000},
	    {1280, 720, 30, "3.1", 6000000},
	    // small frames still need level 3 for the 6 Mb/s floor
	    {320, 180, 30, "3", 6000000},
	    // 2160p: 32400 macroblocks at 40 Mb/s; at 60 fps 1944000 a second
	    {3840, 2160, 30, "5.1", 40000000},
	    {3840, 2160, 60, "5.2", 40000000},
	};
	for(const Case &c : cases) {
		long rate = party_bitrate(c.width, c.height);
		EXPECT_EQ(rate, c.bitrate) << c.width << "x" << c.height;
		EXPECT_EQ(h264_level(c.width, c.height, c.fps, rate), c.level)
		    << c.width << "x" << c.height << " at " << c.fps.text();
	}
	EXPECT_EQ(h264_level(16384, 16384, 60, 1000000), ""); // beyond every level
}

TEST(CaptureEncoding, PartyRuleWarningsNameEachRuleBroken)
{
	struct Case {
		int width, height;
		FrameRate fps;
		long bitrate; // 0: the preset's
		std::vector<std::string> warnings;
	};
	const Case cases[] = {
	    {1920, 1080, 30, 0, {}},
	    {1280, 720, {60000, 1001}, 0, {}}, // 215784 macroblocks a second: level 3.2
	    {1920,
	     1080,
	     60,
	     0,
	     {"party rule: H.264 level 4.1 at most; 1920x1080 at 60 fps and 10 Mb/s takes level 4.2"}},
	    {320,
	     180,
	     30,
	     4000000,
	     {"party rule: a bit rate of at least 6 Mb/s; this capture's is 4 Mb/s"}},
	    {640,
	     360,
	     61,
	     6000000,
	     {"party rule: a constant frame rate of at most 60 fps; this capture's is 61 fps"}},
	    // 432000 macroblocks a second at 6 Mb/s: level 4.2
	    {1280,
	     720,
	     120,
	     0,
	     {"party rule: H.264 level 4.1 at most; 1280x720 at 120 fps and 6 Mb/s takes level 4.2",
	      "party rule: a constant frame rate of at most 60 fps; this capture's is 120 fps"}},
	    // 32400 macroblocks a frame: level 5.1
	    {3840,
	     2160,
	     30,
	     2500000,
	     {"party rule: a bit rate of at least 6 Mb/s; this capture's is 2.5 Mb/s",
	      "party rule: H.264 level 4.1 at most; 3840x2160 at 30 fps and 2.5 Mb/s takes level 5.1"}},
	    {16384,
	     16384,
	     30,
	     0,
	     {"party rule: H.264 level 4.1 at most; 16384x16384 at 30 fps and 1294.54 Mb/s takes more "
	      "than any level"}},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(party_rule_warnings(c.width, c.height, c.fps, c.bitrate), c.warnings)
		    << c.width << "x" << c.height << " at " << c.fps.text() << ", " << c.bitrate;
	}
}

static std::string everything_in(int fd)
{
	std::string text;
	char block[4096];
	ssize_t got;
	while((got = read(fd, block, sizeof block)) > 0)
		text.append(block, got);
	return text;
}

// Off a terminal: one plain line a second however often it is updated, and the last.
TEST(CaptureProgress, OffATerminalOneLineASecond)
{
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	fcntl(ends[0], F_SETFL, O_NONBLOCK);
	FILE *out = fdopen(ends[1], "w");
	{
		ProgressLine progress(1000, false, out);
		auto start = std::chrono::steady_clock::now();
		long done = 0;
		while(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
			progress.update(++done);
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		progress.finish(done);
	}
	fclose(out);
	std::string text = everything_in(ends[0]);
	close(ends[0]);
	// one at 1 s, and the last
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
	EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

// What a terminal shows of a text written to it: a carriage return goes back to the
// start of the line, and later characters cover earlier ones.
static std::string shown_on_a_terminal(const std::string &text)
{
	std::string line, last;
	size_t at = 0;
	for(char ch : text) {
		if(ch == '\r') {
			at = 0;
		} else if(ch == '\n') {
			last = line;
			line.clear();
			at = 0;
		} else {
			if(at < line.size())
				line[at] = ch;
			else
				line.push_back(ch);
			at++;
		}
	}
	return last;
}

// On a terminal the line is redrawn in place, and a shorter line covers all of a longer one.
TEST(CaptureProgress, OnATerminalAShorterLineLeavesNothingOfTheLonger)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_NE(master, -1);
	ASSERT_EQ(grantpt(master), 0);
	ASSERT_EQ(unlockpt(master), 0);
	int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
	ASSERT_NE(slave, -1);
	FILE *out = fdopen(slave, "w");
	{
		ProgressLine progress(100000, false, out);
		std::this_thread::sleep_for(std::chrono::milliseconds(120));
		progress.update(99998); // "frame 99998/100000 (100.0%), 0.0 fps, time left unknown"
		std::this_thread::sleep_for(std::chrono::milliseconds(120));
		progress.update(99999); // "frame 99999/100000 (100.0%), 8.3 fps, 0:00 left": shorter
		progress.finish(99999);
	}
	fclose(out);
	fcntl(master, F_SETFL, O_NONBLOCK);
	std::string text = everything_in(master);
	close(master);

	size_t last_return = text.rfind('\r', text.size() - 3); // the one before the final "\r\n"
	ASSERT_NE(last_return, std::string::npos) << text;
	std::string last = text.substr(last_return + 1);
	last = last.substr(0, last.find_last_not_of(" \r\n") + 1);
	EXPECT_EQ(last.rfind("frame 99999/100000 (100.0%), ", 0), 0u) << text;
	EXPECT_NE(text.find("time left unknown"), std::string::npos) << text;
	EXPECT_LT(last.size(),
	          std::string("frame 99998/100000 (100.0%), 0.0 fps, time left unknown").size())
	    << text;
	std::string shown = shown_on_a_terminal(text);
	EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), last) << text;
	EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text; // one line, redrawn
}

// What the libraries print on stderr while held is kept, not shown; released (or gone out
// of scope), stderr is the real one again.
TEST(HeldMessages, KeepsWhatWasWrittenAndGivesStandardErrorBack)
{
	testing::internal::CaptureStderr(); // the real stderr, as the user would see it
	std::string kept, error;
	{
		HeldMessages held;
		ASSERT_TRUE(held.hold(&error)) << error;
		fprintf(stderr, "line: %d, error: %s\n", 3, "expected timestamp t0");
		fputs("compiling pixel shader... failed\n", stderr);
		kept = held.release();
		fputs("after\n", stderr);
		EXPECT_EQ(held.release(), "") << "released once";
	}
	{
		HeldMessages dropped;
		ASSERT_TRUE(dropped.hold(&error)) << error;
		fputs("held, then dropped\n", stderr);
	}
	fputs("last\n", stderr);
	std::string seen = testing::internal::GetCapturedStderr();
	EXPECT_EQ(kept, "line: 3, error: expected timestamp t0\ncompiling pixel shader... failed\n");
	EXPECT_EQ(seen, "after\nlast\n");
}

TEST(CaptureSummary, LineTellsWhatFfprobeRead)
{
	struct Case {
		const char *name, *probed, *line;
	};
	const Case cases[] = {
	    // 81667 bytes in 2 frames at 30 fps: 9.80004 Mb/s; the audio packet is not counted
	    {"show.mp4",
	     "packets.packet.0.stream_index=0\npackets.packet.0.size=\"40000\"\n"
	     "packets.packet.1.stream_index=1\npackets.packet.1.size=\"999\"\n"
	     "packets.packet.2.stream_index=0\npackets.packet.2.size=\"41667\"\n"
	     "streams.stream.0.codec_name=\"h264\"\nstreams.stream.0.profile=\"Main\"\n"
	     "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.width=1920\n"
	     "streams.stream.0.height=1080\nstreams.stream.0.level=40\n"
	     "streams.stream.0.r_frame_rate=\"30/1\"\nstreams.stream.0.avg_frame_rate=\"30/1\"\n"
	     "streams.stream.1.codec_name=\"aac\"\nstreams.stream.1.profile=\"LC\"\n"
	     "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.sample_rate=\"44100\"\n"
	     "format.format_name=\"mov,mp4,m4a,3gp,3g2,mj2\"\nformat.duration=\"108.000000\"\n"
	     "format.tags.major_brand=\"isom\"\n",
	     "show.mp4: MP4, H.264 Main 4.0, 1920x1080, 30 fps CFR, 9.8 Mb/s, AAC-LC 44.1 kHz, "
	     "1:48.000"},
	    // sound first; 1000 bytes in a frame at 30000/1001: 239.76 kb/s; an average rate
	    // other than the nominal one is a variable rate
	    {"ntsc.mov",
	     "packets.packet.0.stream_index=1\npackets.packet.0.size=\"1000\"\n"
	     "streams.stream.0.codec_name=\"aac\"\nstreams.stream.0.profile=\"LC\"\n"
	     "streams.stream.0.codec_type=\"audio\"\nstreams.stream.0.sample_rate=\"48000\"\n"
	     "streams.stream.1.codec_name=\"h264\"\nstreams.stream.1.profile=\"High\"\n"
	     "streams.stream.1.codec_type=\"video\"\nstreams.stream.1.width=640\n"
	     "streams.stream.1.height=360\nstreams.stream.1.level=31\n"
	     "streams.stream.1.r_frame_rate=\"30000/1001\"\n"
	     "streams.stream.1.avg_frame_rate=\"2997/100\"\n"
	     "format.format_name=\"mov,mp4,m4a,3gp,3g2,mj2\"\nformat.duration=\"3723.5\"\n"
	     "format.tags.major_brand=\"qt  \"\n",
	     "ntsc.mov: MOV, H.264 High 3.1, 640x360, 29.97 fps VFR, 240 kb/s, AAC-LC 48 kHz, "
	     "1:02:03.500"},
	    {"keep.mkv",
	     "packets.packet.0.stream_index=0\npackets.packet.0.size=\"250000\"\n"
	     "streams.stream.0.codec_name=\"ffv1\"\nstreams.stream.0.profile=\"unknown\"\n"
	     "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.width=320\n"
	     "streams.stream.0.height=180\nstreams.stream.0.level=-99\n"
	     "streams.stream.0.r_frame_rate=\"60/1\"\nstreams.stream.0.avg_frame_rate=\"60/1\"\n"
	     "format.format_name=\"matroska,webm\"\nformat.duration=\"0.016667\"\n",
	     "keep.mkv: Matroska, FFV1, 320x180, 60 fps CFR, 120.0 Mb/s, no sound, 0:00.017"},
	};
	for(const Case &c : cases)
		EXPECT_EQ(summary_of(c.name, c.probed), c.line);
}

// Sound handed to an encoder that does not read it waits, rather than piling up: here a
// stand-in that takes nothing for two seconds, then ends. Of 64 MB offered in 32 kB
// blocks, only what the queue (1 MB), the block the feeding thread holds and the pipe
// take can have been accepted meanwhile; then the end shows as a failed write.
TEST(CaptureEncoder, SoundQueueHasALimit)
{
	signal(SIGPIPE, SIG_IGN); // as the capture does: a closed pipe is EPIPE
	FfmpegEncoder encoder;
	ASSERT_TRUE(encoder.start({"sh", "-c", "sleep 2"}, 0, 2));
	std::vector<short> block(8192 * 2);
	std::atomic<long> accepted{0};
	std::atomic<bool> failed{false};
	std::thread writer([&] {
		for(int i = 0; i < 2048; i++) {
			if(!encoder.write_audio(block.data(), 8192)) {
				failed = true;
				return;
			}
			accepted += (long)block.size() * 2;
		}
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));
	EXPECT_LT(accepted.load(), 4L << 20);
	writer.join();
	EXPECT_TRUE(failed);
	EXPECT_LT(accepted.load(), 64L << 20);
	encoder.finish();
}
