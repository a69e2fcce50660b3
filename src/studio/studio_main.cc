// gourdfall-studio: the show made live. A transport locked to the music as heard, frame
// steps, the timeline's events to jump between, loop and edit on the beat grid in its UI,
// the show's files reloaded as they are saved, and the frame at any moment grabbed as the
// capture draws it.
// Exit status: 0 quit, 1 failed to start, 2 bad option.
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <malloc.h>
#include <unistd.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "capture_version.h"
#include "demo_frame.h"
#include "demo_input.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "ovstream.h"
#include "show_files.h"
#include "studio_grab.h"
#include "studio_edit_keys.h"
#include "studio_edit_session.h"
#include "studio_handoff.h"
#include "studio_music.h"
#include "studio_options.h"
#include "studio_reload.h"
#include "studio_script_file.h"
#include "studio_show_time.h"
#include "studio_tempo.h"
#include "studio_timeline.h"
#include "studio_transport.h"
#include "studio_ui.h"
#include "studio_watch.h"

static int fail(const std::string &why, int status)
{
	fprintf(stderr, "gourdfall-studio: %s\n", why.c_str());
	return status;
}

// Everything the callbacks share; GLUT gives them no closure.
struct Studio {
	SoundtrackSound sound{music};
	Transport transport{&sound, dsys_duration(demo), timeline_events(demo)};
	TimelineFollower timeline;
	FileWatch watch;
	ShowReloader reloader;
	EditSession editing;
	std::string capture = "scripts/capture.sh"; // the capture program `c` names
	bool script_changed = false;                // the first frame since has yet to be drawn
	int said = 0;                               // the transport's messages printed
	bool ui = true;
	bool settle = false; // one more frame owed, for what the UI lays out a frame late
	int width = 1280, height = 720;
	double frame_msec = 0;
	std::chrono::steady_clock::time_point last_frame = std::chrono::steady_clock::now();
};
static Studio *studio;

// Nothing is drawn while nothing changes: the show is redrawn on every event (twice, for
// the UI), and on and on only while it plays.
static void redraw()
{
	glutIdleFunc(studio->transport.playing() ? idle : nullptr);
	glutPostRedisplay();
	studio->settle = true;
}

// The transport's messages go to the terminal as they come; the overlay shows the last.
static void print_message()
{
	const TransportState &ui = studio->transport.state();
	if(ui.message_serial != studio->said) printf("%s\n", ui.message.c_str());
	studio->said = ui.message_serial;
}

static const int watch_msec = 50;

static void apply_saves(int)
{
	bool changed = false;
	for(const std::string &file : studio->watch.saved()) {
		if(file == show_script_file && !studio->editing.reload_wanted()) {
			changed = true; // a conflict to show
			continue;
		}
		ShowReloader::Result res = studio->reloader.reload(file);
		if(res == ShowReloader::SCRIPT) {
			studio->transport.timeline_changed(dsys_duration(demo), timeline_events(demo));
			studio->timeline.forget();
			studio->editing.reloaded();
			studio->script_changed = true;
		}
		changed |= res != ShowReloader::UNCHANGED;
	}
	if(changed) redraw();
	glutTimerFunc(watch_msec, apply_saves, 0);
}

static void measure_frame()
{
	auto now = std::chrono::steady_clock::now();
	double msec = std::chrono::duration<double, std::milli>(now - studio->last_frame).count();
	studio->last_frame = now;
	// smoothed, so the number can be read
	studio->frame_msec = studio->frame_msec ? 0.9 * studio->frame_msec + 0.1 * msec : msec;
}

static void studio_display()
{
	Transport &tr = studio->transport;
	EditSession &ed = studio->editing;
	ed.follow(tr, studio->timeline, glutGet(GLUT_ELAPSED_TIME) / 1000.0);
	tr.update();
	float sec = (float)tr.shown_position();
	studio->timeline.follow(demo, sec, tr.playing());
	draw_moment(sec);
	if(studio->ui) {
		StudioUiView view = {&tr,
		                     &ed.editor,
		                     &ed.layout,
		                     &ed.waveform,
		                     studio->frame_msec,
		                     ed.tempo,
		                     ed.notes(),
		                     studio->reloader.errors()};
		studio_ui::draw(view);
	}
	glutSwapBuffers();
	assert(glGetError() == GL_NO_ERROR);
	measure_frame();
	if(!tr.playing()) glutIdleFunc(nullptr); // it paused at the end
	// a panel new to the UI is measured on its first frame and shown from the second
	if(studio->settle && !tr.playing()) glutPostRedisplay();
	studio->settle = false;
	// once a frame has drawn the new script, what the old one took is free
	if(studio->script_changed && trim_heap()) {
		struct mallinfo2 heap = mallinfo2();
		printf("gave back free memory; heap %zu kB in use\n", (heap.uordblks + heap.hblkhd) / 1024);
	}
	studio->script_changed = false;
}

static void studio_reshape(int w, int h)
{
	studio->width = w;
	studio->height = h;
	studio_ui::reshape(w, h);
	set_projection(w, h);
}

static void grab()
{
	// the moment on the screen, which the key was pressed at, not the one heard since
	double sec = studio->transport.shown_position();
	unsigned int msec = (unsigned int)std::llround(sec * 1000.0);
	// the timeline at the capture's frame time, then back at the transport's
	studio->timeline.forget();
	studio->timeline.follow(demo, (float)msec / 1000.0f, false);
	std::string name = grab_file_name(msec), error;
	if(grab_frame(msec, name, &error)) {
		printf("grabbed %s (%s) to %s\n", show_time_text(msec / 1000.0).c_str(),
		       frame_text(msec).c_str(), name.c_str());
	} else {
		fail("grab failed: " + error, 0);
	}
	set_projection(studio->width, studio->height);
	studio->timeline.forget();
}

// Keys go to the UI's text field while it has them; then to the editor, then to the
// transport, whose jumps select the event they land on.
static EditKey edit_key_of(unsigned char key, int special)
{
	int mods = glutGetModifiers();
	return {key, special, (mods & GLUT_ACTIVE_CTRL) != 0, (mods & GLUT_ACTIVE_SHIFT) != 0,
	        (mods & GLUT_ACTIVE_ALT) != 0};
}

static bool editor_took(unsigned char key, int special)
{
	ScriptEditor &ed = studio->editing.editor;
	return edit_key(ed, edit_key_of(key, special), studio->transport.position() * 1000,
	                show_script_file);
}

static void cursor_moved(double before)
{
	double now = studio->transport.position();
	if(now != before) studio->editing.editor.cursor_moved(now * 1000);
}

// The digit of Ctrl+digit: X turns Ctrl with 2 to 8 into the control characters of old
// terminals (Ctrl+3 is Escape), 0 for other keys.
static int ctrl_digit(unsigned char key)
{
	switch(key) {
	case 0:
		return 2;
	case 27:
		return 3;
	case 28:
	case 29:
	case 30:
	case 31:
		return key - 24;
	case 127:
		return 8;
	default:
		return key >= '1' && key <= '9' ? key - '0' : 0;
	}
}

static void transport_key(unsigned char key, int x, int y)
{
	if(studio_ui::keyboard(key, true) && studio->ui) return;
	Transport &tr = studio->transport;
	double before = tr.position();
	// before the editor: Ctrl+3 arrives as Escape, Ctrl+8 as Delete
	int bookmark = glutGetModifiers() & GLUT_ACTIVE_CTRL ? ctrl_digit(key) : 0;
	if(bookmark) {
		tr.set_bookmark(bookmark);
		return;
	}
	if(editor_took(key, 0)) return;
	if(key >= '1' && key <= '9') {
		tr.go_to_bookmark(key - '0');
		cursor_moved(before);
		return;
	}
	switch(key) {
	case ' ':
		tr.toggle();
		break;
	case ',':
		tr.step(-1);
		break;
	case '.':
		tr.step(1);
		break;
	case '[':
		tr.previous_event();
		break;
	case ']':
		tr.next_event();
		break;
	case 'l':
		tr.toggle_loop();
		break;
	case 'i':
		tr.set_loop_in();
		break;
	case 'o':
		tr.set_loop_out();
		break;
	case '-':
		tr.slower();
		break;
	case '=':
	case '+':
		tr.faster();
		break;
	case '\t':
		studio->ui = !studio->ui;
		break;
	case 'p':
		grab();
		break;
	case 'c':
		printf("%s\n", capture_command(tr, studio->capture).c_str());
		break;
	case 27:
		// unsaved edits: only a second Escape quits
		if(!studio->editing.editor.may_quit(glutGet(GLUT_ELAPSED_TIME) / 1000.0)) break;
		keyb(key, x, y);
		break;
	default:
		keyb(key, x, y); // the show's own: Escape, full screen, wireframe
		break;
	}
	cursor_moved(before);
}

static void studio_keyb_up(unsigned char key, int, int)
{
	studio_ui::keyboard(key, false);
	redraw();
}

static void studio_keyb(unsigned char key, int x, int y)
{
	transport_key(key, x, y);
	print_message();
	redraw();
}

static void special_key(int key)
{
	if(studio_ui::special(key, true) && studio->ui) return;
	if(editor_took(0, key)) return;
	Transport &tr = studio->transport;
	double before = tr.position();
	double step = glutGetModifiers() & GLUT_ACTIVE_SHIFT ? 10.0 : 1.0;
	switch(key) {
	case GLUT_KEY_LEFT:
		tr.seek_by(-step);
		break;
	case GLUT_KEY_RIGHT:
		tr.seek_by(step);
		break;
	case GLUT_KEY_HOME:
		tr.seek(0);
		break;
	default:
		break;
	}
	cursor_moved(before);
}

static void studio_special(int key, int, int)
{
	special_key(key);
	print_message();
	redraw();
}

static void studio_special_up(int key, int, int)
{
	studio_ui::special(key, false);
	redraw();
}

// The mouse is the UI's over its panels, the show's camera's elsewhere. Every event is
// drawn: paused, nothing else redraws.
static void studio_mouse(int button, int state, int x, int y)
{
	if(!(studio_ui::mouse(button, state, x, y) && studio->ui && state == GLUT_DOWN)) {
		mouse(button, state, x, y);
	}
	redraw();
}

static void studio_motion(int x, int y)
{
	studio_ui::motion(x, y);
	motion(x, y);
	redraw();
}

static void studio_passive_motion(int x, int y)
{
	studio_ui::motion(x, y);
	redraw();
}

static void studio_wheel(int wheel, int direction, int x, int y)
{
	studio_ui::wheel(wheel, direction, x, y);
	redraw();
}

// --tempo: the beat grid's tempo, from the script's comment or the soundtrack.
static int print_tempo()
{
	std::string text, reason;
	if(!read_whole_file(show_script_file, &text, &reason)) {
		return fail(std::string("cannot read ") + show_script_file + data_folder_hint(), 1);
	}
	StudioTempo tempo;
	if(!studio_find_tempo(text, show_script_file, show_music_file, &tempo, &reason)) {
		return fail("no tempo: " + reason, 1);
	}
	printf("%s\n", tempo_text(tempo).c_str());
	return 0;
}

int main(int argc, char **argv)
{
	StudioOptions opt;
	std::string error;
	if(!parse_studio_options(argc, argv, &opt, &error)) {
		fprintf(stderr, "gourdfall-studio: %s\nTry 'gourdfall-studio --help'.\n", error.c_str());
		return 2;
	}
	if(opt.help) {
		fputs(studio_usage(), stdout);
		return 0;
	}
	if(opt.version) {
		fputs(version_text("gourdfall-studio").c_str(), stdout);
		return 0;
	}
	if(opt.tempo) return print_tempo();
	float duration;
	if(!read_show_length(&duration)) {
		return fail(
		    std::string("cannot read the timeline ") + show_script_file + data_folder_hint(), 1);
	}
	if(opt.at > duration) {
		char text[96];
		snprintf(text, sizeof text, "--at %g: the show ends at %g s", opt.at, duration);
		return fail(text, 2);
	}

	setvbuf(stdout, nullptr, _IOLBF, 0); // its lines tell what a key did: each as it happens
	keep_frame_memory();                 // as the show does
	int glut_argc = 1;
	glutInit(&glut_argc, argv);
	glutInitWindowSize(1280, 720);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("gourdfall-studio");
	fullscr = !opt.windowed;
	if(fullscr) glutFullScreen();

	if(!init_world() || !start_music()) {
		std::string why = music ? music->failure_reason() : "";
		if(!why.empty())
			fail(std::string("cannot open the soundtrack ") + show_music_file + ": " + why, 1);
		cleanup();
		return fail("the show could not start (see above)" + data_folder_hint(), 1);
	}
	studio = new Studio;
	if(!studio->editing.start(&error)) {
		cleanup();
		return fail(error, 1);
	}
	studio_ui::init();
	studio_ui::reshape(1280, 720);
	char exe[4096];
	ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
	if(len > 0) studio->capture = capture_program(std::string(exe, len));
	if(!studio->watch.watch(reloadable_files(), &error)) {
		fail(error + "; saved files will not be reloaded", 0);
	}
	studio->transport.seek(opt.at);
	if(!opt.paused) studio->transport.play();

	glutDisplayFunc(studio_display);
	redraw();
	glutTimerFunc(watch_msec, apply_saves, 0);
	glutReshapeFunc(studio_reshape);
	glutKeyboardFunc(studio_keyb);
	glutKeyboardUpFunc(studio_keyb_up);
	glutSpecialFunc(studio_special);
	glutSpecialUpFunc(studio_special_up);
	glutMouseFunc(studio_mouse);
	glutMotionFunc(studio_motion);
	glutPassiveMotionFunc(studio_passive_motion);
	glutMouseWheelFunc(studio_wheel);
	glutMainLoop();
	return 0;
}
