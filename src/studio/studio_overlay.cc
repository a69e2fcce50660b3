// The overlay, in window pixels, with GLUT's bitmap fonts over translucent panels.
#include "studio_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "studio_grab.h"

// Draws the strip and the status panel with fixed-function GL. draw_overlay puts the context into
// a plain state with one unit per pixel, calls draw_strip and draw_panel, and puts everything
// back; rect and text rely on that state and must run inside it. Event bars, loop range and cursor
// all get their x from overlay_strip_x, so they line up.
static const int strip_margin = 8;
static const int line_height = 16;
static void *const text_font = GLUT_BITMAP_9_BY_15;
static void *const label_font = GLUT_BITMAP_HELVETICA_10;
static const int max_error_lines = 8;

// Rounds to whole milliseconds before splitting, so a carry reaches the minutes: 59.9996 s becomes
// 60000 ms and reads 1:00.000. Negative times read as zero.
std::string show_time_text(double sec)
{
	long msec = std::lround(std::max(sec, 0.0) * 1000.0);
	char text[32];
	snprintf(text, sizeof text, "%ld:%02ld.%03ld", msec / 60000, msec / 1000 % 60, msec % 1000);
	return text;
}

long show_frame_number(double sec)
{
	// a position reached by frame steps lies a rounding error either side of its frame
	return (long)std::floor(sec * 60.0 + 1e-6);
}

// Maps a time to a pixel between the two margins. With a width of 1016 there are 1000 pixels to
// use, so 30 s of 120 lands at 8 + 250 = 258. Times outside the show stick to its ends, and an
// empty show puts everything at the left margin.
int overlay_strip_x(double sec, double duration, int width)
{
	double f = duration > 0 ? std::clamp(sec / duration, 0.0, 1.0) : 0.0;
	return strip_margin + (int)std::lround(f * (width - 2 * strip_margin));
}

static void rect(float x0, float y0, float x1, float y1, float r, float g, float b, float a)
{
	glColor4f(r, g, b, a);
	glRectf(x0, y0, x1, y1);
}

static void text(int x, int y, void *font, const std::string &s, float r, float g, float b)
{
	// The colour has to be set first: glRasterPos latches the current colour for the bitmaps that
	// follow.
	glColor3f(r, g, b);
	glRasterPos2i(x, y);
	glutBitmapString(font, (const unsigned char *)s.c_str());
}

static void draw_strip(const Transport &tr, int width)
{
	double len = tr.duration();
	rect(0, 0, width, overlay_strip_height, 0, 0, 0, 0.6f);
	if(tr.looping()) {
		rect(overlay_strip_x(tr.loop_start(), len, width), 0,
		     overlay_strip_x(tr.loop_end(), len, width), overlay_strip_height, 0.2f, 0.4f, 0.9f,
		     0.35f);
	}
	static const float colours[][3] = {
	    {0.95f, 0.55f, 0.15f}, {0.35f, 0.75f, 0.35f}, {0.85f, 0.35f, 0.6f}, {0.4f, 0.6f, 0.95f}};
	// what would land on pixels already drawn is skipped: a script of many events costs a
	// strip's width of drawing, and the driver keeps no memory for a hundred thousand
	int i = 0, covered = -1, label_end = -1;
	for(const EventSpan &ev : tr.events()) {
		// Counted for skipped events too, so an event's colour depends on its place in the list
		// and not on the window's width.
		const float *c = colours[i++ % 4];
		int x0 = overlay_strip_x(ev.t0, len, width), x1 = overlay_strip_x(ev.t1, len, width);
		// At least two pixels wide, so that an event with equal times still shows.
		int right = std::max(x1, x0 + 2);
		if(right > covered || x0 > covered) {
			rect(x0, 6, right, 18, c[0], c[1], c[2], 0.9f);
			covered = std::max(covered, right);
		}
		// A label that would start inside the last drawn one is left out; label_end includes a gap
		// of 4 pixels.
		if(x0 + 2 >= label_end) {
			text(x0 + 2, 26, label_font, ev.name, c[0], c[1], c[2]);
			label_end =
			    x0 + 2 + glutBitmapLength(label_font, (const unsigned char *)ev.name.c_str()) + 4;
		}
	}
	// Drawn last, so the cursor stays on top of bars and labels.
	int x = overlay_strip_x(tr.shown_position(), len, width);
	rect(x - 1, 0, x + 1, overlay_strip_height, 1, 1, 1, 1);
}

// Walks the messages from last to first but keeps the lines of each in order. The limit of 8 is
// shared by all messages, and blank lines do not count towards it.
static std::vector<std::string> error_lines(const std::vector<std::string> &errors)
{
	std::vector<std::string> lines;
	for(auto e = errors.rbegin(); e != errors.rend(); ++e) {
		std::istringstream in(*e);
		std::string line;
		while(std::getline(in, line) && (int)lines.size() < max_error_lines) {
			if(!line.empty()) lines.push_back(line.substr(0, 120));
		}
	}
	return lines;
}

static void draw_panel(const OverlayView &view, int height)
{
	const Transport &tr = *view.transport;
	std::vector<std::string> errors = error_lines(view.errors);
	// The three fixed lines are status, ramps and timing. Two error lines make 5, and the panel
	// then reaches 5 * 16 + 6 = 86 pixels below top.
	int lines = 3 + (int)errors.size();
	int width = errors.empty() ? 700 : 1000;
	int top = height - 6;
	rect(0, top - lines * line_height - 6, width, height, 0, 0, 0, 0.6f);

	char state[96];
	snprintf(state, sizeof state, "%s", tr.playing() ? "playing" : "paused");
	if(tr.looping()) {
		// Each addition starts at the current end and gets only the room left, so a long state is
		// cut short and stays terminated.
		snprintf(state + strlen(state), sizeof state - strlen(state), ", looping %s-%s",
		         show_time_text(tr.loop_start()).c_str(), show_time_text(tr.loop_end()).c_str());
	}
	const TransportState &ui = tr.state();
	if(ui.speed < 1) {
		snprintf(state + strlen(state), sizeof state - strlen(state), ", speed %s",
		         speed_text(ui.speed).c_str());
	}
	if(ui.empty_timeline)
		snprintf(state + strlen(state), sizeof state - strlen(state), ", empty script");
	double sec = tr.shown_position();
	char first[200];
	snprintf(first, sizeof first, "%s  %s  %s", show_time_text(sec).c_str(),
	         frame_text((unsigned int)std::lround(sec * 1000.0)).c_str(), state);
	int y = top - line_height + 3;
	text(8, y, text_font, first, 1, 1, 1);

	y -= line_height;
	for(int i = 0; i < 3; i++) {
		int x = 8 + i * 105;
		char label[16];
		snprintf(label, sizeof label, "ramp%d", i);
		text(x, y, text_font, label, 0.8f, 0.8f, 0.8f);
		// Clamped so that the bar keeps within its 50 pixel trough; 0.4 fills 20 of them.
		float v = std::clamp(view.ramps[i], 0.0f, 1.0f);
		rect(x + 48, y - 1, x + 98, y + 9, 0.3f, 0.3f, 0.3f, 1);
		rect(x + 48, y - 1, x + 48 + 50 * v, y + 9, 0.95f, 0.55f, 0.15f, 1);
	}

	y -= line_height;
	char timing[200];
	snprintf(timing, sizeof timing, "frame %.1f ms  shells %d  %s", view.frame_msec, view.shells,
	         ui.message.substr(0, 100).c_str());
	text(8, y, text_font, timing, 0.8f, 0.8f, 0.8f);

	for(const std::string &line : errors) {
		y -= line_height;
		text(8, y, text_font, line, 1, 0.35f, 0.3f);
	}
}

void draw_overlay(const OverlayView &view, int width, int height)
{
	GLint program = 0;
	// glPushAttrib does not save the program in use, so it is kept by hand.
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	glUseProgram(0);
	glPushAttrib(GL_ALL_ATTRIB_BITS);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glOrtho(0, width, 0, height, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();

	glDisable(GL_LIGHTING);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_TEXTURE_2D);
	glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	draw_strip(*view.transport, width);
	draw_panel(view, height);

	// A pop acts on the stack of the current matrix mode, so each mode is chosen before its pop.
	// glPopAttrib comes after them and brings back the caller's own mode.
	glMatrixMode(GL_MODELVIEW);
	glPopMatrix();
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glPopAttrib();
	glUseProgram(program);
}
