// The memory estimate: bytes a pixel of the frame takes, measured, times pixels and processes.
#include "capture_memory.h"

#include <unistd.h>

#include <cstdio>

#include "capture_framebuffer.h"

// Memory a pixel of the frame takes while capturing, beside the framebuffer's: the readback
// ring's 3 RGBA frames and the writer's 4.
static const double capture_bytes_per_pixel = 3 * 4 + 4 * 4;
// Beyond that, each kind's own: ffmpeg's H.264 encoder at preset fast holds its look-ahead
// and a frame per thread (measured: 340 bytes a pixel at 4096x4096 on 15 cores); the PNG
// encoders hold up to two RGB frames each, eight encoders at most.
static double sink_bytes_per_pixel(bool png)
{
	return png ? 8 * 2 * 3 : 340;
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

bool check_capture_memory(const CaptureOptions &opt, bool png_frames, int processes,
                          std::string *error)
{
	double each = (double)opt.width * opt.height *
	              (framebuffer_bytes_per_pixel(opt.supersample) + capture_bytes_per_pixel +
	               sink_bytes_per_pixel(png_frames));
	double need = each * processes;
	if(need <= memory_share * machine_memory()) return true;
	std::string drawn =
	    opt.supersample > 1 ? " with --supersample " + std::to_string(opt.supersample) : "";
	*error = "--size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) + drawn +
	         (processes > 1 ? " in " + std::to_string(processes) + " processes" : "") +
	         ": would take about " + gigabytes(need) + " of memory for its frames" +
	         (processes > 1 ? " (" + gigabytes(each) + " each)" : "") +
	         ", more than half of this machine's " + gigabytes(machine_memory());
	return false;
}
