// Building blocks of the soundtrack's voices: a stereo sample buffer, a seeded
// noise source, band-limited oscillators, filters and envelopes.
#ifndef TOOLS_MUSIC_SYNTH_H_
#define TOOLS_MUSIC_SYNTH_H_

#include <cstdint>
#include <vector>

constexpr double two_pi = 6.283185307179586;

// Two channels of float samples at the track's rate; writes past the end are dropped.
class StereoBuffer {
  public:
	std::vector<float> left, right;

	explicit StereoBuffer(long frames = 0);
	long size() const { return static_cast<long>(left.size()); }
	void add(long frame, float l, float r);
	// Mixes a mono sample at pan -1 (left) to 1 (right), constant power.
	void add_panned(long frame, float value, float pan);
	void mix(const StereoBuffer &src, float gain);
};

long seconds_to_frame(double sec);
double midi_to_hz(double note);

// Deterministic white noise (xorshift), so every run renders the same track.
class Noise {
  public:
	explicit Noise(uint32_t seed);
	float next(); // uniform in [-1, 1)
  private:
	uint32_t state;
};

// Sawtooth with polyBLEP edges: bright pads without audible aliasing.
class SawOsc {
  public:
	explicit SawOsc(double start_phase = 0.0) : phase(start_phase) {}
	float next(double hz);

  private:
	double phase;
};

// Topology-preserving state-variable filter; the cutoff may change every sample.
class SvFilter {
  public:
	float low = 0, band = 0, high = 0;

	void process(float in, double cutoff_hz, double q);

  private:
	double ic1 = 0, ic2 = 0;
};

// Linear attack, exponential-free decay to sustain, linear release after the note's length.
struct Adsr {
	double attack, decay, sustain, release;

	float at(double t, double length) const;
	double total(double length) const { return length + release; }
};

#endif
