// The editing model: edits as changes of one event each, kept for undo and redo.
#include "studio_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

// Bars and beats print counted from 1. With four beats to a bar, beat 5 lies in bar 1 with 1 beat
// left over and prints as 2:2, while beat 5.5 prints as 2:2.50.
std::string bar_beat_text(const BeatGrid &grid, double ms)
{
	double beat = grid.beat_at(ms);
	// The small allowance lifts a beat that arithmetic left just under a whole number: 3.9999999
	// counts as 4 and prints as 2:1, where a plain floor would give 1:5.
	double whole = std::floor(beat + 1e-6);
	// Floor, not truncation, keeps the beat within its bar for negative beats too: beat -1 gives
	// bar -1 with 3 beats over, printed as 0:4.
	long bar = (long)std::floor(whole / grid.beats_per_bar);
	double in_bar = beat - (double)bar * grid.beats_per_bar;
	char text[48];
	// Event times are whole milliseconds, so a beat's stored time can be up to half a millisecond
	// off; anything nearer than that prints as the beat itself.
	if(std::fabs(beat - std::round(beat)) * grid.beat_ms() < 0.5) {
		snprintf(text, sizeof text, "%ld:%ld", bar + 1, std::lround(in_bar) + 1);
	} else {
		snprintf(text, sizeof text, "%ld:%.2f", bar + 1, in_bar + 1);
	}
	return text;
}

bool ScriptEditor::load(const std::string &bytes, std::string *error)
{
	// A parse that fails returns here, before the history, selection and drag are touched.
	if(!document.parse(bytes, error)) return false;
	// Changes name events by id, and those ids belong to the document just replaced.
	history.clear();
	at = 0;
	saved_at = 0;
	conflicting = overwrite_armed = false;
	selection = -1;
	drag.active = false;
	changes++;
	reorder();
	return true;
}

std::string ScriptEditor::take_message()
{
	std::string text;
	text.swap(message);
	return text;
}

void ScriptEditor::reorder()
{
	order.clear();
	for(int id = 0; id < document.count(); id++) {
		if(document.present(id)) order.push_back(id);
	}
	// Being stable, the sort leaves events with equal starts in id order, so stepping through them
	// is repeatable.
	std::stable_sort(order.begin(), order.end(),
	                 [&](int a, int b) { return document.event(a).t0 < document.event(b).t0; });
	if(selection != -1 && !document.present(selection)) selection = -1;
}

// Selection

void ScriptEditor::cursor_moved(double ms)
{
	auto t = (uint32_t)std::max(0.0, std::round(ms));
	auto first_after = std::upper_bound(order.begin(), order.end(), t, [&](uint32_t v, int id) {
		return v < document.event(id).t0;
	});
	// Walks back from the last event starting at or before t to the first that has not ended, its
	// end included. With events 0-1000 and 500-600, time 700 skips the second and selects the
	// first. When none covers t, the selection stays.
	for(auto it = first_after; it != order.begin();) {
		--it;
		if(document.event(*it).t1 >= t) {
			selection = *it;
			return;
		}
	}
}

void ScriptEditor::select(int id)
{
	if(id >= 0 && id < document.count() && document.present(id)) selection = id;
}

void ScriptEditor::select_step(int dir)
{
	if(order.empty()) return;
	auto it = std::find(order.begin(), order.end(), selection);
	// Without a selection, stepping forward enters at the first event and stepping back at the
	// last.
	if(it == order.end()) {
		selection = dir > 0 ? order.front() : order.back();
		return;
	}
	long i = (it - order.begin()) + dir;
	if(i >= 0 && i < (long)order.size()) selection = order[i];
}

// Times on a grid of the period from origin: a time on it (to the millisecond it was
// rounded to) moves from grid point to grid point, so rounding never adds up.
double ScriptEditor::step_from(double ms, double period, double origin, int steps) const
{
	double k = (ms - origin) / period;
	// With a period of 333.33 from 0, time 333 gives k = 0.999, taken as 1, so one step lands on
	// 666.67; unrounded it would reach 666.33 and be stored a millisecond early. Times off the
	// grid keep their fraction.
	if(std::fabs(k - std::round(k)) * period <= 0.5) k = std::round(k);
	return origin + (k + steps) * period;
}

double ScriptEditor::snap(double ms, bool frames) const
{
	// Without a tempo there are no beats to snap to, so frames serve in both cases.
	if(frames || !grid) return std::round(ms / frame_ms) * frame_ms;
	return grid->beat_time(std::round(grid->beat_at(ms)));
}

// Edits

void ScriptEditor::apply(int id, const std::optional<ScriptEvent> &state)
{
	// An empty state stands for an absent event. Its id remains usable after removal, which lets
	// undo and redo bring the event back under the id the history holds.
	if(!state) {
		document.remove(id);
	} else if(document.present(id)) {
		document.set(id, *state);
	} else {
		document.restore(id, *state);
	}
	changes++;
	reorder();
}

void ScriptEditor::commit(int id, std::optional<ScriptEvent> before,
                          std::optional<ScriptEvent> after)
{
	// A new change discards whatever could still be redone. If the save was at 5 and undo went
	// back to 3, the saved state goes with it.
	history.resize(at);
	if(saved_at > (long)at) saved_at = -1; // that state can no longer be reached
	// The after state is copied, not moved, because it is applied below.
	history.push_back({id, std::move(before), after});
	at++;
	apply(id, after);
}

bool ScriptEditor::edit_selected(ScriptEvent ev)
{
	if(selection == -1) {
		message = "no event selected";
		return false;
	}
	if(ev.t1 < ev.t0) {
		message = "refused: the end would come before the start";
		return false;
	}
	// An edit that changes nothing succeeds without adding an undo step.
	if(ev != document.event(selection)) commit(selection, document.event(selection), ev);
	return true;
}

// The time as a script holds it; false when it falls outside the clock's range.
static bool whole_msec(double ms, uint32_t *out)
{
	double r = std::round(ms);
	// The upper bound is the largest 32-bit unsigned value; on refusal the output is left as it
	// was.
	if(r < 0 || r > 4294967295.0) return false;
	*out = (uint32_t)r;
	return true;
}

void ScriptEditor::move_beats(int beats)
{
	if(grid) {
		shift(grid->beat_ms(), grid->first_beat_ms, beats);
	} else {
		move_frames(beats); // without a tempo a beat is a frame
	}
}

void ScriptEditor::move_bars(int bars)
{
	move_beats(bars * (grid ? grid->beats_per_bar : 4));
}

void ScriptEditor::move_frames(int frames)
{
	shift(frame_ms, 0, frames);
}

void ScriptEditor::shift(double period, double origin, int steps)
{
	if(selection == -1) {
		message = "no event selected";
		return;
	}
	ScriptEvent ev = document.event(selection);
	uint32_t t0;
	if(!whole_msec(step_from(ev.t0, period, origin, steps), &t0) ||
	   (double)ev.t1 + t0 - ev.t0 > 4294967295.0) {
		message = "refused: the event would leave the timeline";
		return;
	}
	// The end must move first, while t0 still holds the old start: 1000-1500 moved to 1200 ends at
	// 1700.
	ev.t1 = ev.t1 - ev.t0 + t0;
	ev.t0 = t0;
	edit_selected(ev);
}

void ScriptEditor::lengthen_beats(int beats)
{
	if(selection == -1) {
		message = "no event selected";
		return;
	}
	ScriptEvent ev = document.event(selection);
	double period = grid ? grid->beat_ms() : frame_ms, origin = grid ? grid->first_beat_ms : 0;
	double end = step_from(ev.t1, period, origin, beats);
	// shortened past its start, a ramp becomes a step; a step cannot shorten
	if(end < ev.t0 && !ev.steps()) end = ev.t0;
	if(end < ev.t0) {
		message = "refused: the end would come before the start";
		return;
	}
	if(!whole_msec(end, &ev.t1)) {
		message = "refused: the event would leave the timeline";
		return;
	}
	edit_selected(ev);
}

void ScriptEditor::add_at(double cursor_ms)
{
	std::unordered_set<std::string> names;
	for(int id : order) {
		names.insert(document.event(id).name);
	}
	std::string name;
	for(long n = 1; names.count(name = "event" + std::to_string(n)); n++) {
	}
	ScriptEvent ev;
	whole_msec(std::max(0.0, snap(cursor_ms, false)), &ev.t0);
	ev.t1 = ev.t0;
	ev.name = name;
	int id = document.add(ev);
	// Adding serves to obtain the id the history entry needs; with an empty before state, undo
	// removes the event again.
	document.remove(id); // the commit puts it in
	commit(id, std::nullopt, ev);
	selection = id;
}

void ScriptEditor::rename(const std::string &name)
{
	if(selection == -1) return;
	if(!script_name_ok(name)) {
		message = "refused: a name is one word without '#'";
		return;
	}
	ScriptEvent ev = document.event(selection);
	ev.name = name;
	edit_selected(ev);
}

void ScriptEditor::remove_selected()
{
	if(selection == -1) {
		message = "no event selected";
		return;
	}
	int id = selection;
	auto it = std::find(order.begin(), order.end(), id);
	// The neighbour is picked before the commit, which rebuilds the order and invalidates the
	// iterator. The following event is preferred, then the preceding one, then none.
	int next = it + 1 != order.end() ? *(it + 1) : it != order.begin() ? *(it - 1) : -1;
	commit(id, document.event(id), std::nullopt);
	selection = next;
}

// Drags

void ScriptEditor::drag_begin(Edge edge, double pointer_ms)
{
	if(selection == -1) return;
	drag.active = true;
	drag.edge = edge;
	drag.pointer_ms = pointer_ms;
	drag.start = document.event(selection);
}

void ScriptEditor::drag_to(double pointer_ms, bool snap_frames)
{
	if(!drag.active) return;
	const ScriptEvent &from = drag.start;
	// Each move is worked out from the event as it was when the drag began, so snapping and
	// clamping do not build up over many moves.
	ScriptEvent ev = from;
	double delta = pointer_ms - drag.pointer_ms;
	if(drag.edge == BODY) {
		whole_msec(std::max(0.0, snap(from.t0 + delta, snap_frames)), &ev.t0);
		ev.t1 = from.t1 - from.t0 + ev.t0;
	} else if(drag.edge == START) {
		whole_msec(std::max(0.0, snap(from.t0 + delta, snap_frames)), &ev.t0);
		if(ev.t0 > ev.t1) {
			ev.t0 = ev.t1;
			message = "refused: the start would come after the end";
		}
	} else {
		whole_msec(std::max(0.0, snap(from.t1 + delta, snap_frames)), &ev.t1);
		if(ev.t1 < ev.t0) {
			ev.t1 = ev.t0;
			message = "refused: the end would come before the start";
		}
	}
	// Applied without a commit: moves during a drag leave the history alone.
	if(ev != document.event(selection)) apply(selection, ev);
}

void ScriptEditor::drag_end()
{
	if(!drag.active) return;
	drag.active = false;
	const ScriptEvent now = document.event(selection);
	if(now == drag.start) return;
	// The starting state goes back first, then the whole drag is committed as one change, undone
	// in a single step.
	apply(selection, drag.start);
	commit(selection, drag.start, now);
}

// Undo and redo

void ScriptEditor::undo()
{
	if(at == 0) {
		message = "nothing to undo";
		return;
	}
	const Change &change = history[--at];
	apply(change.id, change.before);
	// Undoing an addition leaves no event to select; reordering has already dropped a selection
	// that pointed at it.
	if(change.before) selection = change.id;
}

void ScriptEditor::redo()
{
	if(at == history.size()) {
		message = "nothing to redo";
		return;
	}
	const Change &change = history[at++];
	apply(change.id, change.after);
	if(change.after) selection = change.id;
}

// Saving

void ScriptEditor::note_conflict(const std::string &disk_bytes)
{
	conflicting = true;
	// A newer version on disk withdraws a confirmation given for an earlier one.
	overwrite_armed = false;
	disk_next = disk_bytes;
	message = "the script changed on disk while edits are unsaved: Ctrl+S twice keeps "
	          "these, Ctrl+R takes the disk's";
}

bool ScriptEditor::take_disk_version()
{
	if(!conflicting) return false;
	std::string error;
	// Loading clears the conflict only on success, so after a failure the edits and the choice
	// between versions both remain.
	if(!load(disk_next, &error)) {
		message = "the script on disk does not read: " + error;
		return false;
	}
	return true;
}

bool ScriptEditor::save(const std::string &path)
{
	if(conflicting && !overwrite_armed) {
		overwrite_armed = true;
		message = "the script changed on disk: Ctrl+S again overwrites it, Ctrl+R takes the "
		          "disk's";
		return false;
	}
	std::string bytes = document.render(), error;
	if(!replace_file(path, bytes, &error)) {
		message = "cannot save " + path + ": " + error;
		return false;
	}
	document.rebase();
	FileStamp stamp;
	// Cleared first, so that a failed stamp does not leave the one from an earlier save.
	own_save.reset();
	if(stamp_file(path, &stamp)) own_save = stamp;
	saved_at = (long)at;
	conflicting = overwrite_armed = false;
	message = "saved " + path;
	return true;
}

bool ScriptEditor::may_quit(double now_sec)
{
	// After a warning at 10 s, asking again at 12.5 s quits; asking at 14 s warns anew and
	// restarts the three seconds.
	if(!unsaved() || now_sec - escape_sec <= 3.0) return true;
	escape_sec = now_sec;
	message = "unsaved edits: Escape again within 3 s quits without saving them";
	return false;
}
