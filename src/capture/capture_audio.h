// The soundtrack decoded offline through the show's own Ogg stream, block by block as
// the playback thread decodes it, and looping as the live show does: at the end of the
// file the stream rewinds and goes on from its first sample. Needs no audio device.
#ifndef CAPTURE_AUDIO_H_
#define CAPTURE_AUDIO_H_

#include "ovstream.h"

class SoundtrackReader {
  public:
	bool open(const char *fname); // false: not there, not Ogg Vorbis, or no sound in it
	int channels() const { return block.channels; }
	int rate() const { return block.sample_rate; }

	// Frames of one sample per channel; out holds frames * channels samples.
	bool read(short *out, long frames);
	bool skip(long frames) { return read(nullptr, frames); }

  private:
	OggVorbisStream stream;
	AudioStreamBuffer block = {};
	int used = 0; // frames of block already handed out

	bool next_block();
	long take(short *out, long frames); // from the current block; a null out skips
};

#endif
