// Driving the timeline from the transport through its own clock calls.
#include "studio_timeline.h"

#include "dsys.h"

std::vector<EventSpan> timeline_events(dsys_demo *demo)
{
	std::vector<EventSpan> spans;
	for(struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		spans.push_back({ev->name, ev->t0, ev->t1});
	}
	return spans;
}

void TimelineFollower::follow(dsys_demo *demo, float sec, bool playing)
{
	if(known && playing && was_playing && sec >= last_sec) {
		dsys_update(demo, sec);
	} else if(!known || sec != last_sec || playing != was_playing) {
		// the update only records the source time, as the timeline is stopped; the seek
		// then puts the timeline's start at source time 0, so timeline time is show time
		dsys_stop(demo);
		dsys_update(demo, sec);
		dsys_seek(demo, sec);
		// a timeline never started before is started by that update
		playing ? dsys_start(demo) : dsys_stop(demo);
	}
	known = true;
	last_sec = sec;
	was_playing = playing;
}
