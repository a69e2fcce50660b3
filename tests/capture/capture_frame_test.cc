// The capture's frames against the show's own: frame k of a headless capture equals what the
// show's frame function draws at show time t_k in a GLUT window, within a tolerance. Mesa
// draws a window through a flipped viewport; an offscreen buffer drawn the plain way was
// up to 5 levels off in 1% of the channel values (triangle edges, texture level choice on
// the glow shells), so the capture draws flipped too. What remains: at most 1 level, in a
// few channel values of a frame (2 of 172800 here), and none at all at some moments.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "capture_run.h"
#include "demo/private_screen.h"
#include "gl_context.h"

#include "demo_frame.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"

static const int width = 320, height = 180;

// Show time of frame k of a stretch from `from` at `fps`, as whole milliseconds.
static unsigned int show_msec(double from, int fps, int k)
{
	return (unsigned int)std::llround(from * 1000.0 + k * 1000.0 / fps);
}

// The show's frame at msec, read from the window's back buffer, top row first.
static Frame draw_in_window(unsigned int msec)
{
	EXPECT_TRUE(draw_frame(msec));
	Frame frame = {width, height, std::vector<unsigned char>(width * height * 3)};
	std::vector<unsigned char> rows(frame.rgb.size());
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
	for(int y = 0; y < height; y++) {
		std::copy_n(&rows[(height - 1 - y) * width * 3], width * 3, &frame.rgb[y * width * 3]);
	}
	return frame;
}

TEST(CaptureFrames, MatchTheShowsFramesInAGlutWindow)
{
	const struct {
		double from;
		int fps, frames;
		int max_difference; // level of 255, in any channel
		long max_differing; // channel values in a frame
	} stretches[] = {
	    {19.5, 2, 3, 1, 20}, // inside the first shake ramp, so the shake is part of the test
	    // where far pumpkins stand on the ground, a 16-bit depth buffer shows grass through
	    // their bases in a few single pixels: no difference at all may pass
	    {80, 1, 1, 0, 0},
	};
	// the show's window on an X server of the test's own, the kind the show runs on here
	ScopedPrivateScreen screen;
	ASSERT_GT(screen.server, 0) << "Xvfb did not start";

	fs::path dir = make_scratch_dir("frames_vs_window");
	auto folder = [&](size_t i) { return dir / ("out" + std::to_string(i)); };
	for(size_t i = 0; i < std::size(stretches); i++) {
		const auto &s = stretches[i];
		std::string to = std::to_string(s.from + (double)s.frames / s.fps);
		RunResult res = run_capture(dir, {"--size", "320x180", "--fps", std::to_string(s.fps),
		                                  "--from", std::to_string(s.from), "--to", to, "--png",
		                                  folder(i).filename().string(), "-q"});
		ASSERT_EQ(res.status, 0) << res.err;
		ASSERT_EQ(count_frames(folder(i)), s.frames);
	}

	// the show's world in this process, in its own window of the capture's size
	ASSERT_EQ(chdir(dir.c_str()), 0);
	gl_test_context(width, height);
	ASSERT_TRUE(init_world());
	set_projection(width, height);
	draw_frame(0); // the show's first frame starts the timeline at show time 0

	for(size_t i = 0; i < std::size(stretches); i++) {
		const auto &s = stretches[i];
		for(int k = 0; k < s.frames; k++) {
			Frame captured, shown = draw_in_window(show_msec(s.from, s.fps, k));
			ASSERT_TRUE(load_frame(frame_path(folder(i), k), &captured));
			ASSERT_EQ(captured.rgb.size(), shown.rgb.size());
			FrameDifference diff = frame_difference(captured, shown);
			EXPECT_LE(diff.worst, s.max_difference) << "at " << s.from << " s, frame " << k;
			EXPECT_LE(diff.differing, s.max_differing)
			    << "at " << s.from << " s, frame " << k << ": " << diff.differing
			    << " channel values differ";
		}
	}
	cleanup();
	glutExit(); // the window's connection goes before its server does
}

// Frames leave the readback ring in order: frame k of a run is the frame a run started at
// frame k's own time draws first, for frames well past the ring's depth, and no two
// neighbours are the same picture.
TEST(CaptureFrames, EachFramePastTheReadbackRingIsItsOwnMoment)
{
	fs::path dir = make_scratch_dir("frames_in_order");
	const std::vector<std::string> size = {"--size", "96x54", "--fps", "10", "-q"};
	auto with = [&](std::vector<std::string> extra) {
		std::vector<std::string> args = size;
		args.insert(args.end(), extra.begin(), extra.end());
		return args;
	};
	RunResult run = run_capture(dir, with({"--from", "20", "--to", "20.8", "--png", "run"}));
	ASSERT_EQ(run.status, 0) << run.err;
	ASSERT_EQ(count_frames(dir / "run"), 8);

	const char *const moments[] = {"20.3", "20.4", "20.5", "20.6", "20.7"}; // frames 3 to 7
	for(int k = 3; k < 8; k++) {
		std::string one = "one" + std::to_string(k);
		RunResult res = run_capture(dir, with({"--from", moments[k - 3], "--to",
		                                       std::string(moments[k - 3]) + "01", "--png", one}));
		ASSERT_EQ(res.status, 0) << res.err;
		Frame in_run, alone, before;
		ASSERT_TRUE(load_frame(frame_path(dir / "run", k), &in_run));
		ASSERT_TRUE(load_frame(frame_path(dir / one, 0), &alone));
		ASSERT_TRUE(load_frame(frame_path(dir / "run", k - 1), &before));
		EXPECT_TRUE(in_run.rgb == alone.rgb) << "frame " << k;
		EXPECT_FALSE(in_run.rgb == before.rgb) << "frames " << k - 1 << " and " << k;
	}
}
