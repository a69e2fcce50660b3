// The capture's output, chosen from the options in one place: which kind it is, what is
// checked before any work, the sink the frames and sound go to, and for a capture in
// processes side by side, where each writes its segment and how the segments become the
// output. The rest of the capture sees a FrameSink, the name to report and these steps,
// never the kind.
#ifndef CAPTURE_OUTPUT_H_
#define CAPTURE_OUTPUT_H_

#include <memory>
#include <string>
#include <vector>

#include "capture_audio.h"
#include "capture_files.h"
#include "capture_join.h"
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

class CaptureOutput : public JoinOutput {
  public:
	explicit CaptureOutput(const CaptureOptions &opt);
	~CaptureOutput(); // a folder of frames that got none goes, with what was made in it

	// the file or folder, as the user wrote it
	const std::string &name() const override { return name_; }

	// Before the libraries can print: standard output kept for the stream that goes there.
	bool claim_standard_output(std::string *error) const;
	// Before any work: the kind's limits on the options (*status 2) and whether the
	// output can be written (*status 1). False with a one-line reason.
	bool check(std::string *error, int *status) const;
	// False with the estimate when that many processes would take too much memory.
	bool check_memory(int processes, std::string *error) const;
	// Makes the sink for the soundtrack's format, for `stretch` of the `whole` one (the
	// same but for a segment). False with the reason.
	bool open(const CaptureStretch &whole, const CaptureStretch &stretch, int channels, int rate,
	          std::string *error);
	// Just before the first frame: starts what encodes, for the kinds that have it.
	bool start(std::string *error);
	FrameSink &sink() { return *sink_; }
	// Once the sink (or a join) has finished whole: the output goes in place under its
	// name. Without it, the output's earlier file stays as it was.
	bool commit(std::string *error) override;
	// What a failed capture left, for its message: e.g. "out.mp4 is left as it was".
	std::string left_after_failure(long frames) const;
	// Once the output is whole: the summary line of a video file.
	void print_summary() const;

	// In processes side by side, each making one segment of the output in a work folder.
	// The work folder goes in the system's, not beside the output (a stream, a device).
	bool written_in_place() const;
	// Where segment k of n is made in `work`, and the arguments that make it there, its
	// x264 given `x264_threads` unless the user chose them.
	std::string segment_destination(const std::string &work, int k, int n) const;
	std::vector<std::string> arguments_for_segment(const std::string &destination,
	                                               int x264_threads) const;
	// Before the segments: the soundtrack checked, and what the output needs taken.
	bool open_assembly(const std::string &soundtrack, float show_length, std::string *error);
	// After them: the output made from the segments at their destinations, in order, up to
	// the first one cut short if `interrupted`. *frames: the frames it holds.
	bool assemble(const CaptureStretch &whole, const std::vector<std::string> &segments,
	              const std::string &work, bool interrupted, long *frames, std::string *error);
	// What a capture side by side that failed left: e.g. "out.mp4 was left as it was".
	std::string left_unassembled() const;

	// For a join into this output.
	bool holds(dev_t device, ino_t inode) const override;
	bool create(std::string *written, std::string *error) override;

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

	// side by side: the soundtrack, and for PNG frames the writer of the sequence's WAV
	std::string soundtrack;
	float show_length = 0;
	SoundtrackReader sound;
	std::unique_ptr<PngFrameWriter> sequence;
	long sequence_frames = 0; // moved into its folder

	std::string written() const; // what ffmpeg writes to: the temporary, or standard output
	bool finish_sequence(const CaptureStretch &whole, const std::vector<std::string> &segments,
	                     long *frames, std::string *error);
};

#endif
