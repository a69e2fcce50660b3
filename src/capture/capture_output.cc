// From the options to the sink: one switch per step, one case per kind of output.
#include "capture_output.h"

#include <unistd.h>

#include <cstdio>

#include "capture_encoder.h"
#include "capture_png_writer.h"

// Memory a pixel of the frame takes while capturing: the framebuffer's colour and depth
// (8 bytes), the readback ring's 3 RGBA frames and the writer's 4.
static const double capture_bytes_per_pixel = 8 + 3 * 4 + 4 * 4;
// Beyond that, each kind's own: ffmpeg's H.264 encoder at preset fast holds its look-ahead
// and a frame per thread (measured: 340 bytes a pixel at 4096x4096 on 15 cores); the PNG
// encoders hold up to two RGB frames each, eight encoders at most.
static double sink_bytes_per_pixel(OutputKind kind)
{
	switch(kind) {
	case OutputKind::mp4:
		return 340;
	case OutputKind::png_frames:
		return 8 * 2 * 3;
	}
	return 0;
}
// the share of the machine's memory a capture may plan to take
static const double memory_share = 0.5;

static double machine_memory()
{
	return (double)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE);
}

static std::string gigabytes(double bytes)
{
	char text[32];
	snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
	return text;
}

static OutputKind kind_of(const CaptureOptions &opt)
{
	return opt.png_dir.empty() ? OutputKind::mp4 : OutputKind::png_frames;
}

CaptureOutput::CaptureOutput(const CaptureOptions &opt)
    : opt(opt), kind_(kind_of(opt)), name_(kind_ == OutputKind::mp4 ? opt.output : opt.png_dir)
{
}

CaptureOutput::~CaptureOutput() = default;

bool CaptureOutput::check(std::string *error, int *status) const
{
	double need =
	    (double)opt.width * opt.height * (capture_bytes_per_pixel + sink_bytes_per_pixel(kind_));
	if(need > memory_share * machine_memory()) {
		*error = "--size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) +
		         ": would take about " + gigabytes(need) +
		         " of memory for its frames, more than half of this machine's " +
		         gigabytes(machine_memory());
		*status = 2;
		return false;
	}
	*status = 1;
	switch(kind_) {
	case OutputKind::mp4:
		// H.264 in yuv420p halves the colour resolution in both directions
		if(opt.width % 2 || opt.height % 2) {
			*error = "--size: an MP4 (yuv420p) needs an even width and height, got " +
			         std::to_string(opt.width) + "x" + std::to_string(opt.height) +
			         " (PNG frames, --png, take any size)";
			*status = 2;
			return false;
		}
		return check_encoder_ready(error) && OutputFile::check(name_, opt.force, error);
	case OutputKind::png_frames:
		return true; // its folder is checked as it is opened, before any work
	}
	return false;
}

bool CaptureOutput::open(int sound_channels, int sound_rate, std::string *error)
{
	channels = sound_channels;
	rate = sound_rate;
	switch(kind_) {
	case OutputKind::mp4:
		if(!file.create(name_, opt.force, error)) return false;
		sink_.reset(encoder = new FfmpegEncoder);
		return true;
	case OutputKind::png_frames: {
		auto png = std::make_unique<PngFrameWriter>();
		bool ok = png->start(name_, opt.force, opt.width, opt.height, channels, rate);
		if(!ok) *error = png->error();
		sink_ = std::move(png);
		return ok;
	}
	}
	return false;
}

bool CaptureOutput::start(std::string *error)
{
	if(!encoder) return true;
	EncoderSettings settings = {file.temporary(), opt.width, opt.height, opt.fps, channels, rate};
	if(encoder->start(settings)) return true;
	*error = encoder->error();
	return false;
}

bool CaptureOutput::commit(std::string *error)
{
	return file.temporary().empty() || file.commit(error);
}

std::string CaptureOutput::left_after_failure(long frames) const
{
	switch(kind_) {
	case OutputKind::mp4:
		return name_ + (access(name_.c_str(), F_OK) == 0 ? " is left as it was" : " was not made");
	case OutputKind::png_frames:
		return std::to_string(frames) + " frames written to " + name_;
	}
	return name_;
}
