// Small Ogg Vorbis files for the audio tests, encoded on the spot with libvorbisenc.
#ifndef OGG_FIXTURE_H_
#define OGG_FIXTURE_H_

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

#endif
