// Frame times and sample positions of a capture.
#include "capture_timing.h"

#include <cmath>

#include "dsys.h"

unsigned int CaptureStretch::frame_msec(long k) const
{
	return (unsigned int)std::llround(from * 1000.0 + k * 1000.0 / fps);
}

long CaptureStretch::sample_at(long k, int rate) const
{
	return (long)std::llround(from * rate + k * (double)rate / fps);
}

CaptureStretch make_stretch(double from, double to, int fps, float duration)
{
	CaptureStretch stretch = {from, fps, 0};
	for(;;) {
		long k = stretch.frames;
		if(to >= 0 && from + (double)k / fps >= to) break;
		// the timeline stops at the first update whose time reaches its duration
		if(dsys_msec_to_dtime(stretch.frame_msec(k)) >= duration) break;
		stretch.frames++;
	}
	return stretch;
}
