// The soundtrack decoded offline through the show's own Ogg stream, block by block as
// the playback thread decodes it, and looping as the live show does: at the end of the
// file the stream rewinds and goes on from its first sample. Needs no audio device.
#ifndef CAPTURE_AUDIO_H_
#define CAPTURE_AUDIO_H_

#include <signal.h>

#include <string>

#include "ovstream.h"

class SoundtrackReader {
  public:
	bool open(const char *fname); // false: not there, not Ogg Vorbis, or no sound in it
	std::string failure_reason(); // why open failed, as text for a user
	int channels() const { return block.channels; }
	int rate() const { return block.sample_rate; }

	// Frames of one sample per channel; out holds frames * channels samples.
	bool read(short *out, long frames);
	// Whole loops of the soundtrack are passed over at once once its length is known; false
	// as soon as *stop is set, or when the stream gives no samples.
	bool skip(long frames, const volatile sig_atomic_t *stop);

  private:
	OggVorbisStream stream;
	AudioStreamBuffer block = {};
	int used = 0;         // frames of block already handed out
	long pass = 0;        // frames handed out since the stream last started from its beginning
	long loop_frames = 0; // the soundtrack's length, once one whole pass has been read

	bool next_block();
	long take(short *out, long frames); // from the current block; a null out skips
};

#endif
