// Frame times and sample positions of a capture.
#include "capture_timing.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "dsys.h"

std::string FrameRate::text() const
{
	return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

// a / b rounded half up, for a >= 0 and b > 0
static long long divide_rounded(long long a, long long b)
{
	return (2 * a + b) / (2 * b);
}

unsigned int CaptureStretch::frame_msec(long k) const
{
	long long n = first + k;
	return (unsigned int)(std::llround(from * 1000.0) +
	                      divide_rounded(n * 1000 * fps.den, fps.num));
}

long CaptureStretch::sample_at(long k, int rate) const
{
	long long n = first + k;
	return (long)(std::llround(from * rate) + divide_rounded(n * rate * fps.den, fps.num));
}

CaptureStretch CaptureStretch::segment(int k, int n) const
{
	long begin = frames * k / n, end = frames * (k + 1) / n;
	return {from, fps, end - begin, first + begin};
}

// Seconds in whole nanoseconds: a time typed in decimals is exact there, as it is not in
// binary (26.9 + 12/60 falls below 27.1 as doubles).
static long long nanoseconds(double seconds)
{
	return std::llround(seconds * 1e9);
}

CaptureStretch make_stretch(double from, double to, FrameRate fps, float duration)
{
	CaptureStretch stretch = {from, fps, 0};
	// never past `to`, nor past the latest time a frame's milliseconds can hold
	double limit = UINT_MAX / 1000.0;
	if(to >= 0) limit = std::min(limit, to);
	double end = std::min(limit, (double)duration);
	if(!(from < end)) return stretch;

	// frame k is before the limit when k * den / num < limit - from, in whole numbers
	__int128 room = (__int128)(nanoseconds(limit) - nanoseconds(from)) * fps.num;
	auto drawn = [&](long k) {
		// the timeline stops at the first update whose time reaches its duration
		return (__int128)k * fps.den * 1000000000 < room &&
		       dsys_msec_to_dtime(stretch.frame_msec(k)) < duration;
	};
	// the count the arithmetic gives, then exact at the edge, where rounding decides
	long k = std::max(0L, (long)((end - from) * fps.value()) - 2);
	while(drawn(k))
		k++;
	while(k > 0 && !drawn(k - 1))
		k--;
	stretch.frames = k;
	return stretch;
}
