// The soundtrack as the transport's sound: its playing position as heard, which the
// stream takes from the OpenAL source, its seek and pause, its loop range and its pitch.
#ifndef STUDIO_MUSIC_H_
#define STUDIO_MUSIC_H_

#include "studio_transport.h"

class AudioStream;

class SoundtrackSound : public TransportSound {
  public:
	explicit SoundtrackSound(AudioStream *stream) : stream(stream) {}
	double heard() override;
	void seek(double sec) override;
	void pause() override;
	void resume() override;
	void loop_range(double in, double out) override;
	void no_loop() override;
	void speed(double factor) override;

  private:
	AudioStream *stream;
};

#endif
