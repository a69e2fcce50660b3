// Mix effects of the soundtrack: room reverb, tempo delay, kick ducking and the
// master limiter that keeps the peaks under a ceiling without audible clipping.
#ifndef TOOLS_MUSIC_EFFECTS_H_
#define TOOLS_MUSIC_EFFECTS_H_

#include "synth.h"

#include <vector>

// Freeverb-style room: returns only the wet signal.
StereoBuffer reverb(const StereoBuffer &send, float room, float damping);

// Ping-pong echo: returns only the echoes.
StereoBuffer ping_pong_delay(const StereoBuffer &src, double delay_sec, float feedback);

// Gain curve that dips by depth after each kick and recovers within about 0.2 s.
std::vector<float> duck_curve(long frames, const std::vector<double> &kick_times, float depth);
void apply_gain_curve(StereoBuffer &buf, const std::vector<float> &gain);

// Removes DC and sub-sonic rumble below about 20 Hz.
void remove_dc(StereoBuffer &buf);

// Scales the mix so its peak is drive_db above the ceiling, then limits it
// with a look-ahead gain curve to ceiling_db (dBFS).
void master(StereoBuffer &buf, double drive_db, double ceiling_db);

#endif
