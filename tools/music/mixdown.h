// Turns the composed buses into the finished stereo master.
#ifndef TOOLS_MUSIC_MIXDOWN_H_
#define TOOLS_MUSIC_MIXDOWN_H_

#include "score.h"

StereoBuffer mixdown(Buses &buses);

#endif
