// Video output through the ffmpeg program: raw frames go down a pipe on its standard input
// and the sound down a second pipe on its file descriptor 3, each pipe fed by a thread of
// its own so that ffmpeg may read its two inputs in any order. Nothing touches the disk
// but the video, and the sound is cut to exactly the frames sent. A segment has no sound
// pipe, and a join no frame pipe.
#ifndef CAPTURE_ENCODER_H_
#define CAPTURE_ENCODER_H_

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "capture_encoding.h"
#include "capture_sink.h"

// For "-o -": keeps our standard output for ffmpeg's stream alone and points our own at
// standard error, so that nothing printed along the way lands in the video.
bool reserve_stdout_for_stream(std::string *error);

// Checks, before any work: ffmpeg is on PATH.
bool check_encoder_ready(std::string *error);

class FfmpegEncoder : public FrameSink {
  public:
	~FfmpegEncoder() override;

	// ffmpeg with these arguments; frames of frame_bytes (0: no frame pipe) and sound of
	// `channels` (0: none, and the sound handed over is dropped). False: it could not start.
	bool start(const std::vector<std::string> &args, size_t frame_bytes, int channels);
	bool write_frame(const unsigned char *rgba) override;
	bool write_audio(const short *pcm, long frames) override; // queued for the sound's thread
	bool finish() override; // closes both pipes so ffmpeg completes the file, then waits
	// The end of the sound pipe: ffmpeg waits for a whole packet of sound, or its end,
	// before it takes more frames, so a short stretch must not keep the pipe open.
	void sound_complete() override;

	// ffmpeg reads a packet of sound (1024 samples) before it takes the next frame at times
	long audio_lead() const override { return channels ? 4096 : 0; }

  private:
	pid_t pid = -1;
	int video_fd = -1, audio_fd = -1;
	size_t frame_bytes = 0;
	int channels = 0;

	std::thread audio_thread, message_thread;
	bool printed = false; // set by the message thread, read once it has ended
	std::mutex lock;      // guards the queue, the flags and audio_error between the two threads
	std::condition_variable changed;
	std::vector<char> audio_queue;                   // bytes not yet handed to the sound's thread
	static const size_t audio_queue_limit = 1 << 20; // seconds of sound, far more than a frame's
	bool audio_closing = false, audio_failed = false;
	std::string audio_error; // the sound's thread's reason, taken into error_ by the others

	void feed_audio();
	void pass_messages(int fd);
};

#endif
