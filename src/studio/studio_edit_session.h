// The editor in the running studio: the script read once at start with its tempo and the
// soundtrack's waveform, the show brought to every edit, saves by other programs told from
// the studio's own, and the messages that edits leave, printed and kept for the UI.
#ifndef STUDIO_EDIT_SESSION_H_
#define STUDIO_EDIT_SESSION_H_

#include <deque>
#include <string>
#include <vector>

#include "studio_edit.h"
#include "studio_timeline_layout.h"
#include "studio_waveform.h"

class TimelineFollower;
class Transport;

class EditSession {
  public:
	// Reads the script (false with the reason), then the tempo and the waveform; without
	// either the editor works on, grid-less or without the waveform, and says why.
	bool start(std::string *error);

	// The watch saw the script written: true when it is another program's save that the
	// show should reload; with unsaved edits it is a conflict instead.
	bool reload_wanted();
	// The reload took the disk's script: the editor takes it too.
	void reloaded();

	// Once a frame: an edit since the last one is put in the show, position, pause and loop
	// kept; the messages are collected.
	void follow(Transport &transport, TimelineFollower &follower, double now_sec);

	ScriptEditor editor;
	TimelineLayout layout;
	Waveform waveform;
	std::string tempo; // the grid's origin, or why there is none
	std::vector<std::string> notes() const;

  private:
	long shown = -1, laid_out = -1; // editor versions
	std::string pending;            // the disk's bytes as the reload read them
	struct Note {
		std::string text;
		double sec;
	};
	std::deque<Note> recent;
	bool title_unsaved = false;
	void note(const std::string &text, double now_sec);
};

#endif
