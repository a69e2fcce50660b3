// The show's frames against a hand-written, direct OpenGL drawing of the same
// frame (same meshes, textures, program, light, projection and shell counts),
// each with and without flushes between batches, and the show with its automatic
// choice: median and 99th-percentile frame time, swap and finish included, and the
// median of the per-frame ratios to the direct drawing. Every way must give the
// show's pixels, or the run fails. Run from the source root under an X server;
// llvmpipe's thread count comes from LP_NUM_THREADS.
//
// Fairness: every side runs in this one process (one allocator configuration,
// set below, one driver, one window); they draw the same show time one right
// after the other, each going first in turn, and each ratio is taken between
// frames of the same show time before the median is formed.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "direct_frame.h"
#include "dsys.h"
#include "flush.h"
#include "mesh.h"
#include "object.h"
#include "scene.h"

static const int width = 1280, height = 720;

static double frame_ms(const std::function<void()> &draw)
{
	auto start = std::chrono::steady_clock::now();
	draw();
	glutSwapBuffers();
	glFinish(); // the frame counts once it is on screen
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
	    .count();
}

static double percentile(std::vector<double> v, double p)
{
	std::sort(v.begin(), v.end());
	return v[std::min(v.size() - 1, (size_t)(p * (v.size() - 1) + 0.5))];
}

static std::vector<unsigned char> read_back()
{
	std::vector<unsigned char> px((size_t)width * height * 3);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
	return px;
}

static bool write_file(const char *path, const std::vector<unsigned char> &bytes)
{
	FILE *fp = fopen(path, "wb");
	if(!fp) return false;
	bool written = fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
	return fclose(fp) == 0 && written;
}

// Every level of every texture the world made, as raw RGBA files.
static bool dump_textures(const char *dir)
{
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	for(GLuint tex = 1; tex < 256; tex++) {
		if(!glIsTexture(tex)) continue;
		glBindTexture(GL_TEXTURE_2D, tex);
		for(int level = 0;; level++) {
			GLint w = 0, h = 0;
			glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
			glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
			if(w == 0 || h == 0) break;
			std::vector<unsigned char> texels((size_t)w * h * 4);
			glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
			char path[512];
			snprintf(path, sizeof path, "%s/texture_%u_level_%02d.rgba", dir, tex, level);
			if(!write_file(path, texels)) return false;
		}
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	return true;
}

// Textures, and frames at fixed show times as raw RGB files, for comparing
// builds byte by byte.
static int dump_frames(const char *dir)
{
	if(!dump_textures(dir)) return 1;
	for(unsigned int msec : {0u, 1234u, 5000u, 12500u, 33300u, 47000u, 61800u, 79000u}) {
		if(!draw_frame(msec)) return 1;
		std::vector<unsigned char> px = read_back();
		char path[512];
		snprintf(path, sizeof path, "%s/frame_%05u.rgb", dir, msec);
		if(!write_file(path, px)) return 1;
		glutSwapBuffers();
	}
	return 0;
}

struct Case {
	const char *name;
	int shells; // -1: as in the show
	int frames;
};

// One show time of a case, with the timeline already advanced to it.
struct Moment {
	unsigned int msec;
	float sec;
	int shells;
};

// A way of drawing the frame: the show as it ships, the show with its flushes forced
// on or off, and the direct drawing without and with flushes at the same points.
struct Side {
	const char *name;
	std::function<void(const Moment &)> draw;
};

// the points where the show's drawing may flush
static const FlushSchedule show_flush_points = {false, true, shells_per_flush};

static const size_t direct_side = 0, show_side = 2; // in make_sides' list

static std::vector<Side> make_sides(const DirectFrame &direct)
{
	auto show_with = [](gourdfall::FlushPolicy policy) {
		return [policy](const Moment &m) {
			gourdfall::FlushPolicy shipped = gourdfall::get_flush_policy();
			gourdfall::set_flush_policy(policy);
			draw_frame(m.msec);
			gourdfall::set_flush_policy(shipped);
		};
	};
	auto direct_with = [&direct](FlushSchedule flushes) {
		return [&direct, flushes](const Moment &m) { direct.draw(m.sec, m.shells, flushes); };
	};
	return {
	    {"direct", direct_with({false, false, 0})},
	    {"direct, flushes", direct_with(show_flush_points)},
	    {"show", [](const Moment &m) { draw_frame(m.msec); }},
	    {"show, flushes", show_with(gourdfall::FLUSH_ALWAYS)},
	    {"show, no flushes", show_with(gourdfall::FLUSH_NEVER)},
	};
}

static Moment moment_at(const Case &c, unsigned int msec)
{
	float sec = msec / 1000.0f;
	dsys_update(demo, dsys_msec_to_dtime(msec));
	int shells = c.shells >= 0 ? c.shells : (int)(fbm1(sec + sec, 2) * 28.0 + 45.0);
	return {msec, sec, shells};
}

// Every side must draw the show's pixels: a direct drawing that does not measures
// something else, and a flush must never change what is drawn.
static bool same_pixels(const Case &c, const std::vector<Side> &sides, unsigned int msec)
{
	Moment m = moment_at(c, msec);
	sides[show_side].draw(m);
	std::vector<unsigned char> show = read_back();
	bool same = true;
	for(const Side &side : sides) {
		if(&side == &sides[show_side]) continue;
		side.draw(m);
		std::vector<unsigned char> px = read_back();
		int largest = 0;
		long differing = 0;
		for(size_t i = 0; i < px.size(); i++) {
			int d = std::abs(px[i] - show[i]);
			largest = std::max(largest, d);
			differing += d != 0;
		}
		if(differing) {
			fprintf(stderr, "%s at %u ms, %s: %ld channels differ from the show's, by up to %d\n",
			        c.name, msec, side.name, differing, largest);
			same = false;
		}
	}
	glutSwapBuffers();
	return same;
}

static void print_load()
{
	FILE *fp = fopen("/proc/loadavg", "r");
	char line[128] = "unknown\n";
	if(fp) {
		if(!fgets(line, sizeof line, fp)) strcpy(line, "unknown\n");
		fclose(fp);
	}
	printf("load average: %s", line);
}

int main(int argc, char **argv)
{
	// without it a fixed-size frame makes glibc trim and regrow its heap every frame;
	// both sides share the one process, so the setting holds for both
	keep_frame_memory();

	glutInit(&argc, argv);
	glutInitWindowSize(width, height);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("frame bench");
	if(!init_world()) {
		fprintf(stderr, "run from the source root: data/ and sdr/ are read from there\n");
		return 1;
	}
	set_projection(width, height);
	DirectFrame direct;

	if(argc > 2 && strcmp(argv[1], "--dump") == 0) return dump_frames(argv[2]);
	// frames per case, times this; 0 checks the pixels alone
	double scale = argc > 1 ? std::max(0.0, atof(argv[1])) : 1.0;
	const char *threads = getenv("LP_NUM_THREADS");
	printf("%s, LP_NUM_THREADS=%s, %dx%d\n", (const char *)glGetString(GL_RENDERER),
	       threads ? threads : "(default)", width, height);
	print_load();

	draw_frame(0); // the timeline starts at source time 0, as in the show
	for(int i = 0; i < 3; i++) {
		frame_ms([] { draw_frame(0); });
		frame_ms([&] { direct.draw(0, 45, {false, false, 0}); });
	}

	const Case cases[] = {
	    {"show", -1, 48},      {"shells 17", 17, 24}, {"shells 45", 45, 24},
	    {"shells 73", 73, 24}, {"no glow", 0, 24},
	};
	std::vector<Side> sides = make_sides(direct);
	bool honest = true;
	printf("\n%-10s %-17s %9s %9s %8s\n", "case", "side", "median", "p99", "/direct");
	for(const Case &c : cases) {
		forced_shells = c.shells;
		if(!same_pixels(c, sides, 5000)) {
			honest = false;
			continue;
		}
		int frames = (int)std::lround(c.frames * scale);
		if(frames == 0) continue;
		std::vector<std::vector<double>> ms(sides.size()), ratio(sides.size());
		for(int k = 0; k < frames; k++) {
			// spread over the first 80 s, where the show has its whole range of shell counts
			Moment m = moment_at(c, (unsigned int)(80000.0 * (k + 0.5) / frames));
			// each side in turn goes first, so none always follows the same one
			std::vector<double> t(sides.size());
			for(size_t j = 0; j < sides.size(); j++) {
				size_t s = (j + k) % sides.size();
				t[s] = frame_ms([&] { sides[s].draw(m); });
			}
			for(size_t s = 0; s < sides.size(); s++) {
				ms[s].push_back(t[s]);
				ratio[s].push_back(t[s] / t[direct_side]);
			}
		}
		for(size_t s = 0; s < sides.size(); s++) {
			printf("%-10s %-17s %6.1f ms %6.1f ms %8.3f\n", s == 0 ? c.name : "", sides[s].name,
			       percentile(ms[s], 0.5), percentile(ms[s], 0.99), percentile(ratio[s], 0.5));
		}
		fflush(stdout);
	}
	forced_shells = -1;
	if(!honest) {
		fprintf(stderr, "the direct drawing no longer draws the show's pixels\n");
		return 1;
	}
	return 0;
}
