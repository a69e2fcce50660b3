// The transport's moves: each one sets the position and tells the sound.
#include "studio_transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Event starts closer than this to the position count as the position itself.
static const double same_time = 1e-3;

static std::string seconds_text(double sec)
{
	char text[32];
	snprintf(text, sizeof text, "%.3f s", sec);
	return text;
}

std::string speed_text(double speed)
{
	return speed >= 1 ? "1" : speed >= 0.5 ? "1/2" : "1/4";
}

Transport::Transport(TransportSound *sound, double duration, std::vector<EventSpan> events)
    : sound(sound), length(duration), spans(std::move(events))
{
	// Negative means unset, so a bookmark at 0 seconds still counts as one.
	marks.fill(-1);
	ui.empty_timeline = spans.empty();
	sound->pause();
	sound->seek(0);
}

void Transport::timeline_changed(double duration, std::vector<EventSpan> events)
{
	// Read before the move below takes the events away.
	ui.empty_timeline = events.empty();
	if(!events.empty()) length = duration;
	spans = std::move(events);
	if(loop_event.empty()) return;
	int nth = 0;
	for(const EventSpan &ev : spans) {
		// The counter advances only on a matching name. With events a, b, a, looking for the
		// second a (nth 1) skips the first two and stops at the third. When nothing matches, the
		// loop stays as it was.
		if(ev.name != loop_event || nth++ != loop_event_nth) continue;
		// the loop follows its event; one that lost its length keeps the last good stretch
		if(ev.t1 > ev.t0 && (ev.t0 != loop_t0 || ev.t1 != loop_t1)) {
			loop_t0 = ev.t0;
			loop_t1 = ev.t1;
			if(loop_on) sound->loop_range(loop_t0, loop_t1);
		}
		return;
	}
}

double Transport::shown_position() const
{
	return std::clamp(pos, 0.0, length);
}

void Transport::update()
{
	if(!is_playing) return;
	// A step back of under a second is not taken for a wrap.
	double heard = sound->heard();
	// the soundtrack went back by itself: it wrapped at its end, which is the show's
	if(!loop_on && heard < pos - 1.0) heard = std::max(length, pos);
	// Compared with the old position, so it holds once per crossing: with a length of 60, going
	// from 59.99 to 60.01 pauses at exactly 60. A position already past a shortened timeline plays
	// on.
	bool crossed_end = pos < length && heard >= length;
	pos = heard;
	if(crossed_end) {
		sound->pause();
		hold(length);
	}
}

void Transport::play()
{
	if(is_playing) return;
	if(pos >= length) seek(0);
	is_playing = true;
	sound->resume();
}

void Transport::pause()
{
	if(!is_playing) return;
	// Paused before the position is read, so the sound cannot run on between the reading and the
	// seek in hold.
	sound->pause();
	// the picture shows what was heard last, and play resumes from exactly there
	hold(std::min(sound->heard(), std::max(length, pos)));
}

// Unlike seek this does not clamp, so a position left beyond a shortened timeline is kept.
void Transport::hold(double sec)
{
	is_playing = false;
	pos = sec;
	sound->seek(pos);
}

void Transport::toggle()
{
	is_playing ? pause() : play();
}

void Transport::seek(double sec)
{
	pos = std::clamp(sec, 0.0, length);
	sound->seek(pos);
}

void Transport::seek_by(double sec)
{
	catch_up();
	seek(pos + sec);
}

void Transport::step(int frames)
{
	if(!is_playing) seek(pos + frames * frame_sec);
}

void Transport::previous_event()
{
	catch_up();
	// Stays -1 when no event starts earlier, and then the position does not move. The same_time
	// margin lets repeated presses walk back: standing on a start at 5.0, the search passes over
	// it to the one before.
	double best = -1;
	for(const EventSpan &ev : spans) {
		if(ev.t0 < pos - same_time) best = std::max(best, ev.t0);
	}
	if(best >= 0) seek(best);
}

void Transport::next_event()
{
	catch_up();
	double best = length + 1;
	for(const EventSpan &ev : spans) {
		if(ev.t0 > pos + same_time) best = std::min(best, ev.t0);
	}
	if(best <= length) seek(best);
}

void Transport::say(const std::string &text)
{
	ui.message = text;
	ui.message_serial++;
}

bool Transport::loop(double t0, double t1)
{
	// Written as a negation so that a NaN is refused too. A refusal leaves the current loop
	// untouched.
	if(!(t1 - t0 >= 1e-3)) {
		say("a loop from " + seconds_text(t0) + " to " + seconds_text(t1) +
		    " has no length: refused");
		return false;
	}
	loop_on = true;
	loop_t0 = t0;
	loop_t1 = t1;
	sound->loop_range(t0, t1);
	return true;
}

void Transport::loop_off()
{
	loop_on = false;
	sound->no_loop();
}

void Transport::set_loop_in()
{
	catch_up();
	mark_in = pos;
	say("loop in at " + seconds_text(pos));
	// The marks may come in either order: in at 8 and out at 5 loops 5 to 8. Clearing loop_event
	// stops timeline_changed from moving a range set by hand.
	if(mark_out >= 0 && loop(std::min(mark_in, mark_out), std::max(mark_in, mark_out)))
		loop_event.clear();
}

void Transport::set_loop_out()
{
	catch_up();
	mark_out = pos;
	say("loop out at " + seconds_text(pos));
	if(mark_in >= 0 && loop(std::min(mark_in, mark_out), std::max(mark_in, mark_out)))
		loop_event.clear();
}

void Transport::toggle_loop()
{
	if(loop_on) {
		loop_off();
		return;
	}
	catch_up();
	// An unset mark is -1, so testing the smaller one covers both.
	double in = std::min(mark_in, mark_out), out = std::max(mark_in, mark_out);
	if(in >= 0 && in <= pos && pos < out) {
		if(loop(in, out)) loop_event.clear();
		return;
	}
	// the latest-starting event that spans the position
	const EventSpan *under = nullptr;
	int nth = 0;
	for(const EventSpan &ev : spans) {
		// On equal starts the later in the list wins. An event that steps never passes, as its t0
		// equals its t1.
		if(ev.t0 <= pos && pos < ev.t1 && (!under || ev.t0 >= under->t0)) under = &ev;
	}
	double t0 = 0, t1 = length;
	if(under) {
		t0 = under->t0;
		t1 = under->t1;
		// Counts the earlier events of the same name, the number timeline_changed later uses to
		// find this event again.
		for(const EventSpan &ev : spans) {
			if(&ev == under) break;
			nth += ev.name == under->name;
		}
	} else {
		// With starts at 10 and 25, position 18 loops 10 to 25; the show's own ends stand in where
		// there is no neighbour.
		for(const EventSpan &ev : spans) {
			if(ev.t0 <= pos) t0 = std::max(t0, ev.t0);
			if(ev.t0 > pos) t1 = std::min(t1, ev.t0);
		}
	}
	if(!loop(t0, std::min(t1, length))) return;
	loop_event = under ? under->name : "";
	loop_event_nth = nth;
}

void Transport::slower()
{
	ui.speed = std::max(0.25, ui.speed / 2);
	sound->speed(ui.speed);
	say("speed " + speed_text(ui.speed));
}

void Transport::faster()
{
	ui.speed = std::min(1.0, ui.speed * 2);
	sound->speed(ui.speed);
	say("speed " + speed_text(ui.speed));
}

void Transport::set_bookmark(int k)
{
	if(k < 1 || k > bookmarks) return;
	catch_up();
	marks[k - 1] = pos;
	say("bookmark " + std::to_string(k) + " at " + seconds_text(pos));
}

void Transport::go_to_bookmark(int k)
{
	if(k < 1 || k > bookmarks) return;
	if(marks[k - 1] < 0) {
		say("no bookmark " + std::to_string(k) + ": Ctrl+" + std::to_string(k) +
		    " sets it at the cursor");
		return;
	}
	seek(marks[k - 1]);
}
