// Progress for other programs, in ffmpeg's -progress form: blocks of key=value lines
// (frame=, total_frames=, fps=, out_time=), each ended by progress=continue and the last by
// progress=end, written at most every half second and flushed as written.
#ifndef CAPTURE_PROGRESS_FILE_H_
#define CAPTURE_PROGRESS_FILE_H_

#include <chrono>
#include <cstdio>
#include <string>

#include "capture_timing.h"

// One block: `done` of `total` frames at `rate` frames per second of work, the video's
// time out so far at `fps` ("00:01:05.500000"), and whether it is the last.
std::string progress_block(long done, long total, FrameRate fps, double rate, bool end);

class ProgressFile {
  public:
	~ProgressFile();
	// Before any work: the file to write, or "-" for standard output, whose place the
	// libraries' notes then give up for standard error. An existing regular file is replaced
	// only with `replace`, and never one of the show's inputs.
	bool open(const std::string &name, bool replace, std::string *error);
	bool is_open() const { return out != nullptr; }

	void start(long total, FrameRate fps); // the stretch, and its first block
	void update(long done);                // a block once half a second has passed
	void finish(long done);                // the last block

  private:
	FILE *out = nullptr;
	std::string name;
	long total = 0;
	FrameRate fps;
	std::chrono::steady_clock::time_point started, last_written;

	void write(long done, bool end);
};

// The other end: the frames done as of the last whole block read, as data comes in pieces.
class ProgressReader {
  public:
	void take(const char *data, size_t size);
	long done() const { return last_done; }

  private:
	std::string part; // a line not yet ended
	long block_done = 0, last_done = 0;
};

#endif
