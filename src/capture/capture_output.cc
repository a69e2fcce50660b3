// From the options to the sink, and from the segments to the output: one switch per step,
// one case per kind of output.
#include "capture_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "capture_encoder.h"
#include "capture_encoding.h"
#include "capture_memory.h"
#include "capture_png_writer.h"
#include "capture_summary.h"

namespace fs = std::filesystem;

// the sound of what was rendered goes out even after a stop signal
static const volatile sig_atomic_t never_stop = 0;

static OutputKind kind_of(const CaptureOptions &opt)
{
	if(!opt.png_dir.empty()) return OutputKind::png_frames;
	if(opt.output == "-") return OutputKind::stream;
	return opt.segments ? OutputKind::segment : OutputKind::video;
}

CaptureOutput::CaptureOutput(const CaptureOptions &opt)
    : opt(opt), kind_(kind_of(opt)),
      name_(kind_ == OutputKind::png_frames ? opt.png_dir : opt.output)
{
}

CaptureOutput::~CaptureOutput()
{
	// a folder no frame reached is taken back, as it was before the run
	if(png && !png->wrote_a_frame()) png->remove_output();
	if(sequence && !sequence_frames) sequence->remove_output();
}

bool CaptureOutput::claim_standard_output(std::string *error) const
{
	return kind_ != OutputKind::stream || reserve_stdout_for_stream(error);
}

bool CaptureOutput::check_memory(int processes, std::string *error) const
{
	return check_capture_memory(opt, kind_ == OutputKind::png_frames, processes, error);
}

bool CaptureOutput::check(std::string *error, int *status) const
{
	if(!check_memory(1, error)) {
		*status = 2;
		return false;
	}
	*status = 1;
	if(kind_ == OutputKind::png_frames) return true; // its folder is checked as it is opened
	// H.264 in yuv420p halves the colour resolution in both directions
	if(opt.width % 2 || opt.height % 2) {
		*error = "--size: a video (yuv420p) needs an even width and height, got " +
		         std::to_string(opt.width) + "x" + std::to_string(opt.height) +
		         " (PNG frames, --png, take any size)";
		*status = 2;
		return false;
	}
	if(!check_encoder_ready(error)) return false;
	if(kind_ != OutputKind::stream && !OutputFile::check(name_, opt.force, error)) return false;
	if(!check_container(name_, opt.preset, kind_ == OutputKind::segment, error)) {
		*status = 2;
		return false;
	}
	return true;
}

bool CaptureOutput::open(const CaptureStretch &whole_stretch, const CaptureStretch &own,
                         int sound_channels, int sound_rate, std::string *error)
{
	whole = whole_stretch;
	stretch = own;
	channels = sound_channels;
	rate = sound_rate;
	switch(kind_) {
	case OutputKind::video:
	case OutputKind::segment:
		if(!file.create(name_, opt.force, error)) return false;
		sink_.reset(encoder = new FfmpegEncoder);
		return true;
	case OutputKind::stream:
		sink_.reset(encoder = new FfmpegEncoder);
		return true;
	case OutputKind::png_frames: {
		auto writer = std::make_unique<PngFrameWriter>();
		// a segment's frames are numbered as in the whole stretch, and its sound comes once
		bool segment = opt.segments > 0;
		bool ok = writer->start(name_, opt.force, opt.width, opt.height, segment ? 0 : channels,
		                        rate, stretch.first);
		if(!ok) *error = writer->error();
		png = writer.get();
		sink_ = std::move(writer);
		return ok;
	}
	}
	return false;
}

bool CaptureOutput::start(std::string *error)
{
	if(!encoder) return true;
	EncoderSettings settings = {
	    written(),       name_,          opt.width,       opt.height,      opt.fps,
	    channels,        rate,           opt.preset,      opt.crf,         opt.bitrate,
	    opt.x264_preset, opt.audio_rate, opt.supersample, opt.x264_threads};
	size_t frame_bytes = (size_t)opt.width * opt.height * 4;
	bool ok;
	if(kind_ == OutputKind::segment) {
		SegmentTags tags = {
		    opt.segment,        opt.segments, stretch.first, stretch.first + stretch.frames,
		    stretch_tag(whole), "",           opt.preset};
		ok = encoder->start(segment_arguments(settings, tags), frame_bytes, 0);
	} else {
		ok = encoder->start(capture_arguments(settings), frame_bytes, channels);
	}
	if(!ok) *error = encoder->error();
	return ok;
}

bool CaptureOutput::commit(std::string *error)
{
	return file.temporary().empty() || file.commit(error);
}

std::string CaptureOutput::left_after_failure(long frames) const
{
	switch(kind_) {
	case OutputKind::video:
	case OutputKind::segment:
		return name_ + (access(name_.c_str(), F_OK) == 0 ? " is left as it was" : " was not made");
	case OutputKind::stream:
		return "the stream on standard output is not whole";
	case OutputKind::png_frames:
		if(!png || !png->wrote_a_frame()) {
			return name_ + (png && png->made_folder() ? " was not made" : " is left as it was");
		}
		return std::to_string(frames) + " frames written to " + name_;
	}
	return name_;
}

void CaptureOutput::print_summary() const
{
	if(kind_ == OutputKind::video) ::print_summary(name_);
}

bool CaptureOutput::holds(dev_t device, ino_t inode) const
{
	struct stat st;
	return kind_ != OutputKind::stream && stat(name_.c_str(), &st) == 0 && st.st_dev == device &&
	       st.st_ino == inode;
}

bool CaptureOutput::create(std::string *written_to, std::string *error)
{
	if(kind_ != OutputKind::stream && !file.create(name_, opt.force, error)) return false;
	*written_to = written();
	return true;
}

std::string CaptureOutput::written() const
{
	return kind_ == OutputKind::stream ? "-" : file.temporary();
}

// stdout, or a name that is there but is neither a file nor a folder (a device, a pipe);
// a folder of frames takes the segments' frames from beside it, on the same disk
bool CaptureOutput::written_in_place() const
{
	std::error_code ec;
	auto st = fs::status(name_, ec);
	return name_ == "-" || (fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st));
}

std::string CaptureOutput::segment_destination(const std::string &work, int k, int n) const
{
	if(kind_ == OutputKind::png_frames) return work + "/frames-" + std::to_string(k);
	return work + "/" + segment_file_name(k, n);
}

// The same encoding as the whole capture's, for the segment's own output.
std::vector<std::string> CaptureOutput::arguments_for_segment(const std::string &destination,
                                                              int x264_threads) const
{
	if(kind_ == OutputKind::png_frames) return {"--png", destination};
	std::vector<std::string> args = {"--preset", preset_name(opt.preset), "-o", destination};
	if(opt.crf >= 0) args.insert(args.end(), {"--crf", std::to_string(opt.crf)});
	if(opt.bitrate) args.insert(args.end(), {"--bitrate", std::to_string(opt.bitrate)});
	if(!opt.x264_preset.empty()) args.insert(args.end(), {"--x264-preset", opt.x264_preset});
	int threads = opt.x264_threads ? opt.x264_threads : x264_threads;
	if(opt.preset != Preset::archive) {
		args.insert(args.end(), {"--x264-threads", std::to_string(threads)});
	}
	if(opt.audio_rate) args.insert(args.end(), {"--audio-rate", std::to_string(opt.audio_rate)});
	return args;
}

// The folder of frames is taken before any work; a video is made only by the join.
bool CaptureOutput::open_assembly(const std::string &soundtrack_file, float length,
                                  std::string *error)
{
	soundtrack = soundtrack_file;
	show_length = length;
	if(!sound.open(soundtrack.c_str())) {
		*error = "cannot decode the soundtrack " + soundtrack + ": " + sound.failure_reason();
		return false;
	}
	if(kind_ != OutputKind::png_frames) return true;
	sequence = std::make_unique<PngFrameWriter>();
	if(sequence->start(name_, opt.force, opt.width, opt.height, sound.channels(), sound.rate())) {
		return true;
	}
	*error = sequence->error();
	return false;
}

bool CaptureOutput::assemble(const CaptureStretch &whole_stretch,
                             const std::vector<std::string> &segments, const std::string &work,
                             bool interrupted, long *frames, std::string *error)
{
	switch(kind_) {
	case OutputKind::video:
	case OutputKind::stream:
	case OutputKind::segment:
		return join_segments({segments, *this, soundtrack, show_length, work, interrupted}, frames,
		                     error);
	case OutputKind::png_frames:
		return finish_sequence(whole_stretch, segments, frames, error);
	}
	return false;
}

// The frames of the segments, each in a folder of its own, moved into the output's folder
// up to the first missing one, and the WAV of those frames.
bool CaptureOutput::finish_sequence(const CaptureStretch &whole_stretch,
                                    const std::vector<std::string> &segments, long *frames,
                                    std::string *error)
{
	int n = (int)segments.size();
	*frames = 0;
	bool complete = true;
	for(int j = 0; j < n && complete; j++) {
		CaptureStretch seg = whole_stretch.segment(j, n);
		for(long k = seg.first; k < seg.first + seg.frames; k++, ++*frames) {
			char frame[32];
			snprintf(frame, sizeof frame, "frame_%06ld.png", k);
			fs::path from = fs::path(segments[j]) / frame;
			complete = fs::exists(from); // after a stop, the rest were never made
			if(!complete) break;
			std::error_code ec;
			fs::rename(from, fs::path(name_) / frame, ec);
			if(ec) {
				*error = "cannot move " + from.string() + " into " + name_ + ": " + ec.message();
				return false;
			}
			sequence_frames++;
		}
	}
	long first_sample = whole_stretch.sample_at(0, sound.rate());
	long samples = whole_stretch.sample_at(*frames, sound.rate()) - first_sample;
	std::vector<short> pcm(samples * sound.channels());
	if(!sound.skip(first_sample, &never_stop) || !sound.read(pcm.data(), samples)) {
		*error = "the soundtrack gave no samples";
		return false;
	}
	if(!sequence->write_audio(pcm.data(), samples) || !sequence->finish()) {
		*error = sequence->error();
		return false;
	}
	return true;
}

std::string CaptureOutput::left_unassembled() const
{
	return name_ == "-" ? "the output stream is not whole" : name_ + " was left as it was";
}
