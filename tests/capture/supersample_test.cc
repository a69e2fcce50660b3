// gourdfall-capture --supersample: each frame the mean of the same moment drawn larger,
// closer to a finer reference than the plain frame, the same frames side by side, and
// segments that the join refuses to mix with others drawn or sounding otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "capture_run.h"

// Three moments at 10 fps where the camera flies through the terrain and the pumpkins'
// ribs and the grass have edges to alias.
static std::vector<std::string> moments(const std::string &size, std::vector<std::string> extra)
{
	std::vector<std::string> args = {"--size", size, "--fps", "10", "--from", "20", "--to", "20.3"};
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

static Frame png(const fs::path &dir, int k)
{
	Frame f;
	EXPECT_TRUE(load_frame(frame_path(dir, k), &f)) << frame_path(dir, k);
	return f;
}

// Each factor x factor block of the frame averaged into one pixel, rounded to nearest.
static Frame box_filtered(const Frame &large, int factor)
{
	Frame small;
	small.width = large.width / factor;
	small.height = large.height / factor;
	small.rgb.resize((size_t)small.width * small.height * 3);
	for(int y = 0; y < small.height; y++)
		for(int x = 0; x < small.width; x++)
			for(int c = 0; c < 3; c++) {
				int sum = 0;
				for(int j = 0; j < factor; j++)
					for(int i = 0; i < factor; i++)
						sum +=
						    large
						        .rgb[((size_t)(y * factor + j) * large.width + x * factor + i) * 3 +
						             c];
				small.rgb[((size_t)y * small.width + x) * 3 + c] =
				    (unsigned char)((sum + factor * factor / 2) / (factor * factor));
			}
	return small;
}

static double rmse(const Frame &a, const Frame &b)
{
	if(a.rgb.size() != b.rgb.size() || a.rgb.empty()) return INFINITY;
	double sum = 0;
	for(size_t i = 0; i < a.rgb.size(); i++) {
		double d = (double)a.rgb[i] - b.rgb[i];
		sum += d * d;
	}
	return std::sqrt(sum / a.rgb.size());
}

static int largest_difference(const Frame &a, const Frame &b)
{
	if(a.rgb.size() != b.rgb.size()) return 256;
	int most = 0;
	for(size_t i = 0; i < a.rgb.size(); i++)
		most = std::max(most, std::abs(a.rgb[i] - b.rgb[i]));
	return most;
}

TEST(CaptureSupersample, FramesAreTheLargerDrawingBoxFilteredAndCloserToAFinerOne)
{
	fs::path dir = make_scratch_dir("supersample");
	struct Run {
		const char *size, *supersample, *folder;
	};
	const Run runs[] = {
	    {"160x90", "1", "plain"},   {"160x90", "2", "ss2"},     {"160x90", "3", "ss3"},
	    {"320x180", "1", "double"}, {"480x270", "1", "triple"}, {"640x360", "1", "fine"},
	};
	for(const Run &r : runs) {
		RunResult res =
		    run_capture(dir, moments(r.size, {"--supersample", r.supersample, "--png", r.folder}));
		ASSERT_EQ(res.status, 0) << r.folder << "\n" << res.err;
		ASSERT_EQ(count_frames(dir / r.folder), 3) << r.folder;
	}
	for(int k = 0; k < 3; k++) {
		Frame plain = png(dir / "plain", k), ss2 = png(dir / "ss2", k), ss3 = png(dir / "ss3", k);
		ASSERT_EQ(ss2.width, 160);
		ASSERT_EQ(ss3.height, 90);
		// the show's own frame at twice and three times the size, averaged here: the same
		// pixels but for the rounding of the mean
		EXPECT_LE(largest_difference(ss2, box_filtered(png(dir / "double", k), 2)), 1)
		    << "frame " << k;
		EXPECT_LE(largest_difference(ss3, box_filtered(png(dir / "triple", k), 3)), 1)
		    << "frame " << k;
		// against the same moment drawn at 4x and averaged down
		Frame reference = box_filtered(png(dir / "fine", k), 4);
		double plain_error = rmse(plain, reference);
		EXPECT_GT(plain_error, 1.0) << "frame " << k << ": the plain frame must alias";
		EXPECT_LE(rmse(ss2, reference), 0.6 * plain_error) << "frame " << k;
		EXPECT_LE(rmse(ss3, reference), 0.6 * plain_error) << "frame " << k;
		printf("frame %d: RMSE to the 4x reference: plain %.2f, --supersample 2 %.2f, 3 %.2f\n", k,
		       plain_error, rmse(ss2, reference), rmse(ss3, reference));
	}
}

TEST(CaptureSupersample, TwoProcessesGiveTheOneProcessFramesFrameForFrame)
{
	fs::path dir = make_scratch_dir("supersample_jobs");
	for(const char *jobs : {"1", "2"}) {
		RunResult res =
		    run_capture(dir, moments("160x90", {"--to", "20.6", "--supersample", "2", "--jobs",
		                                        jobs, "--png", std::string("jobs") + jobs}));
		ASSERT_EQ(res.status, 0) << "--jobs " << jobs << "\n" << res.err;
	}
	ASSERT_EQ(count_frames(dir / "jobs2"), 6);
	for(int k = 0; k < 6; k++)
		EXPECT_TRUE(png(dir / "jobs1", k).rgb == png(dir / "jobs2", k).rgb) << "frame " << k;
	EXPECT_EQ(read_text(dir / "jobs2/audio.wav"), read_text(dir / "jobs1/audio.wav"));
}

TEST(CaptureSupersample, SegmentsCarryTheirSupersamplingAndSoundRateToTheJoin)
{
	struct Case {
		std::vector<std::string> first, second; // each segment's own options
		const char *message;                    // the join's refusal; null: it joins
	};
	const Case cases[] = {
	    {{"--supersample", "2", "--audio-rate", "48000"},
	     {"--supersample", "2", "--audio-rate", "48000"},
	     nullptr},
	    {{"--supersample", "2"}, {}, "was encoded otherwise than segment 1/2"},
	    {{"--audio-rate", "48000"}, {}, "was encoded otherwise than segment 1/2"},
	};
	fs::path dir = make_scratch_dir("supersample_join");
	for(const Case &c : cases) {
		std::string what = testing::PrintToString(c.first) + " " + testing::PrintToString(c.second);
		int k = 1;
		for(const auto &own : {c.first, c.second}) {
			std::vector<std::string> args = own;
			args.insert(args.end(), {"--segment", std::to_string(k) + "/2", "-y", "-q", "-o",
			                         "s" + std::to_string(k) + ".nut"});
			RunResult res = run_capture(dir, moments("160x90", args));
			ASSERT_EQ(res.status, 0) << what << "\n" << res.err;
			k++;
		}
		RunResult join = run_capture(dir, {"--join", "s2.nut", "s1.nut", "-y", "-o", "joined.mp4"});
		if(c.message) {
			EXPECT_EQ(join.status, 1) << what;
			EXPECT_NE(join.err.find(c.message), std::string::npos) << what << "\n" << join.err;
			continue;
		}
		ASSERT_EQ(join.status, 0) << what << "\n" << join.err;
		EXPECT_NE(join.err.find("gourdfall-capture: joined.mp4: MP4, H.264 High"),
		          std::string::npos)
		    << join.err;
		EXPECT_NE(join.err.find(", 160x90, 10 fps CFR, "), std::string::npos) << join.err;
		EXPECT_NE(join.err.find(", AAC-LC 48 kHz, 0:00."), std::string::npos) << join.err;
	}
}
