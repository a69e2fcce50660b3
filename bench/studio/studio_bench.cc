// gourdfall-studio's costs, measured in one process on one window:
// - reload latency: from the rename that saves a file to the end of the first frame drawn
//   with the change (the frame is read back to tell), for a shader, the script and an image,
//   the median over repeats;
// - edit to the first frame drawn with it: frames from an edit in the editor (a ramp a bar
//   later) to the first whose pixels show it, the median (goal: under 2);
// - the frame with the editor UI shown against the same frame with it hidden, alternating
//   frame by frame at the same show times, as the median of the per-pair ratios (goal: at
//   most 1.10), for the show's script and for 10,000 and 100,000 events.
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
#include "studio_edit_session.h"
#include "studio_reload.h"
#include "studio_timeline.h"
#include "studio_transport.h"
#include "studio_ui.h"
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

// A script of n events, steps and one-beat ramps in turn, two a beat over the show.
static std::string many_events(int n)
{
	std::string text = "# 96 BPM\n";
	for(int i = 0; i < n; i++) {
		long t0 = 108000L * i / n;
		text += std::to_string(t0) + (i % 2 ? " " + std::to_string(t0 + 625) : "") + " e" +
		        std::to_string(i) + "\n";
	}
	return text;
}

// Median ratio of the studio's frame with its UI to the same frame without, the two in
// turn at the same show times, the editor holding `script`.
static double ui_ratio(EditSession &session, const std::string &script, double *hidden_ms,
                       double *shown_ms, double *ui_cpu_ms)
{
	HeldSound sound;
	TimelineFollower follower;
	Transport transport(&sound, dsys_duration(demo), timeline_events(demo));
	std::string error;
	if(!session.editor.load(script, &error)) fprintf(stderr, "studio_bench: %s\n", error.c_str());
	session.layout.build(session.editor.doc(), session.editor.in_time_order());
	std::vector<double> ratios, hidden, shown, cpu;
	for(int i = 0; i < 200; i++) {
		float sec = 10.0f + (i % 60) * 0.25f;
		transport.seek(sec);
		session.editor.cursor_moved(sec * 1000);
		double t[2];
		for(int k = 0; k < 2; k++) {
			bool with_ui = (k + i) % 2;
			Clock::time_point start = Clock::now();
			draw_moment(sec);
			if(with_ui) {
				StudioUiView view = {
				    &transport, &session.editor, &session.layout, &session.waveform,
				    16.7,       session.tempo,   session.notes(), {}};
				Clock::time_point ui_start = Clock::now();
				studio_ui::draw(view);
				cpu.push_back(msec_since(ui_start));
			}
			glutSwapBuffers();
			glFinish();
			t[with_ui] = msec_since(start);
		}
		hidden.push_back(t[0]);
		shown.push_back(t[1]);
		ratios.push_back(t[1] / t[0]);
	}
	*hidden_ms = median(hidden);
	*shown_ms = median(shown);
	*ui_cpu_ms = median(cpu);
	return median(ratios);
}

// Median milliseconds an edit costs before the next frame can draw: the edit, the show's
// timeline and the lanes made again, with the editor holding what it holds now.
static double edit_ms(EditSession &session)
{
	HeldSound sound;
	TimelineFollower follower;
	Transport transport(&sound, dsys_duration(demo), timeline_events(demo));
	std::vector<double> times;
	for(int i = 0; i < repeats; i++) {
		session.editor.cursor_moved(50000);
		Clock::time_point start = Clock::now();
		session.editor.move_beats(i % 2 ? -1 : 1);
		session.follow(transport, follower, 0);
		times.push_back(msec_since(start));
	}
	return median(times);
}

// Median frames from an edit (ramp0 a bar later, then back) to the first frame drawn
// with it, the session following as the studio does once a frame.
static double edit_frames(EditSession &session, Bench &bench)
{
	HeldSound sound;
	Transport transport(&sound, dsys_duration(demo), timeline_events(demo));
	transport.seek(show_sec);
	std::string script = read_file("data/demo.script"), error;
	session.editor.load(script, &error);
	std::vector<double> counts;
	for(int i = 0; i < repeats; i++) {
		session.follow(transport, bench.timeline, 0);
		bench.frame();
		session.editor.cursor_moved(20000); // on ramp0
		session.editor.move_bars(i % 2 ? -1 : 1);
		int n = 1;
		for(;; n++) {
			session.follow(transport, bench.timeline, 0);
			if(bench.frame() || n == 100) break;
		}
		counts.push_back(n);
	}
	return median(counts);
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

	EditSession session;
	if(!session.start(&error)) {
		fprintf(stderr, "studio_bench: %s\n", error.c_str());
		return 1;
	}
	studio_ui::init();
	studio_ui::reshape(width, height);
	double edit_frame_count = edit_frames(session, bench);
	struct {
		const char *what;
		std::string script;
		double hidden_ms = 0, shown_ms = 0, ui_cpu_ms = 0, ratio = 0;
	} uis[] = {{"the show's script", script},
	           {"10,000 events", many_events(10000)},
	           {"100,000 events", many_events(100000)}};
	for(auto &u : uis) {
		u.ratio = ui_ratio(session, u.script, &u.hidden_ms, &u.shown_ms, &u.ui_cpu_ms);
	}
	double edit_100k_ms = edit_ms(session); // the last script's, 100,000 events

	printf("reload latency, rename to the first frame drawn with the change (median of %d):\n",
	       repeats);
	printf("  shader sdr/spot.p.glsl   %7.1f ms, %g frames\n", shader_ms, frames[0]);
	printf("  script data/demo.script  %7.1f ms, %g frames\n", script_ms, frames[1]);
	printf("  image data/grass02.jpg   %7.1f ms, %g frames\n", image_ms, frames[2]);
	printf("edit to the first frame drawn with it: %g frames (median of %d; goal: under 2)\n",
	       edit_frame_count, repeats);
	printf("frame at %dx%d with the UI shown / hidden, median of per-frame ratios (goal: at most "
	       "1.10):\n",
	       width, height);
	for(const auto &u : uis) {
		printf("  %-18s %.3f  (hidden %.1f ms, shown %.1f ms, the UI's calls %.2f ms, medians)\n",
		       u.what, u.ratio, u.hidden_ms, u.shown_ms, u.ui_cpu_ms);
	}
	printf("an edit among 100,000 events until the show follows: %.1f ms (median of %d)\n",
	       edit_100k_ms, repeats);
	studio_ui::shutdown();
	cleanup();
	return 0;
}
