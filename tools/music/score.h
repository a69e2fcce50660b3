// The composition: an A-minor piece at 96 BPM over i-VI-III-VII (Am F C G),
// written into one bus per instrument group.
#ifndef TOOLS_MUSIC_SCORE_H_
#define TOOLS_MUSIC_SCORE_H_

#include "synth.h"

#include <vector>

struct Buses {
	StereoBuffer pad, bass, lead, arp, drums, fx;
	std::vector<double> kick_times; // for ducking the pad and the arpeggio

	explicit Buses(long frames)
	    : pad(frames), bass(frames), lead(frames), arp(frames), drums(frames), fx(frames)
	{
	}
};

void compose(Buses &buses);

#endif
