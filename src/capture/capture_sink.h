// Where captured frames go: the frames' pixels and the sound that plays during them.
#ifndef CAPTURE_SINK_H_
#define CAPTURE_SINK_H_

#include <string>

class FrameSink {
  public:
	virtual ~FrameSink() = default;

	// width * height RGBA pixels, top row first. False once the output has failed.
	virtual bool write_frame(const unsigned char *rgba) = 0;
	// interleaved 16-bit samples of the soundtrack's channels, continuing the last ones
	virtual bool write_audio(const short *pcm, long frames) = 0;
	virtual bool finish() = 0; // completes the output; false if it is not whole
	// All the sound there will be has been written; the frames may still be coming.
	virtual void sound_complete() {}

	// Samples of sound the sink needs ahead of each frame's pixels.
	virtual long audio_lead() const { return 0; }

	const std::string &error() const { return error_; } // why a write or finish failed

  protected:
	std::string error_;
};

#endif
