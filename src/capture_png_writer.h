// PNG output for those who encode themselves: DIR/frame_000000.png and on, written
// through picta, with the sound of the same frames in DIR/audio.wav (16-bit PCM).
#ifndef CAPTURE_PNG_WRITER_H_
#define CAPTURE_PNG_WRITER_H_

#include <sndfile.h>

#include <string>
#include <vector>

#include "capture_sink.h"

class PngFrameWriter : public FrameSink {
  public:
	~PngFrameWriter() override;

	// Makes the folder if it is not there and opens the WAV: false if either fails.
	bool start(const std::string &dir, int width, int height, int channels, int rate);
	bool write_frame(const unsigned char *rgba) override;
	bool write_audio(const short *pcm, long frames) override;
	bool finish() override;

  private:
	std::string dir;
	int width = 0, height = 0;
	long frames = 0;
	SNDFILE *wav = nullptr;
	std::vector<unsigned char> rgb; // one frame without the alpha the drawing leaves

	bool save_png(const std::string &path);
};

#endif
