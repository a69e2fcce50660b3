// Each segment's x264 sized to its share: the threads it is given for a share of the
// cores, the look-ahead, sliced threads and B-frames that hold large frames' memory, what
// stays out of the video tag the join compares, and the option that carries the threads
// to a segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture_cores.h"
#include "capture_encoding.h"
#include "capture_options.h"
#include "parse_args.h"

static EncoderSettings settings(int width, int height, Preset preset, const std::string &x264,
                                int threads)
{
	EncoderSettings s = {"seg.nut", "seg.nut", width, height, FrameRate(60), 0,
	                     0,         preset,    -1,    0,      x264};
	s.x264_threads = threads;
	return s;
}

// The word after `option`, or "" when it is not there.
static std::string value_of(const std::vector<std::string> &args, const std::string &option)
{
	auto at = std::find(args.begin(), args.end(), option);
	return at == args.end() || at + 1 == args.end() ? "" : *(at + 1);
}

static std::vector<std::string> segment_args(const EncoderSettings &s)
{
	SegmentTags tags = {1, 4, 0, 10, "from 0 fps 60 frames 40", video_tag(s), s.preset};
	return segment_arguments(s, tags);
}

TEST(EncoderShare, ThreadsLookAheadAndSlicesForEachShareOfTheCores)
{
	struct Case {
		int cores, jobs, width, height;
		Preset preset;
		const char *x264;
		const char *threads, *params; // as ffmpeg is given them
	};
	// 2^25 = 33554432 pixels of look-ahead: 4 frames of 3840x2160 (8294400), 9 of
	// 2560x1440 (3686400), 3 of 4096x2160 (8847360), 16 of 1921x1080 (2074680), 1 of
	// 7680x4320 (33177600); never more than the x264 preset's own (fast 30, veryfast 10,
	// ultrafast 0, medium 40, veryslow 60)
	const Case cases[] = {
	    {15, 4, 3840, 2160, Preset::standard, "", "3",
	     "sliced-threads=1:b-pyramid=none:rc-lookahead=4"},
	    {15, 4, 1920, 1080, Preset::standard, "", "3", ""},
	    {15, 2, 2560, 1440, Preset::party, "", "7",
	     "nal-hrd=cbr:sliced-threads=1:b-pyramid=none:rc-lookahead=9"},
	    {15, 2, 1920, 1080, Preset::party, "", "7", "nal-hrd=cbr"},
	    {16, 4, 3840, 2160, Preset::standard, "ultrafast", "4", "sliced-threads=1:b-pyramid=none"},
	    {3, 4, 1280, 720, Preset::standard, "", "1", ""},
	    {15, 4, 4096, 2160, Preset::standard, "veryslow", "3",
	     "sliced-threads=1:b-pyramid=none:rc-lookahead=3"},
	    {15, 2, 1921, 1080, Preset::standard, "veryfast", "7", "sliced-threads=1:b-pyramid=none"},
	    {15, 2, 1921, 1080, Preset::standard, "medium", "7",
	     "sliced-threads=1:b-pyramid=none:rc-lookahead=16"},
	    {64, 8, 7680, 4320, Preset::standard, "", "8",
	     "sliced-threads=1:b-pyramid=none:rc-lookahead=1"},
	    {1, 1, 640, 360, Preset::standard, "", "1", ""},
	};
	for(const Case &c : cases) {
		EncoderSettings s =
		    settings(c.width, c.height, c.preset, c.x264, share_of_cores(c.cores, c.jobs));
		std::vector<std::string> args = segment_args(s);
		std::string what = std::to_string(c.cores) + " cores, " + std::to_string(c.jobs) +
		                   " jobs, " + std::to_string(c.width) + "x" + std::to_string(c.height);
		EXPECT_EQ(value_of(args, "-threads:v"), c.threads) << what;
		EXPECT_EQ(value_of(args, "-x264-params"), c.params) << what;
		EXPECT_EQ(std::count(args.begin(), args.end(), "-x264-params"), *c.params ? 1 : 0) << what;
	}
}

TEST(EncoderShare, OneProcessKeepsX264sOwnChoice)
{
	// a whole capture is no segment: no threads, no cap, whatever the size
	for(int side : {720, 2160, 4320}) {
		EncoderSettings s = settings(side * 16 / 9, side, Preset::standard, "", 0);
		s.channels = 2;
		s.rate = 44100;
		std::vector<std::string> args = capture_arguments(s);
		EXPECT_EQ(value_of(args, "-threads:v"), "") << side;
		EXPECT_EQ(value_of(args, "-x264-params"), "") << side;
	}
	// FFV1 is no x264: threads given are not passed on
	std::vector<std::string> archive = segment_args(settings(3840, 2160, Preset::archive, "", 3));
	EXPECT_EQ(value_of(archive, "-threads:v"), "");
	EXPECT_EQ(value_of(archive, "-x264-params"), "");
}

TEST(EncoderShare, VideoTagHoldsTheCapButNotTheThreads)
{
	// segments made on machines of other sizes still join; a segment capped otherwise does not
	EXPECT_EQ(video_tag(settings(3840, 2160, Preset::standard, "", 3)),
	          video_tag(settings(3840, 2160, Preset::standard, "", 16)));
	std::string tag = video_tag(settings(3840, 2160, Preset::standard, "", 3));
	EXPECT_NE(tag.find("sliced-threads=1:b-pyramid=none:rc-lookahead=4"), std::string::npos) << tag;
	EXPECT_EQ(tag.find("threads:v"), std::string::npos) << tag;
}

TEST(EncoderShare, ThreadsOptionTakesOneTo128ForX264Only)
{
	struct Case {
		std::vector<std::string> args;
		int threads;        // when parsed
		const char *refuse; // the start of the reason otherwise
	};
	const Case cases[] = {
	    {{"--x264-threads", "3"}, 3, nullptr},
	    {{"--x264-threads=128", "--segment", "2/4", "-o", "a.nut"}, 128, nullptr},
	    {{"--x264-threads", "1", "--preset", "party"}, 1, nullptr},
	    {{"--x264-threads", "0"}, 0, "--x264-threads: expected a whole number of threads"},
	    {{"--x264-threads", "129"}, 0, "--x264-threads: expected a whole number of threads"},
	    {{"--x264-threads", "3x"}, 0, "--x264-threads: expected a whole number of threads"},
	    {{"--x264-threads", "2", "--png", "frames"}, 0, "--png writes frames as they are"},
	    {{"--x264-threads", "2", "--preset", "archive", "-o", "a.mkv"}, 0, "--preset archive"},
	    {{"--join", "a.nut", "--x264-threads", "2"}, 0, "--join takes the segments"},
	};
	for(const Case &c : cases) {
		CaptureOptions opt;
		std::string error;
		bool ok = parse(c.args, &opt, &error);
		EXPECT_EQ(ok, c.refuse == nullptr) << c.args[0] << " " << c.args[1] << ": " << error;
		if(ok) {
			EXPECT_EQ(opt.x264_threads, c.threads) << c.args[1];
		} else {
			EXPECT_EQ(error.rfind(c.refuse, 0), 0u) << error;
		}
	}
}
