// The studio's editor UI on Dear ImGui, drawn over the show's frame: the timeline panel
// along the bottom (waveform, ruler of bars and beats, lanes of events, cursor, loop), the
// inspector of the selected event with the live ramps, and the transport's numbers with
// the standing messages. Reads and edits the plain model; owns no show state of its own
// beyond the view (zoom).
#ifndef STUDIO_UI_H_
#define STUDIO_UI_H_

#include <string>
#include <vector>

class ScriptEditor;
class TimelineLayout;
class Transport;
class Waveform;

struct StudioUiView {
	Transport *transport;
	ScriptEditor *editor;
	const TimelineLayout *layout;
	const Waveform *waveform;
	double frame_msec;              // smoothed
	std::string tempo;              // where the grid came from, or why there is none
	std::vector<std::string> notes; // the latest messages, oldest first
	std::vector<std::string> errors;
};

namespace studio_ui {

const int panel_height = 200; // the timeline panel, in window pixels

// ImGui with its GLUT and OpenGL 2 backends on the current window.
void init();
void shutdown();

// The UI's part of GLUT's callbacks; each says whether the UI took the input.
bool keyboard(unsigned char key, bool down);
bool special(int key, bool down);
bool mouse(int button, int state, int x, int y);
void motion(int x, int y);
void wheel(int wheel, int dir, int x, int y);
void reshape(int w, int h);

// One frame of the UI over what is drawn; every GL state it changes is restored.
void draw(StudioUiView &view);

} // namespace studio_ui

#endif
