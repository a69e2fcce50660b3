// The editor UI: ImGui's own GLUT and OpenGL 2 backends (built into Debian's libimgui), one
// NewFrame and Render a frame, each panel a function of its own.
#include "studio_ui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <imgui.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include "demo_uniforms.h"
#include "dsys.h"
#include "studio_edit.h"
#include "studio_grab.h"
#include "studio_show_time.h"
#include "studio_timeline_layout.h"
#include "studio_transport.h"
#include "studio_waveform.h"

namespace studio_ui {

static const float wave_height = 44, ruler_height = 18, lane_height = 17;
static const ImU32 error_colour = IM_COL32(255, 90, 75, 255);
static const ImU32 warn_colour = IM_COL32(255, 190, 60, 255);

// The view: how much of the show the panel spans, and the pointer's drag on it.
static double span_sec = 20;
// True from a press on the waveform or ruler until the button is up, wherever the pointer goes
// meanwhile.
static bool seeking = false;

void init()
{
	IMGUI_CHECKVERSION();
	ImGui::CreateContext();
	ImGui::GetIO().IniFilename = nullptr; // the layout is fixed: nothing to keep
	ImGui::StyleColorsDark();
	ImGui_ImplGLUT_Init();
	ImGui_ImplOpenGL2_Init();
}

void shutdown()
{
	// The backends go before the context, since their shutdown still works on it: the reverse of
	// init.
	ImGui_ImplOpenGL2_Shutdown();
	ImGui_ImplGLUT_Shutdown();
	ImGui::DestroyContext();
}

// True while a text field is being edited. ImGui settles this flag when a frame begins, so between
// frames it tells the state of the latest one.
static bool text_has_keys()
{
	return ImGui::GetIO().WantTextInput;
}

// ImGui gets the key whatever the answer, releases included, so it does not believe a key is still
// held. The result tells the caller whether a text field has the keyboard. The zeros fill the
// pointer coordinates of GLUT's callback.
bool keyboard(unsigned char key, bool down)
{
	down ? ImGui_ImplGLUT_KeyboardFunc(key, 0, 0) : ImGui_ImplGLUT_KeyboardUpFunc(key, 0, 0);
	return text_has_keys();
}

bool special(int key, bool down)
{
	down ? ImGui_ImplGLUT_SpecialFunc(key, 0, 0) : ImGui_ImplGLUT_SpecialUpFunc(key, 0, 0);
	return text_has_keys();
}

// The button goes to ImGui first; true means ImGui wants the mouse for its own windows.
bool mouse(int button, int state, int x, int y)
{
	ImGui_ImplGLUT_MouseFunc(button, state, x, y);
	return ImGui::GetIO().WantCaptureMouse;
}

void motion(int x, int y)
{
	ImGui_ImplGLUT_MotionFunc(x, y);
}

void wheel(int wheel, int dir, int x, int y)
{
	ImGui_ImplGLUT_MouseWheelFunc(wheel, dir, x, y);
}

void reshape(int w, int h)
{
	ImGui_ImplGLUT_ReshapeFunc(w, h);
}

// The panel's mapping between show time and pixels.
struct TimeAxis {
	double from_ms, to_ms;
	float x0, width;

	// x and ms are inverses, and both need to_ms above from_ms and a width above 0. With 0 to
	// 20000 ms over 1000 pixels from x0 = 8, 5000 ms lies at 258, and pixel 258 gives 5000 ms
	// back.
	float x(double ms) const { return x0 + (float)((ms - from_ms) / (to_ms - from_ms)) * width; }
	double ms(float px) const { return from_ms + (px - x0) / width * (to_ms - from_ms); }
};

static void draw_waveform(ImDrawList *draw, const Waveform &wave, const TimeAxis &axis, float top)
{
	if(wave.empty()) return;
	// scaled to the loudest moment, so a quiet mix still shows its shape
	float mid = top + wave_height / 2, half = (wave_height / 2 - 2) / wave.peak();
	// One column a pixel, each spanning the lowest to the highest sample of its stretch of time.
	// With a peak of 0.5, half is 20 / 0.5 = 40, so the loudest moment reaches 20 pixels from the
	// middle. Screen y grows downwards, hence the subtraction, and the extra pixel keeps silence
	// visible as a line.
	for(float px = axis.x0; px < axis.x0 + axis.width; px += 1) {
		float lo, hi;
		wave.span(axis.ms(px), axis.ms(px + 1), &lo, &hi);
		draw->AddLine(ImVec2(px + 0.5f, mid - hi * half), ImVec2(px + 0.5f, mid - lo * half + 1),
		              IM_COL32(90, 170, 200, 255));
	}
}

// Bars numbered, beats ticked; the labels every 2^k bars so none meets the next.
static void draw_ruler(ImDrawList *draw, const std::optional<BeatGrid> &grid, const TimeAxis &axis,
                       float top)
{
	ImU32 tick = IM_COL32(160, 160, 160, 255), text = IM_COL32(220, 220, 220, 255);
	float px_per_ms = axis.width / (float)(axis.to_ms - axis.from_ms);
	double unit_ms = grid ? grid->beat_ms() : 1000.0; // grid-less: seconds
	int per_label = grid ? grid->beats_per_bar : 1;
	double origin = grid ? grid->first_beat_ms : 0;
	float label_w = ImGui::CalcTextSize("0000").x + 8;
	long every = 1;
	// Doubles until a label fits its room: with bars 8 pixels apart and labels 36 wide, every goes
	// 1, 2, 4, 8, as 4 bars give only 32 pixels.
	while(every * per_label * unit_ms * px_per_ms < label_w) {
		every *= 2;
	}
	// Beats closer than 5 pixels would merge into a solid band, so then only the labelled lines
	// are drawn.
	bool ticks = unit_ms * px_per_ms >= 5;
	long first = (long)std::floor((axis.from_ms - origin) / unit_ms);
	long last = (long)std::ceil((axis.to_ms - origin) / unit_ms);
	// Starts at 0 at the earliest: nothing is drawn before the first beat, and the remainder below
	// never sees a negative number.
	for(long u = std::max(first, 0L); u <= last; u++) {
		bool labelled = u % (per_label * every) == 0;
		if(!ticks && !labelled) {
			// Stops one short because the loop adds one. With 4 beats to a bar and a label every 2
			// bars, u = 9 becomes 15 and the loop goes on at 16, so a long view costs its labels
			// and not its beats.
			u = (u / (per_label * every) + 1) * per_label * every - 1; // on to the next label
			continue;
		}
		float x = axis.x(origin + u * unit_ms);
		draw->AddLine(ImVec2(x, top + (labelled ? 0 : ruler_height - 5)),
		              ImVec2(x, top + ruler_height), tick);
		if(labelled) {
			char label[24];
			// Bars count from 1, seconds from 0: beat 8 at 4 to the bar is labelled 3.
			snprintf(label, sizeof label, "%ld", u / per_label + (grid ? 1 : 0));
			draw->AddText(ImVec2(x + 3, top + 1), text, label);
		}
	}
}

// One event in its lane's row, its label in the room up to next_x.
static void draw_event(ImDrawList *draw, const ScriptEvent &ev, bool selected, const TimeAxis &axis,
                       float y0, float next_x)
{
	float y1 = y0 + lane_height - 2;
	// At least one pixel wide, so a short ramp does not vanish when zoomed out.
	float x0 = axis.x(ev.t0), x1 = std::max(axis.x(ev.t1), x0 + 1);
	ImU32 fill = selected ? IM_COL32(250, 200, 70, 255) : IM_COL32(80, 130, 210, 230);
	if(ev.steps()) {
		draw->AddRectFilled(ImVec2(x0 - 1, y0), ImVec2(x0 + 2, y1), fill);
	} else {
		// The mask touches only the top byte, the alpha, and leaves the colour: 255 becomes 144
		// and 230 becomes 128. The body is thus fainter than the line drawn across it.
		draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), fill & 0x90ffffff);
		draw->AddLine(ImVec2(x0, y1), ImVec2(x1, y0), fill); // the ramp rising
	}
	if(selected) draw->AddRect(ImVec2(x0 - 2, y0 - 1), ImVec2(x1 + 2, y1 + 1), 0xffffffff);
	// a ramp begun before the view has its label at the view's edge
	float label_x = std::max(x0, axis.x0);
	auto measure = [](const std::string &s) { return ImGui::CalcTextSize(s.c_str()).x; };
	// The 6 pixels are the 4 of the label's inset and 2 of gap before the next event. Where
	// crowding makes the width negative, fit_label returns an empty text and no label is drawn.
	std::string label = fit_label(ev.name, next_x - label_x - 6, measure);
	if(!label.empty()) {
		draw->AddText(ImVec2(label_x + 4, y0 + 1), IM_COL32(255, 255, 255, 255), label.c_str());
	}
}

static void draw_lanes(ImDrawList *draw, StudioUiView &view, const TimeAxis &axis, float top,
                       float bottom)
{
	const ScriptEditor &ed = *view.editor;
	const ScriptDoc &doc = ed.doc();
	const TimelineLayout &layout = *view.layout;
	const auto &lanes = layout.lanes();
	int shown = std::min((int)lanes.size(), (int)((bottom - top) / lane_height));
	// The last row is given up only when lanes are left over. With room for 6 rows and 9 lanes, 5
	// are drawn and the sixth row says 4 more; 6 lanes fill all 6 rows.
	if(shown < (int)lanes.size()) shown = std::max(0, shown - 1); // a row to say how many
	float right = axis.x0 + axis.width;
	// the room of the i-th event of a lane: up to the next one's start
	auto next_x = [&](const std::vector<int> &ids, size_t i) {
		return i + 1 < ids.size() ? std::min(axis.x(doc.event(ids[i + 1]).t0), right) : right;
	};
	for(int lane = 0; lane < shown; lane++) {
		const std::vector<int> &ids = lanes[lane];
		float y0 = top + lane * lane_height;
		double ms_per_pixel = (axis.to_ms - axis.from_ms) / axis.width;
		// drawn leaves out events that start in an already used pixel, but next_x measures to the
		// next event of the lane whether drawn or not. In a crowd the room shrinks to almost
		// nothing and the labels disappear instead of overlapping.
		for(size_t i : layout.drawn(doc, lane, axis.from_ms, axis.to_ms, ms_per_pixel)) {
			draw_event(draw, doc.event(ids[i]), false, axis, y0, next_x(ids, i));
		}
	}
	// the selected event on top, even in a crowd
	int id = ed.selected();
	// lane_of gives -1 for an id the layout does not know, including the -1 of no selection. This
	// test must come before index_in_lane, which indexes without a check.
	if(layout.lane_of(id) >= 0 && layout.lane_of(id) < shown) {
		const std::vector<int> &ids = lanes[layout.lane_of(id)];
		size_t i = layout.index_in_lane(id);
		draw_event(draw, doc.event(id), true, axis, top + layout.lane_of(id) * lane_height,
		           next_x(ids, i));
	}
	if(shown < (int)lanes.size()) {
		char more[48];
		snprintf(more, sizeof more, "+%zu more lanes", lanes.size() - shown);
		draw->AddText(ImVec2(axis.x0 + 4, top + shown * lane_height), warn_colour, more);
	}
}

// The event a press at (x, y) in the lanes hits, and which part of it.
static int hit_event(StudioUiView &view, const TimeAxis &axis, float top, ImVec2 at,
                     ScriptEditor::Edge *edge)
{
	// The caller passes only points at or below top, so the truncating cast does not fold a point
	// above the lanes into lane 0.
	int lane = (int)((at.y - top) / lane_height);
	if(lane < 0 || lane >= (int)view.layout->lanes().size()) return -1;
	const ScriptDoc &doc = view.editor->doc();
	// Four pixels expressed in time, 80 ms when 20 s span 1000 pixels. It widens the search so
	// that thin steps and ramp ends can be hit from just beside them.
	double slop = axis.ms(at.x + 4) - axis.ms(at.x);
	auto [first, last] =
	    view.layout->visible(doc, lane, axis.ms(at.x) - slop, axis.ms(at.x) + slop);
	int best = -1;
	float best_d = 1e9f;
	for(size_t i = first; i < last; i++) {
		int id = view.layout->lanes()[lane][i];
		const ScriptEvent &ev = doc.event(id);
		float x0 = axis.x(ev.t0), x1 = axis.x(ev.t1);
		// The distance in pixels to the event, 0 anywhere inside it. The strict comparison below
		// keeps the earlier event on a tie, and edge is rewritten with each better one so the two
		// agree. For a ramp from 100 to 200, a press at 102 takes the start, at 197 the end and at
		// 150 the body; on a very narrow ramp the start is tested first.
		float d = at.x < x0 ? x0 - at.x : at.x > x1 ? at.x - x1 : 0;
		if(d < best_d) {
			best_d = d;
			best = id;
			*edge = ev.steps()                 ? ScriptEditor::BODY
			        : std::fabs(at.x - x0) < 4 ? ScriptEditor::START
			        : std::fabs(at.x - x1) < 4 ? ScriptEditor::END
			                                   : ScriptEditor::BODY;
		}
	}
	return best_d <= 4 ? best : -1;
}

// Draws first and handles the pointer afterwards with the same axis, so a press is matched against
// what this frame shows. What a drag or seek changes appears in this panel on the next frame.
static void timeline_panel(StudioUiView &view)
{
	ImGuiIO &io = ImGui::GetIO();
	Transport &tr = *view.transport;
	ScriptEditor &ed = *view.editor;
	ImGui::SetNextWindowPos(ImVec2(0, io.DisplaySize.y - panel_height));
	ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, panel_height));
	ImGui::SetNextWindowBgAlpha(0.75f);
	ImGui::Begin("timeline", nullptr,
	             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
	                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
	ImVec2 origin = ImGui::GetCursorScreenPos(), size = ImGui::GetContentRegionAvail();
	// Covers the whole panel with one item, which gives the hover test for the wheel and for
	// presses.
	ImGui::InvisibleButton("canvas", size);
	bool hovered = ImGui::IsItemHovered();
	ImDrawList *draw = ImGui::GetWindowDrawList();

	double duration_ms = tr.duration() * 1000, cursor_ms = tr.shown_position() * 1000;
	if(hovered && io.MouseWheel != 0) {
		// One notch up shortens the view by a fifth, 20 s to 16 s, and one down lengthens it to 25
		// s. The limits are half a second and the show's length.
		span_sec =
		    std::clamp(span_sec * std::pow(0.8, io.MouseWheel), 0.5, std::max(1.0, tr.duration()));
	}
	// span_sec may exceed a show that has since become shorter, so it is cut here without being
	// changed. At least 1 ms remains, even for an empty show, which keeps the axis from dividing
	// by zero.
	double span_ms = std::min(span_sec * 1000, std::max(duration_ms, 1.0));
	// the cursor a quarter in, the view kept inside the show
	double from = std::clamp(cursor_ms - span_ms / 4, 0.0, std::max(0.0, duration_ms - span_ms));
	// In a 60 s show with a 20 s view, a cursor at 30 s shows 25 to 45 s; at 2 s the view stops at
	// 0, and at 58 s it stops at 40 to 60 s.
	TimeAxis axis = {from, from + span_ms, origin.x, size.x};
	float wave_top = origin.y, ruler_top = wave_top + wave_height;
	float lanes_top = ruler_top + ruler_height + 3, bottom = origin.y + size.y;
	draw->PushClipRect(origin, ImVec2(origin.x + size.x, bottom), true);

	if(tr.looping()) {
		draw->AddRectFilled(ImVec2(axis.x(tr.loop_start() * 1000), origin.y),
		                    ImVec2(axis.x(tr.loop_end() * 1000), bottom),
		                    IM_COL32(50, 100, 230, 70));
	}
	draw_waveform(draw, *view.waveform, axis, wave_top);
	draw_ruler(draw, ed.beat_grid(), axis, ruler_top);
	draw_lanes(draw, view, axis, lanes_top, bottom);
	float cx = std::floor(axis.x(cursor_ms));
	draw->AddRectFilled(ImVec2(cx, origin.y), ImVec2(cx + 2, bottom), IM_COL32(255, 255, 255, 255));
	draw->PopClipRect();

	// a press on the waveform or ruler seeks; on an event selects it and starts a drag
	ImVec2 at = io.MousePos;
	if(hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
		ScriptEditor::Edge edge = ScriptEditor::BODY; // set with any event found
		// A press on an empty spot in the lanes does neither: it leaves the selection alone and
		// does not seek.
		int id = at.y >= lanes_top ? hit_event(view, axis, lanes_top, at, &edge) : -1;
		if(id != -1) {
			ed.select(id);
			ed.drag_begin(edge, axis.ms(at.x));
		} else if(at.y < lanes_top) {
			seeking = true;
		}
	}
	// Not tied to hovering, so a drag or seek carries on when the pointer leaves the panel.
	if(ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
		if(ed.dragging()) ed.drag_to(axis.ms(at.x), io.KeyShift);
		if(seeking) {
			tr.seek(std::clamp(axis.ms(at.x), 0.0, duration_ms) / 1000);
			// Reads the position back after the seek, so the editor gets the clamped value, in its
			// own milliseconds.
			ed.cursor_moved(tr.position() * 1000);
		}
	} else {
		// Reached on each frame with the button up, not just at the release.
		ed.drag_end();
		seeking = false;
	}
	ImGui::End();
}

// The value an event has at t, by the timeline's own functions.
static float value_at(const ScriptEvent &ev, double ms)
{
	// A zeroed stand-alone event with only its times filled in, enough for the two evaluations and
	// apart from the running timeline.
	struct dsys_event e = {};
	e.t0 = dsys_msec_to_dtime(ev.t0);
	e.t1 = dsys_msec_to_dtime(ev.t1);
	float t = (float)(ms / 1000);
	return ev.steps() ? dsys_eval_step(&e, t) : dsys_eval_lerp(&e, t);
}

static void time_text(const char *what, uint32_t ms, const std::optional<BeatGrid> &grid)
{
	if(grid) {
		ImGui::Text("%s %u ms  (%s)", what, ms, bar_beat_text(*grid, ms).c_str());
	} else {
		ImGui::Text("%s %u ms", what, ms);
	}
}

static void inspector_panel(StudioUiView &view)
{
	// The text field edits this buffer in place across frames. The other two remember which event,
	// and which version of the script, it was copied from.
	static char name[128];
	static int name_of = -1;
	static long name_version = -1;
	ImGuiIO &io = ImGui::GetIO();
	ScriptEditor &ed = *view.editor;
	double now_ms = view.transport->position() * 1000;
	ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 8, 8), ImGuiCond_Always, ImVec2(1, 0));
	ImGui::SetNextWindowSize(ImVec2(320, 0));
	ImGui::SetNextWindowBgAlpha(0.75f);
	ImGui::Begin("event", nullptr,
	             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
	                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
	int id = ed.selected();
	if(id == -1) {
		ImGui::TextDisabled("no event selected");
	} else {
		const ScriptEvent &ev = ed.doc().event(id);
		// Refilled only while no widget is in use, or a change to the script would overwrite a
		// name half typed. The version test catches a name changed elsewhere while the same event
		// stays selected.
		if(!ImGui::IsAnyItemActive() && (name_of != id || name_version != ed.version())) {
			snprintf(name, sizeof name, "%s", ev.name.c_str());
			name_of = id;
			name_version = ed.version();
		}
		ImGui::InputText("name", name, sizeof name);
		// Renames once, when the field is left after a change, not at each key.
		if(ImGui::IsItemDeactivatedAfterEdit()) ed.rename(name);
		time_text("start", ev.t0, ed.beat_grid());
		time_text("end  ", ev.t1, ed.beat_grid());
		ImGui::Text("%s, value now %.3f", ev.steps() ? "step" : "ramp", value_at(ev, now_ms));
		if(is_uniform_name(ev.name.c_str())) {
			ImGui::TextDisabled("uniform float %s", ev.name.c_str());
		} else {
			ImGui::TextColored(ImColor(warn_colour), "not an identifier: maps to no uniform");
		}
	}
	ImGui::Separator();
	// the running ramps, one lane at a time: only what covers the cursor is looked at
	int listed = 0;
	const auto &lanes = view.layout->lanes();
	for(int lane = 0; lane < (int)lanes.size() && listed < 8; lane++) {
		// An empty interval at the cursor yields the events with t0 <= now <= t1. A ramp ending at
		// 5000 ms and the next one in its lane starting there are both listed at 5000.
		auto [first, last] = view.layout->visible(ed.doc(), lane, now_ms, now_ms);
		for(size_t i = first; i < last && listed < 8; i++) {
			const ScriptEvent &ev = ed.doc().event(lanes[lane][i]);
			if(ev.steps()) continue;
			ImGui::Text("%-20s %.3f", ev.name.c_str(), value_at(ev, now_ms));
			listed++;
		}
	}
	if(!listed) ImGui::TextDisabled("no ramp running");
	// the step that fired last, among the latest starts only: a crowd of ramps is not searched
	const std::vector<int> &order = ed.in_time_order();
	// Finds the first event that starts after the cursor, so the walk steps back before it reads.
	// If the 64 latest starts are all ramps, no step is shown.
	auto it = std::upper_bound(order.begin(), order.end(), now_ms,
	                           [&](double t, int id) { return t < ed.doc().event(id).t0; });
	for(int looked = 0; it != order.begin() && looked < 64; looked++) {
		const ScriptEvent &ev = ed.doc().event(*--it);
		if(ev.steps()) {
			ImGui::Text("last step %s at %s", ev.name.c_str(),
			            show_time_text(ev.t0 / 1000.0).c_str());
			break;
		}
	}
	ImGui::End();
}

static void transport_panel(StudioUiView &view)
{
	const Transport &tr = *view.transport;
	const ScriptEditor &ed = *view.editor;
	ImGui::SetNextWindowPos(ImVec2(8, 8));
	ImGui::SetNextWindowBgAlpha(0.75f);
	ImGui::Begin("studio", nullptr,
	             ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
	                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
	double sec = tr.shown_position();
	const TransportState &state = tr.state();
	std::string loop = tr.looping() ? "  looping " + show_time_text(tr.loop_start()) + "-" +
	                                      show_time_text(tr.loop_end())
	                                : "";
	std::string speed = state.speed < 1 ? "  speed " + speed_text(state.speed) : "";
	ImGui::Text("%s  %s  %s%s%s%s", show_time_text(sec).c_str(),
	            frame_text((unsigned int)std::llround(sec * 1000.0)).c_str(),
	            tr.playing() ? "playing" : "paused", loop.c_str(), speed.c_str(),
	            state.empty_timeline ? "  empty script" : "");
	// Printed unformatted, so a percent sign in the text is not read as a format; the errors below
	// go through "%s" for the same reason.
	if(!state.message.empty()) ImGui::TextUnformatted(state.message.c_str());
	ImGui::Text("frame time %.1f ms   %s", view.frame_msec, view.tempo.c_str());
	if(ed.unsaved()) ImGui::TextColored(ImColor(warn_colour), "* unsaved edits (Ctrl+S saves)");
	if(ed.conflict()) {
		ImGui::TextColored(ImColor(warn_colour), "the script changed on disk: Ctrl+S twice "
		                                         "overwrites it, Ctrl+R takes it");
	}
	for(const std::string &note : view.notes) {
		ImGui::TextUnformatted(note.c_str());
	}
	// The window sizes itself to its contents, so long errors need a fixed width to wrap at.
	ImGui::PushTextWrapPos(900);
	for(const std::string &error : view.errors) {
		ImGui::TextColored(ImColor(error_colour), "%s", error.c_str());
	}
	ImGui::PopTextWrapPos();
	ImGui::End();
}

void draw(StudioUiView &view)
{
	ImGui_ImplOpenGL2_NewFrame();
	ImGui_ImplGLUT_NewFrame();
	// First, because it applies seeks and drags: the two panels after it already show the new
	// position and event times in this frame.
	timeline_panel(view);
	inspector_panel(view);
	transport_panel(view);
	ImGui::Render();
	// the GL 2 backend draws with fixed function and leaves programs alone: one left bound
	// would shade the whole UI
	GLint program = 0;
	// The caller's program is put back after the drawing. ImGui::Render only prepares the draw
	// lists, so the binding matters just for the call in between.
	glGetIntegerv(GL_CURRENT_PROGRAM, &program);
	glUseProgram(0);
	ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
	glUseProgram(program);
}

} // namespace studio_ui
