// gourdfall-studio's costs, measured in one process on one window:
// - reload latency: from the rename that saves a file to the end of the first frame drawn
//   with the change (the frame is read back to tell), for a shader, the script and an image,
//   the median over repeats;
// - the frame with the overlay against the show's own frame, alternating frame by frame at
//   the same show times, as the median of the per-pair ratios (goal: at most 1.05).
// Runs in a scratch folder of its own, with copies of the show's files, under an X server.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gl_context.h"

#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "picta2.h"
#include "studio_overlay.h"
#include "studio_reload.h"
#include "studio_timeline.h"
#include "studio_transport.h"
#include "studio_watch.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

static const int width = 1280, height = 720;
// inside the first ramp, off the whole seconds where the shake's noise is 0: the script's
// change shows
static const float show_sec = 20.1f;
static const int repeats = 9;

static double msec_since(Clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

static std::string read_file(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

static void save_by_rename(const std::string &file, const std::string &bytes)
{
	std::string part = file + ".saving";
	std::ofstream(part, std::ios::binary) << bytes;
	fs::rename(part, file);
}

// A sound that stays where the transport puts it: the bench draws chosen moments.
struct HeldSound : TransportSound {
	double at = 0;
	double heard() override { return at; }
	void seek(double sec) override { at = sec; }
	void pause() override {}
	void resume() override {}
};

struct Bench {
	FileWatch watch;
	ShowReloader reloader;
	TimelineFollower timeline;
	std::vector<unsigned char> last;

	// One studio frame at show_sec: saves applied, drawn, finished and read back. True
	// when its pixels differ from the previous frame's.
	bool frame()
	{
		for(const std::string &file : watch.saved()) {
			if(reloader.reload(file) == ShowReloader::SCRIPT) timeline.forget();
		}
		timeline.follow(demo, show_sec, false);
		draw_moment(show_sec);
		std::vector<unsigned char> pixels((size_t)width * height * 3);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
		glutSwapBuffers();
		bool changed = pixels != last;
		last.swap(pixels);
		return changed;
	}

	// Median milliseconds from saving one of two versions of a file, in turn, to the end
	// of the first frame that shows it; in *frames the median count of frames drawn.
	double latency(const std::string &file, const std::string &a, const std::string &b,
	               double *frames)
	{
		std::vector<double> times, counts;
		for(int i = 0; i < repeats; i++) {
			frame();
			Clock::time_point start = Clock::now();
			save_by_rename(file, i % 2 ? a : b);
			int n = 1;
			while(!frame() && msec_since(start) < 10000)
				n++;
			times.push_back(msec_since(start));
			counts.push_back(n);
			while(frame()) { // the next frames agree again
			}
		}
		save_by_rename(file, a);
		while(frame()) {
		}
		*frames = median(counts);
		return median(times);
	}
};

static std::string green_spot(const std::string &src)
{
	return src.substr(0, src.rfind("gl_FragColor")) +
	       "gl_FragColor = vec4(0.0, 0.8, 0.1, 1.0);\n}\n";
}

static std::string moved_ramp(std::string script)
{
	size_t at = script.find("10000 30000 ramp0");
	return at == std::string::npos ? script : script.replace(at, 17, "60000 80000 ramp0");
}

static std::string flat_jpeg()
{
	std::vector<unsigned char> rgb(64 * 64 * 3, 120);
	img_save_pixels("flat.jpg", rgb.data(), 64, 64, IMG_FMT_RGB24);
	return read_file("flat.jpg");
}

// Median ratio of the studio's frame (the show's, then the overlay) to the show's own.
static double overlay_ratio(double *show_ms, double *studio_ms)
{
	HeldSound sound;
	dsys_demo *script = demo;
	Transport transport(&sound, dsys_duration(script), timeline_events(script));
	std::vector<double> ratios, shows, studios;
	for(int i = 0; i < 60; i++) {
		float sec = 10.0f + i * 0.25f;
		transport.seek(sec);
		double t[2];
		for(int k = 0; k < 2; k++) {
			bool with_overlay = (k + i) % 2;
			Clock::time_point start = Clock::now();
			draw_moment(sec);
			if(with_overlay) {
				OverlayView view = {&transport, ramp, 16.7, num_shells, {}};
				draw_overlay(view, width, height);
			}
			glutSwapBuffers();
			glFinish();
			t[with_overlay] = msec_since(start);
		}
		shows.push_back(t[0]);
		studios.push_back(t[1]);
		ratios.push_back(t[1] / t[0]);
	}
	*show_ms = median(shows);
	*studio_ms = median(studios);
	return median(ratios);
}

int main()
{
	keep_frame_memory();
	fs::path dir = fs::absolute("studio_bench_scratch");
	fs::remove_all(dir);
	for(const char *sub : {"data", "sdr"}) {
		fs::create_directories(dir / sub);
		fs::copy(fs::path(GOURDFALL_SOURCE_DIR) / sub, dir / sub, fs::copy_options::recursive);
	}
	if(chdir(dir.c_str()) == -1) return 1;

	gl_test_context(width, height);
	if(!init_world()) return 1;
	set_projection(width, height);

	Bench bench;
	std::string error;
	if(!bench.watch.watch(reloadable_files(), &error)) {
		fprintf(stderr, "studio_bench: %s\n", error.c_str());
		return 1;
	}
	std::string spot = read_file("sdr/spot.p.glsl"), script = read_file("data/demo.script");
	std::string grass = read_file("data/grass02.jpg");
	double frames[3];
	double shader_ms = bench.latency("sdr/spot.p.glsl", spot, green_spot(spot), &frames[0]);
	double script_ms = bench.latency("data/demo.script", script, moved_ramp(script), &frames[1]);
	double image_ms = bench.latency("data/grass02.jpg", grass, flat_jpeg(), &frames[2]);

	double show_ms, studio_ms;
	double ratio = overlay_ratio(&show_ms, &studio_ms);

	printf("reload latency, rename to the first frame drawn with the change (median of %d):\n",
	       repeats);
	printf("  shader sdr/spot.p.glsl   %7.1f ms, %g frames\n", shader_ms, frames[0]);
	printf("  script data/demo.script  %7.1f ms, %g frames\n", script_ms, frames[1]);
	printf("  image data/grass02.jpg   %7.1f ms, %g frames\n", image_ms, frames[2]);
	printf("frame at %dx%d: show %.1f ms, studio with overlay %.1f ms (medians)\n", width, height,
	       show_ms, studio_ms);
	printf("studio / show, median of per-frame ratios: %.3f (goal: at most 1.05)\n", ratio);
	cleanup();
	return 0;
}
