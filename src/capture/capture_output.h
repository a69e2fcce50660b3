// The capture's output, chosen from the options in one place: which kind it is, what is
// checked before any work, and the sink the frames and sound go to. The rest of the
// capture sees a FrameSink and the name to report, never the kind.
#ifndef CAPTURE_OUTPUT_H_
#define CAPTURE_OUTPUT_H_

#include <memory>
#include <string>

#include "capture_options.h"
#include "capture_sink.h"

class FfmpegEncoder;

enum class OutputKind {
	mp4,        // H.264 and AAC through ffmpeg
	png_frames, // a folder of PNG frames with a WAV of their sound
};

class CaptureOutput {
  public:
	explicit CaptureOutput(const CaptureOptions &opt);
	~CaptureOutput();

	OutputKind kind() const { return kind_; }
	const std::string &name() const { return name_; } // the file or folder, as the user wrote it

	// Before any work: the kind's limits on the options (*status 2) and whether the
	// output can be written (*status 1). False with a one-line reason.
	bool check(std::string *error, int *status) const;
	// Makes the sink for the soundtrack's format. False with the reason.
	bool open(int channels, int rate, std::string *error);
	// Just before the first frame: starts what encodes, for the kinds that have it.
	bool start(std::string *error);
	FrameSink &sink() { return *sink_; }

  private:
	const CaptureOptions &opt;
	OutputKind kind_;
	std::string name_;
	std::unique_ptr<FrameSink> sink_;
	FfmpegEncoder *encoder = nullptr; // the sink, for an MP4: started late
	int channels = 0, rate = 0;
};

#endif
