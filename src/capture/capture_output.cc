// From the options to the sink: one switch per step, one case per kind of output.
#include "capture_output.h"

#include <unistd.h>

#include <cstdio>

#include "capture_encoder.h"
#include "capture_encoding.h"
#include "capture_memory.h"
#include "capture_png_writer.h"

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
	if(png && !png->wrote_a_frame()) png->remove_output();
}

bool CaptureOutput::check(std::string *error, int *status) const
{
	if(!check_capture_memory(opt, 1, error)) {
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
	EncoderSettings settings = {kind_ == OutputKind::stream ? "-" : file.temporary(),
	                            name_,
	                            opt.width,
	                            opt.height,
	                            opt.fps,
	                            channels,
	                            rate,
	                            opt.preset,
	                            opt.crf,
	                            opt.bitrate,
	                            opt.x264_preset,
	                            opt.audio_rate,
	                            opt.supersample};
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
