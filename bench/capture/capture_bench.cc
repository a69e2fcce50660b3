// Capture frames per second at 1280x720 (MP4 and PNG frames) and 1920x1080 (MP4), everything
// included: drawing, readback, encoding, beside the live show's frame rate (draw_frame and a
// buffer swap in a 1280x720 GLUT window), on one machine in one run. The runs alternate,
// capture then live, `rounds` times; each round's ratio is taken before the median, so a
// change in the machine's load between rounds does not favour either side. Run it from the
// source root, where data/ and sdr/ are, with a display (scripts/headless.sh).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "gl_context.h"

#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_world.h"

static const double from = 10, seconds = 2; // a stretch with the camera shaking
static const int fps = 60;

namespace fs = std::filesystem;

// The capture's own measure of its frame loop, from its closing line.
static double capture_fps(const fs::path &scratch, const char *size, bool png)
{
	fs::path out = scratch / (png ? "frames" : "capture.mp4");
	char cmd[1024];
	snprintf(cmd, sizeof cmd, "'%s' --size %s --fps %d --from %g --to %g %s '%s' 2>&1", CAPTURE_BIN,
	         size, fps, from, from + seconds, png ? "--png" : "-o", out.c_str());
	std::string text;
	FILE *p = popen(cmd, "r");
	char line[512];
	while(p && fgets(line, sizeof line, p))
		text += line;
	if(!p || pclose(p) != 0) {
		fprintf(stderr, "capture at %s failed:\n%s", size, text.c_str());
		exit(1);
	}
	fs::remove_all(out);
	std::smatch m;
	std::regex_search(text, m, std::regex("\\(([0-9.]+) frames per second\\)"));
	return m.empty() ? NAN : std::stod(m[1]);
}

// The show as it runs live: each frame drawn into the window and swapped.
static double live_fps()
{
	const int frames = (int)(seconds * fps);
	auto start = std::chrono::steady_clock::now();
	for(int k = 0; k < frames; k++) {
		draw_frame((unsigned int)std::lround((from + (double)k / fps) * 1000));
		glutSwapBuffers();
	}
	glFinish();
	double elapsed =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	return frames / elapsed;
}

int main(int argc, char **argv)
{
	keep_frame_memory(); // as the show and the capture do
	int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

	char scratch_name[] = "/tmp/capture_bench_XXXXXX";
	if(!mkdtemp(scratch_name)) {
		perror("capture_bench: a scratch folder");
		return 1;
	}
	fs::path scratch = scratch_name;

	gl_test_context(1280, 720);
	if(!init_world()) return 1;
	set_projection(1280, 720);
	draw_frame(0);
	glFinish();

	const char *threads = getenv("LP_NUM_THREADS");
	printf("LP_NUM_THREADS=%s, %d rounds of %g s from %g s at %d fps\n",
	       threads ? threads : "(default)", rounds, seconds, from, fps);
	printf("%-6s %10s %10s %10s %10s %12s %12s  %s\n", "round", "mp4 720p", "png 720p", "mp4 1080p",
	       "live 720p", "mp4/live", "png/live", "load average");
	std::vector<double> mp4, png, mp4_1080, live, mp4_ratio, png_ratio;
	for(int r = 0; r < rounds; r++) {
		mp4.push_back(capture_fps(scratch, "1280x720", false));
		live.push_back(live_fps());
		png.push_back(capture_fps(scratch, "1280x720", true));
		mp4_1080.push_back(capture_fps(scratch, "1920x1080", false));
		mp4_ratio.push_back(mp4.back() / live.back());
		png_ratio.push_back(png.back() / live.back());
		printf("%-6d %10.1f %10.1f %10.1f %10.1f %12.2f %12.2f  %s\n", r + 1, mp4.back(),
		       png.back(), mp4_1080.back(), live.back(), mp4_ratio.back(), png_ratio.back(),
		       load_average().c_str());
		fflush(stdout);
	}
	printf("%-6s %10.1f %10.1f %10.1f %10.1f %12.2f %12.2f\n", "median", median(mp4), median(png),
	       median(mp4_1080), median(live), median(mp4_ratio), median(png_ratio));
	printf("capture / live at 1280x720, MP4: %.2f (goal: at least 1.0)\n", median(mp4_ratio));
	cleanup();
	fs::remove_all(scratch);
	return 0;
}
