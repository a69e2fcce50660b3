// Hands frames from the GL thread to a sink on a thread of its own, so that encoding and
// writing overlap rendering. A few frame buffers circulate between the two threads. The
// sound goes out with the frames: before frame k, the samples up to the end of frame k,
// plus the lead the sink asks for, but never past the last frame.
#ifndef CAPTURE_WRITER_H_
#define CAPTURE_WRITER_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_audio.h"
#include "capture_sink.h"
#include "capture_timing.h"

class FrameWriter {
  public:
	// audio must already stand at the stretch's first sample
	FrameWriter(FrameSink *sink, SoundtrackReader *audio, const CaptureStretch &stretch,
	            size_t frame_bytes, int buffers);
	~FrameWriter(); // finishes if finish was not called

	unsigned char *acquire();           // a free frame buffer; null once the output has failed
	void submit(unsigned char *pixels); // frames leave in the order they are submitted
	bool finish();                      // writes what is queued, then completes the sink

	// Frames the sound may already run into, beyond those submitted: a capture that stops
	// early submits them too, so that frames and sound end together.
	long lead_frames() const { return lead; }
	void set_end(long frames); // the capture ends after this many frames

	long frames_written();
	std::string error(); // why the output failed

  private:
	FrameSink *sink;
	SoundtrackReader *audio;
	CaptureStretch stretch;
	long lead;          // in frames
	long audio_end = 0; // frames whose sound has gone out

	std::mutex lock;
	std::condition_variable changed;
	std::vector<std::vector<unsigned char>> buffers;
	std::vector<unsigned char *> free_buffers;
	std::deque<unsigned char *> queue;
	bool closing = false, failed = false, finished = false;
	long written = 0, end;
	std::string failure;
	std::thread thread;

	void run();
	bool send_audio(long frames); // the sound up to the end of that many frames
	void fail(const std::string &why);
};

#endif
