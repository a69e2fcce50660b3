// The soundtrack's instruments: each renders one note or hit into a stereo bus.
// Times are in seconds from the start of the track, levels are linear gains.
#ifndef TOOLS_MUSIC_INSTRUMENTS_H_
#define TOOLS_MUSIC_INSTRUMENTS_H_

#include "synth.h"

#include <vector>

// Detuned-saw chord with a slow swell; brightness 0..1 opens its low-pass.
void play_pad(StereoBuffer &bus, double start, double length, const std::vector<int> &notes,
              float level, float brightness_from, float brightness_to, double release = 1.6);

// Sub sine under a filtered saw, plucked.
void play_bass(StereoBuffer &bus, double start, double length, int note, float level);

// Sine-and-triangle lead with delayed vibrato.
void play_lead(StereoBuffer &bus, double start, double length, int note, float level, float pan);

// Plucked string (Karplus-Strong) for the arpeggios.
void play_pluck(StereoBuffer &bus, double start, int note, float level, float pan, uint32_t seed);

void play_kick(StereoBuffer &bus, double start, float level);
void play_snare(StereoBuffer &bus, double start, float level, uint32_t seed);
void play_hat(StereoBuffer &bus, double start, float level, bool open, uint32_t seed);
void play_crash(StereoBuffer &bus, double start, float level, uint32_t seed);
// Low boom that marks the arrival of a peak.
void play_impact(StereoBuffer &bus, double start, float level);
// Filtered noise sweep that ends exactly at start + length.
void play_riser(StereoBuffer &bus, double start, double length, float level, uint32_t seed);

#endif
