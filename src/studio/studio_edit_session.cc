// The editor wired to the show, the watch and the window title.
#include "studio_edit_session.h"

#include <cstdio>

#include <GL/freeglut.h>

#include "demo_state.h"
#include "dsys.h"
#include "show_files.h"
#include "studio_edit_show.h"
#include "studio_script_file.h"
#include "studio_tempo.h"
#include "studio_timeline.h"
#include "studio_transport.h"

// Keeps the running show in step with the script editor by comparing version numbers. Once a
// frame, follow collects the editor's message, then rebuilds the timeline and the layout if the
// editor's version has moved past the one each was made from. A save on disk goes through
// reload_wanted first, which leaves the bytes it read in pending; reloaded then loads those same
// bytes into the editor, so the two are called in that order.
static const double note_sec = 6; // how long a message stays in the UI

bool EditSession::start(std::string *error)
{
	std::string bytes, why;
	if(!read_whole_file(show_script_file, &bytes, &why)) {
		*error = std::string("cannot read ") + show_script_file + ": " + why;
		return false;
	}
	if(!editor.load(bytes, &why)) {
		*error = std::string(show_script_file) + ": " + why;
		return false;
	}
	shown = editor.version(); // the show loaded the same file
	StudioTempo found;
	if(studio_find_tempo(bytes, show_script_file, show_music_file, &found, &why)) {
		editor.set_grid(BeatGrid{found.bpm, found.first_beat_ms, studio_beats_per_bar});
		tempo = tempo_text(found);
	} else {
		tempo = "no beat grid: " + why;
		fprintf(stderr, "gourdfall-studio: %s\n", tempo.c_str());
	}
	if(!waveform.load(show_music_file, &why)) {
		fprintf(stderr, "gourdfall-studio: no waveform: %s\n", why.c_str());
	}
	return true;
}

bool EditSession::reload_wanted()
{
	FileStamp stamp;
	if(stamp_file(show_script_file, &stamp) && editor.is_own(stamp)) return false;
	std::string why;
	if(!read_whole_file(show_script_file, &pending, &why)) return true; // the reload says why
	// With nothing unsaved the disk's script can simply replace the editor's; otherwise the editor
	// gets the bytes as a conflict and the show keeps its timeline.
	if(!editor.unsaved()) return true;
	editor.note_conflict(pending);
	return false;
}

void EditSession::reloaded()
{
	std::string why;
	if(!editor.load(pending, &why)) return;
	shown = editor.version();
}

void EditSession::note(const std::string &text, double now_sec)
{
	printf("%s\n", text.c_str());
	recent.push_back({text, now_sec});
	if(recent.size() > 4) recent.pop_front();
}

std::vector<std::string> EditSession::notes() const
{
	std::vector<std::string> texts;
	for(const Note &n : recent) {
		texts.push_back(n.text);
	}
	return texts;
}

void EditSession::follow(Transport &transport, TimelineFollower &follower, double now_sec)
{
	std::string message = editor.take_message();
	if(!message.empty()) note(message, now_sec);
	while(!recent.empty() && now_sec - recent.front().sec > note_sec) {
		recent.pop_front();
	}
	if(editor.version() != shown) {
		dsys_demo *fresh = timeline_of(editor.doc());
		if(fresh) {
			install_timeline(fresh);
			transport.timeline_changed(dsys_duration(demo), timeline_events(demo));
			follower.forget();
		}
		// Set even when no timeline could be made, so a version that fails is tried once and not
		// again on every frame.
		shown = editor.version();
	}
	// Tracked apart from shown: start and reloaded move shown forward because the show already has
	// that script, but the layout must still be built from it.
	if(editor.version() != laid_out) {
		layout.build(editor.doc(), editor.in_time_order());
		laid_out = editor.version();
	}
	if(editor.unsaved() != title_unsaved) {
		title_unsaved = editor.unsaved();
		glutSetWindowTitle(title_unsaved ? "gourdfall-studio (unsaved)" : "gourdfall-studio");
	}
}
