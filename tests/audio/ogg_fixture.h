// Small Ogg Vorbis files for the audio tests, encoded on the spot with libvorbisenc.
#ifndef OGG_FIXTURE_H_
#define OGG_FIXTURE_H_

#include <functional>
#include <string>

struct ToneFile {
	int channels;
	int rate;
	long frames;
	float frequency;
	float amplitude;
};

// The same sine in every channel, starting at phase 0.
bool write_ogg_tone(const std::string &path, const ToneFile &tone);

// Any signal, the same in every channel. Parts appended to one file make a chained file.
struct OggSignal {
	int channels;
	int rate;
	long frames;
	std::function<float(long)> sample; // of frame i
	int serial = 1;                    // each part of a chained file needs its own
	long stated_rate = 0;              // when non-zero, the rate the header states instead
	int stated_channels = 0;           // and the channels
};
bool write_ogg(const std::string &path, const OggSignal &signal, bool append = false);

// White noise in [-amplitude, amplitude], the same for the same frame in every file.
float noise_at(long frame, float amplitude);

#endif
