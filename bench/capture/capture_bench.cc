// Capture frames per second at 1280x720 and 1920x1080 (MP4 through ffmpeg, everything
// included: drawing, readback, encoding) beside the live show's frame rate (draw_frame and
// a buffer swap in a 1280x720 GLUT window), on one machine in one run. Run it from the
// source root, where data/ and sdr/ are, with a display (xvfb-run on a headless machine).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "gl_context.h"

#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_world.h"

static const double from = 10, seconds = 2; // a stretch with the camera shaking
static const int fps = 60;

// The capture's own measure of its frame loop, from its closing line.
static double capture_fps(const char *size)
{
	char cmd[512];
	snprintf(cmd, sizeof cmd,
	         "'%s' --size %s --fps %d --from %g --to %g -o /tmp/capture_bench.mp4 2>&1",
	         CAPTURE_BIN, size, fps, from, from + seconds);
	std::string out;
	FILE *p = popen(cmd, "r");
	char line[512];
	while(p && fgets(line, sizeof line, p))
		out += line;
	if(!p || pclose(p) != 0) {
		fprintf(stderr, "capture at %s failed:\n%s", size, out.c_str());
		exit(1);
	}
	remove("/tmp/capture_bench.mp4");
	std::smatch m;
	std::regex_search(out, m, std::regex("\\(([0-9.]+) frames per second\\)"));
	return m.empty() ? NAN : std::stod(m[1]);
}

// The show as it runs live: each frame drawn into the window and swapped.
static double live_fps()
{
	gl_test_context(1280, 720);
	if(!init_world()) exit(1);
	set_projection(1280, 720);
	draw_frame(0);
	glFinish();

	const int frames = (int)(seconds * fps);
	auto start = std::chrono::steady_clock::now();
	for(int k = 0; k < frames; k++) {
		draw_frame((unsigned int)std::lround((from + (double)k / fps) * 1000));
		glutSwapBuffers();
	}
	glFinish();
	double elapsed =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	cleanup();
	return frames / elapsed;
}

int main()
{
	keep_frame_memory(); // as the show and the capture do

	double capture_720 = capture_fps("1280x720");
	double capture_1080 = capture_fps("1920x1080");
	double live = live_fps();
	printf("%-52s %6.1f fps\n", "capture 1280x720 (MP4, all included)", capture_720);
	printf("%-52s %6.1f fps\n", "capture 1920x1080 (MP4, all included)", capture_1080);
	printf("%-52s %6.1f fps\n", "live show 1280x720 (draw_frame + swap, GLUT window)", live);
	printf("%-52s %6.2f\n", "capture / live at 1280x720", capture_720 / live);
	return 0;
}
