// The memory estimate: bytes a pixel of the frame takes and each encoder's, measured, times
// processes.
#include "capture_memory.h"

#include <unistd.h>

#include <cstdio>

#include "capture_cores.h"
#include "capture_encoding.h"
#include "capture_framebuffer.h"

// Memory a pixel of the frame takes while capturing, beside the framebuffer's: the readback
// ring's 3 RGBA frames and the writer's 4.
static const double capture_bytes_per_pixel = 3 * 4 + 4 * 4;
// Each process's own before any frame: the world, its textures and the GL driver
// (measured: 170 MB at 64x36).
static const double process_bytes = 170e6;
// The PNG encoders hold up to two RGB frames each, eight encoders at most.
static const double png_bytes_per_pixel = 8 * 2 * 3;
// FFV1 with its slice threads (measured: 176 bytes a pixel at 3840x2160 on 15 cores).
static const double ffv1_bytes_per_pixel = 180;

// x264 at preset fast with ffmpeg around it, measured at 1280x720 to 3840x2160 on 15 cores
// (3.1 GB at 3840x2160 with its own 22 threads): frames in flight take 52 bytes a pixel (42
// with no B-frame a reference), each frame thread 9 more and 6 MB, each frame of look-ahead
// 3.2; frame threads also hold the B-frames and one more (4) in a look-ahead of their own,
// which sliced threads do without.
static double x264_bytes(const CaptureOptions &opt, int processes)
{
	double pixels = (double)opt.width * opt.height;
	bool segment = processes > 1 || opt.segments > 0;
	bool sliced = segment && segment_slices_frames(opt.width, opt.height);
	int frames = segment ? segment_lookahead(opt.width, opt.height, opt.x264_preset)
	                     : x264_lookahead(opt.x264_preset);
	int threads = opt.x264_threads;
	if(!threads) {
		// x264's own choice is one and a half frame threads a core
		threads =
		    processes > 1 ? share_of_cores(usable_cores(), processes) : usable_cores() * 3 / 2;
	}
	double bytes = 64e6 + pixels * ((sliced ? 42 : 52) + 3.2 * (frames + (sliced ? 0 : 4)));
	return sliced ? bytes : bytes + threads * (9 * pixels + 6e6);
}

static double sink_bytes(const CaptureOptions &opt, bool png, int processes)
{
	double pixels = (double)opt.width * opt.height;
	if(png) return pixels * png_bytes_per_pixel;
	if(opt.preset == Preset::archive) return pixels * ffv1_bytes_per_pixel;
	return x264_bytes(opt, processes);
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
	double each = process_bytes +
	              (double)opt.width * opt.height *
	                  (framebuffer_bytes_per_pixel(opt.supersample) + capture_bytes_per_pixel) +
	              sink_bytes(opt, png_frames, processes);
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
