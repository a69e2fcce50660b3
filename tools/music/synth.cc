// Oscillators, filters and envelopes for the soundtrack generator.
#include "synth.h"

#include "arrangement.h"

#include <algorithm>
#include <cmath>

// Voices are built sample by sample: noise and saw give raw values, the filter shapes them, the
// envelope supplies a gain. Buffers only add, so overlapping notes sum in any order. Noise, saw
// and filter carry state between calls and need one call per consecutive sample; the envelope is a
// pure function of time.
StereoBuffer::StereoBuffer(long frames) : left(frames, 0.0f), right(frames, 0.0f) {}

void StereoBuffer::add(long frame, float l, float r)
{
	if(frame < 0 || frame >= size()) return;
	left[frame] += l;
	right[frame] += r;
}

void StereoBuffer::add_panned(long frame, float value, float pan)
{
	// Pan -1 to 1 becomes an angle from 0 to pi/2; at centre both gains are 0.707, so their
	// squares still sum to one.
	double angle = (pan + 1.0) * 0.25 * M_PI;
	add(frame, value * static_cast<float>(std::cos(angle)),
	    value * static_cast<float>(std::sin(angle)));
}

void StereoBuffer::mix(const StereoBuffer &src, float gain)
{
	long n = std::min(size(), src.size());
	for(long i = 0; i < n; i++) {
		left[i] += src.left[i] * gain;
		right[i] += src.right[i] * gain;
	}
}

long seconds_to_frame(double sec)
{
	return std::lround(sec * arrangement::sample_rate);
}

double midi_to_hz(double note)
{
	return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Xorshift can never leave a zero state, so a zero seed is replaced.
Noise::Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}

float Noise::next()
{
	state ^= state << 13;
	state ^= state >> 17;
	state ^= state << 5;
	return static_cast<float>(state / 2147483648.0 - 1.0);
}

// Correction within one sample of the wrap, for phase t and step dt. It is -1 just after and +1
// just before, so subtracting it brings both sides of the saw's jump to 0.
static double polyblep(double t, double dt)
{
	if(t < dt) {
		t /= dt;
		return t + t - t * t - 1.0;
	}
	if(t > 1.0 - dt) {
		t = (t - 1.0) / dt;
		return t * t + t + t + 1.0;
	}
	return 0.0;
}

float SawOsc::next(double hz)
{
	double dt = hz / arrangement::sample_rate;
	double v = 2.0 * phase - 1.0 - polyblep(phase, dt);
	phase += dt;
	if(phase >= 1.0) phase -= 1.0;
	return static_cast<float>(v);
}

void SvFilter::process(float in, double cutoff_hz, double q)
{
	// The tangent grows without bound towards half the sample rate, so the cutoff stops short of
	// it.
	double nyquist_guard = 0.45 * arrangement::sample_rate;
	double g = std::tan(M_PI * std::min(cutoff_hz, nyquist_guard) / arrangement::sample_rate);
	double k = 1.0 / q;
	double a1 = 1.0 / (1.0 + g * (g + k));
	double a2 = g * a1;
	double a3 = g * a2;
	double v3 = in - ic2;
	double v1 = a1 * ic1 + a2 * v3;
	double v2 = ic2 + a2 * ic1 + a3 * v3;
	ic1 = 2.0 * v1 - ic1;
	ic2 = 2.0 * v2 - ic2;
	low = static_cast<float>(v2);
	band = static_cast<float>(v1);
	high = static_cast<float>(in - k * v1 - v2);
}

float Adsr::at(double t, double length) const
{
	if(t < 0.0) return 0.0f;
	double level;
	if(t < attack) {
		level = t / attack;
	} else if(t < attack + decay) {
		level = 1.0 - (1.0 - sustain) * (t - attack) / decay;
	} else {
		level = sustain;
	}
	if(t > length) {
		// Release starts from the level reached at the note's end: with attack 0.1 and length 0.05
		// it falls from 0.5, not from sustain. The longer length passed here keeps the inner call
		// out of this branch.
		double held = at(length, length + 1.0);
		double fade = 1.0 - (t - length) / release;
		level = fade > 0.0 ? held * fade : 0.0;
	}
	return static_cast<float>(level);
}
