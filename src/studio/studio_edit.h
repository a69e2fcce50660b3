// The studio's editing model, without any window: the script's events, the selection, the
// edits the keys and drags make (on the beat grid, or on frames without one), their undo
// and redo, and saving back without ever losing an edit to the file on disk.
// Times are whole milliseconds of show time; frames are the studio's 60 a second.
#ifndef STUDIO_EDIT_H_
#define STUDIO_EDIT_H_

#include <optional>
#include <string>
#include <vector>

#include "studio_script_doc.h"
#include "studio_script_file.h"

struct BeatGrid {
	double bpm;
	double first_beat_ms;
	int beats_per_bar = 4;

	double beat_ms() const { return 60000.0 / bpm; }
	double beat_at(double ms) const { return (ms - first_beat_ms) / beat_ms(); } // beats
	double beat_time(double beat) const { return first_beat_ms + beat * beat_ms(); }
};

const double frame_ms = 1000.0 / 60.0;

// "bar:beat", both from 1, the beat with two decimals when off the grid.
std::string bar_beat_text(const BeatGrid &grid, double ms);

class ScriptEditor {
  public:
	enum Edge { BODY, START, END };

	// A new document from the file's bytes; false with the reason, keeping the last one.
	bool load(const std::string &bytes, std::string *error);
	void set_grid(std::optional<BeatGrid> g) { grid = g; }
	const std::optional<BeatGrid> &beat_grid() const { return grid; }

	const ScriptDoc &doc() const { return document; }
	// The present events' ids by start time (file order among equal starts).
	const std::vector<int> &in_time_order() const { return order; }
	int selected() const { return selection; } // -1 for none
	// Counts every change of the events, so the show knows to follow.
	long version() const { return changes; }
	// What the last refused edit, save or warning has to say; cleared by take_message.
	std::string take_message();

	// Selection
	void cursor_moved(double ms); // selects the latest-starting event under the cursor
	void select(int id);
	void select_step(int dir); // -1 the previous event in time, +1 the next

	// Edits of the selected event; each is one step of undo
	void move_beats(int beats); // by a beat (frames without a grid)
	void move_bars(int bars);
	void move_frames(int frames);
	void lengthen_beats(int beats); // its end; a step event becomes a ramp and back
	void add_at(double cursor_ms);  // a step event on the nearest beat, named eventN
	void rename(const std::string &name);
	void remove_selected();

	// A drag of the selected event: from the pointer's time at the press to where it is
	// now, snapped to beats or (snap_frames) to frames. One step of undo when it ends.
	void drag_begin(Edge edge, double pointer_ms);
	void drag_to(double pointer_ms, bool snap_frames);
	void drag_end();
	bool dragging() const { return drag.active; }

	void undo();
	void redo();

	// Saving, and the file on disk changing under it
	bool unsaved() const { return (long)at != saved_at; }
	// The file as the studio's last save left it: any other is another program's.
	bool is_own(const FileStamp &stamp) const { return own_save && *own_save == stamp; }
	// Another program changed the file while edits are unsaved: a conflict until a save
	// overwrites it or take_disk_version takes it. (With nothing unsaved, load it instead.)
	void note_conflict(const std::string &disk_bytes);
	bool conflict() const { return conflicting; }
	bool take_disk_version(); // false with a message if the disk's script does not read
	// Writes the script to path; with a conflict the first call only warns. False with the
	// reason as the message, the edits kept unsaved.
	bool save(const std::string &path);

	// Escape: true when the studio may quit now; with unsaved edits only on a second press
	// within a few seconds (now_sec is any steady clock).
	bool may_quit(double now_sec);

  private:
	struct Change {
		int id;
		std::optional<ScriptEvent> before, after; // absent: not in the script
	};
	ScriptDoc document;
	std::optional<BeatGrid> grid;
	std::vector<int> order;
	int selection = -1;
	long changes = 0;
	std::string message;

	std::vector<Change> history;
	size_t at = 0;     // changes in history applied
	long saved_at = 0; // history position that matches the file; -1 for none
	std::optional<FileStamp> own_save;
	std::string disk_next; // with a conflict: the disk's newer bytes
	bool conflicting = false;
	bool overwrite_armed = false;
	double escape_sec = -1e9;

	struct Drag {
		bool active = false;
		Edge edge = BODY;
		double pointer_ms = 0;
		ScriptEvent start;
	} drag;

	void apply(int id, const std::optional<ScriptEvent> &state);
	void commit(int id, std::optional<ScriptEvent> before, std::optional<ScriptEvent> after);
	bool edit_selected(ScriptEvent ev);                  // checks, then commits
	void shift(double period, double origin, int steps); // the selected event, on that grid
	void reorder();
	double step_from(double ms, double period, double origin, int steps) const;
	double snap(double ms, bool frames) const;
};

#endif
