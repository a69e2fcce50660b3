// The soundtrack's waveform for the timeline: the lowest and highest sample of each 10 ms,
// both channels mixed, read once at start-up.
#ifndef STUDIO_WAVEFORM_H_
#define STUDIO_WAVEFORM_H_

#include <string>
#include <vector>

class Waveform {
  public:
	static constexpr double bucket_ms = 10;

	// False with the reason; the waveform is then empty.
	bool load(const std::string &ogg_path, std::string *error);

	bool empty() const { return low.empty(); }
	float peak() const { return loudest; } // the largest magnitude, 1 when silent
	// The range of the samples in [from_ms, to_ms), at least one bucket; 0 outside the sound.
	void span(double from_ms, double to_ms, float *lo, float *hi) const;

  private:
	std::vector<float> low, high;
	long bucket_frames = 0, filled = 0; // while reading: frames in the current bucket
	float loudest = 1;
	void add(float value);
};

#endif
