// The capture's output, chosen from the options in one place: which kind it is, what is
// checked before any work, and the sink the frames and sound go to. The rest of the
// capture sees a FrameSink and the name to report, never the kind.
#ifndef CAPTURE_OUTPUT_H_
#define CAPTURE_OUTPUT_H_

#include <memory>
#include <string>

#include "capture_files.h"
#include "capture_options.h"
#include "capture_sink.h"
#include "capture_timing.h"

class FfmpegEncoder;
class PngFrameWriter;

enum class OutputKind {
	video,      // a file through ffmpeg, its container from the name: MP4, MOV or Matroska
	stream,     // "-o -": Matroska through ffmpeg to standard output
	segment,    // one run of frames of a stretch, video alone, in NUT, to be joined
	png_frames, // a folder of PNG frames with a WAV of their sound
};

class CaptureOutput {
  public:
	explicit CaptureOutput(const CaptureOptions &opt);
	~CaptureOutput(); // a folder of frames that got none goes, with what was made in it

	OutputKind kind() const { return kind_; }
	const std::string &name() const { return name_; } // the file or folder, as the user wrote it

	// Before any work: the kind's limits on the options (*status 2) and whether the
	// output can be written (*status 1). False with a one-line reason.
	bool check(std::string *error, int *status) const;
	// Makes the sink for the soundtrack's format, for `stretch` of the `whole` one (the
	// same but for a segment). False with the reason.
	bool open(const CaptureStretch &whole, const CaptureStretch &stretch, int channels, int rate,
	          std::string *error);
	// Just before the first frame: starts what encodes, for the kinds that have it.
	bool start(std::string *error);
	FrameSink &sink() { return *sink_; }
	// Once the sink has finished whole: the output goes in place under its name. Without
	// it, the output's earlier file stays as it was.
	bool commit(std::string *error);
	// What a failed capture left, for its message: e.g. "out.mp4 is left as it was".
	std::string left_after_failure(long frames) const;

  private:
	const CaptureOptions &opt;
	OutputKind kind_;
	std::string name_;
	OutputFile file; // for the kinds that write one file; outlives ffmpeg, declared first
	std::unique_ptr<FrameSink> sink_;
	FfmpegEncoder *encoder = nullptr; // the sink, for a video: started late
	PngFrameWriter *png = nullptr;    // the sink, for PNG frames
	int channels = 0, rate = 0;
	CaptureStretch whole = {0, 60, 0}, stretch = {0, 60, 0};
};

#endif
