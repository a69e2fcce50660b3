// An AudioStream that decodes an Ogg Vorbis file with libvorbisfile.
// Lock order: the stream's mutex, then vflock; nothing takes them the other way round.
#ifndef AUDIO_OVSTREAM_H_
#define AUDIO_OVSTREAM_H_

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include "stream.h"

class OggVorbisStream : public AudioStream {
  protected:
	OggVorbis_File vf;
	bool vfopen;
	pthread_mutex_t vflock; // guards vf and vfopen

  public:
	// Fills whole frames of 16-bit PCM, one full block except at the end of the stream.
	bool more_samples(AudioStreamBuffer *buf) override;

	OggVorbisStream();
	~OggVorbisStream() override; // stops playback, then closes the file

	bool open(const char *fname) override; // mono or stereo at any rate
	void close() override;

	void play(AUDIO_PLAYMODE mode) override;

	void rewind() override;
};

#endif
