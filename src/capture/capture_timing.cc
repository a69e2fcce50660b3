// Frame times and sample positions of a capture.
#include "capture_timing.h"

#include <algorithm>
#include <climits>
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
	// never past `to`, nor past the latest time a frame's milliseconds can hold
	double limit = UINT_MAX / 1000.0;
	if(to >= 0) limit = std::min(limit, to);
	double end = std::min(limit, (double)duration);
	if(!(from < end)) return stretch;

	auto drawn = [&](long k) {
		// the timeline stops at the first update whose time reaches its duration
		return from + (double)k / fps < limit &&
		       dsys_msec_to_dtime(stretch.frame_msec(k)) < duration;
	};
	// the count the arithmetic gives, then exact at the edge, where rounding decides
	long k = std::max(0L, (long)((end - from) * fps) - 2);
	while(drawn(k))
		k++;
	while(k > 0 && !drawn(k - 1))
		k--;
	stretch.frames = k;
	return stretch;
}
