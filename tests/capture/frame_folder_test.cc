// Two captures into one --png folder at once: the folder's lock keeps the second out for as
// long as the first runs, and the first's frames and sound come out whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "capture_run.h"
#include "wav_file.h"

namespace {

// polled often: the first capture writes its other frames within a few tenths of a second
bool wait_for(const fs::path &file, int seconds)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while(!fs::exists(file)) {
		if(std::chrono::steady_clock::now() > deadline) return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return true;
}

} // namespace

TEST(FrameFolder, SecondCaptureIsRefusedWhileTheFirstRuns)
{
	fs::path first_dir = make_scratch_dir("first_capture");
	fs::path second_dir = make_scratch_dir("second_capture");
	fs::path out = first_dir / "out";

	// The first is held still once its folder is taken, so the second surely meets it
	// running. The second, with --force, would empty the folder if the lock let it in.
	bool first_started = false;
	RunResult second;
	RunResult first = run_capture(
	    first_dir, {"--size", "64x36", "--fps", "10", "--to", "2", "--png", "out", "-q"},
	    no_display, 120, [&](pid_t pid) {
		    first_started = wait_for(frame_path(out, 0), 60);
		    kill(pid, SIGSTOP);
		    if(first_started) {
			    second = run_capture(second_dir, {"--size", "32x18", "--fps", "10", "--to", "0.5",
			                                      "--png", out.string(), "-y", "-q"});
		    }
		    kill(pid, SIGCONT);
	    });
	ASSERT_TRUE(first_started) << first.err;
	EXPECT_EQ(second.status, 1) << second.err;
	EXPECT_NE(second.err.find("gourdfall-capture: another capture is writing into " + out.string()),
	          std::string::npos)
	    << second.err;

	// two seconds at 10 per second: 20 frames of the first's size, and its sound
	ASSERT_EQ(first.status, 0) << first.err;
	EXPECT_EQ(count_frames(out), 20);
	for(int k = 0; k < 20; k++) {
		Frame frame;
		EXPECT_TRUE(load_frame(frame_path(out, k), &frame) && frame.width == 64 &&
		            frame.height == 36)
		    << "frame " << k;
	}
	WavFile wav;
	ASSERT_TRUE(read_wav((out / "audio.wav").string(), &wav));
	EXPECT_EQ((long)wav.frames(), 88200);
	EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 21);
}
