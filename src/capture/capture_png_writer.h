// PNG output for those who encode themselves: DIR/frame_000000.png and on, written
// through picta, with the sound of the same frames in DIR/audio.wav (16-bit PCM).
// PNG compression is the slow part, so a few threads encode frames side by side.
#ifndef CAPTURE_PNG_WRITER_H_
#define CAPTURE_PNG_WRITER_H_

#include <sndfile.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_files.h"
#include "capture_sink.h"

class PngFrameWriter : public FrameSink {
  public:
	~PngFrameWriter() override;

	// Opens the folder (see FrameFolder; `replace` as there) and the WAV: false if either fails.
	// The frames are numbered from `first`; with no channels there is no WAV (a segment's).
	bool start(const std::string &dir, bool replace, int width, int height, int channels, int rate,
	           long first = 0);
	bool write_frame(const unsigned char *rgba) override;
	bool write_audio(const short *pcm, long frames) override;
	bool finish() override; // after every frame handed over is on disk
	bool wrote_a_frame() const { return frames > first_frame; }
	bool made_folder() const { return folder.made(); }
	// For a capture that failed before its first frame: removes what start made.
	void remove_output();

  private:
	struct Frame {
		std::string name;               // in the folder
		std::vector<unsigned char> rgb; // without the alpha the drawing leaves
	};

	FrameFolder folder;
	int width = 0, height = 0;
	long frames = 0, first_frame = 0;
	SNDFILE *wav = nullptr;

	std::vector<std::thread> encoders;
	std::mutex lock;
	std::condition_variable changed;
	std::deque<Frame> waiting; // at most one per encoder
	bool closing = false;
	std::string encode_error; // why the earliest frame that failed did, for the writer's thread
	std::string failed_frame;

	void encode_frames();
	bool save_png(const Frame &frame, std::string *error);
};

#endif
