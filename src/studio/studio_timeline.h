// The show's timeline kept at the transport's position. Its source clock is show time
// itself: playing forward is a plain update, and any other move stops the timeline,
// seeks it and starts it again, so its ramps are exact at every position.
#ifndef STUDIO_TIMELINE_H_
#define STUDIO_TIMELINE_H_

#include <vector>

#include "studio_transport.h"

struct dsys_demo;

std::vector<EventSpan> timeline_events(dsys_demo *demo); // in timeline order

class TimelineFollower {
  public:
	// Brings the timeline to show time sec, running or stopped as the transport is.
	void follow(dsys_demo *demo, float sec, bool playing);
	void forget() { known = false; } // a new timeline: the next follow seeks it

  private:
	bool known = false;
	float last_sec = 0;
	bool was_playing = false;
};

#endif
