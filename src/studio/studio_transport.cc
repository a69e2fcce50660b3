// The transport's moves: each one sets the position and tells the sound.
#include "studio_transport.h"

#include <algorithm>

// Event starts closer than this to the position count as the position itself.
static const double same_time = 1e-3;

Transport::Transport(TransportSound *sound, double duration, std::vector<EventSpan> events)
    : sound(sound), length(duration), spans(std::move(events))
{
	sound->pause();
	sound->seek(0);
}

void Transport::set_timeline(double duration, std::vector<EventSpan> events)
{
	length = duration;
	spans = std::move(events);
	if(loop_on && loop_t1 > length) loop_on = false;
	if(pos > length) seek(length);
}

void Transport::update()
{
	if(!is_playing) return;
	double heard = sound->heard();
	// the soundtrack went back by itself: it wrapped at its end, which is the show's
	pos = heard < pos - 1.0 ? length : heard;
	if(loop_on && pos >= loop_t1) {
		seek(loop_t0);
	} else if(pos >= length) {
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
	sound->pause();
	// the picture shows what was heard last, and play resumes from exactly there
	hold(std::min(sound->heard(), length));
}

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

void Transport::catch_up()
{
	update();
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

void Transport::toggle_loop()
{
	if(loop_on) {
		loop_on = false;
		return;
	}
	catch_up();
	// the latest-starting event that spans the position
	const EventSpan *under = nullptr;
	for(const EventSpan &ev : spans) {
		if(ev.t0 <= pos && pos < ev.t1 && (!under || ev.t0 >= under->t0)) under = &ev;
	}
	if(under) {
		loop_t0 = under->t0;
		loop_t1 = under->t1;
	} else {
		loop_t0 = 0;
		loop_t1 = length;
		for(const EventSpan &ev : spans) {
			if(ev.t0 <= pos) loop_t0 = std::max(loop_t0, ev.t0);
			if(ev.t0 > pos) loop_t1 = std::min(loop_t1, ev.t0);
		}
	}
	loop_t1 = std::min(loop_t1, length);
	loop_on = loop_t1 > loop_t0;
}
