// An AudioStream that decodes an Ogg Vorbis file with libvorbisfile.
// Lock order: the stream's mutex, then vflock; nothing takes them the other way round.
// A chained file plays in the format of its first part; a later part in another format
// ends the stream there, with a message, and format_changed() tells the caller.
#ifndef AUDIO_OVSTREAM_H_
#define AUDIO_OVSTREAM_H_

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <string>

#include "stream.h"
#include "audio_api.h"

AUDIO_API_BEGIN

class OggVorbisStream : public AudioStream {
  protected:
	OggVorbis_File vf;
	bool vfopen;
	pthread_mutex_t vflock; // guards vf and vfopen, and the two below

	std::string fname;        // for the messages
	bool format_change;       // decoding stopped where a part in another format begins
	std::string open_failure; // why the last open failed; empty after one that worked

	bool seek_decoder(double seconds) override;
	bool decoder_failed() override;

  public:
	// Fills whole frames of 16-bit PCM, one full block except at the end of the stream.
	bool more_samples(AudioStreamBuffer *buf) override;

	OggVorbisStream();
	~OggVorbisStream() override; // stops playback, then closes the file

	// Mono or stereo at 8000 to 192000 Hz, from a regular file: anything else is refused,
	// without blocking on a FIFO or a device, and failure_reason() then says why.
	bool open(const char *fname) override;
	void close() override;
	// Why the last open failed, as text for a user ("not a regular file", "not Ogg
	// Vorbis", "3 channels not supported (1 or 2)", ...); empty when it worked.
	std::string failure_reason();

	void play(AUDIO_PLAYMODE mode) override;

	void rewind() override;

	// The file's format changed part-way: the stream ended there, before its end. A seek
	// or another open clears it.
	bool format_changed();
};

AUDIO_API_END

#endif
