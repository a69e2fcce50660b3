// Any text as a segment's ffprobe report: refused, or a place in a stretch the capture
// could have made, within the 108 s show, whose sound the join can count without overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "capture_segment_check.h"

static const float show_length = 108.0f;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	SegmentProbe probe;
	std::string error;
	if(!read_segment_probe(std::string((const char *)data, size), show_length, &probe, &error)) {
		if(error.empty()) abort();
		return 0;
	}
	const CaptureStretch &whole = probe.whole;
	const SegmentTags &tags = probe.tags;
	if(!std::isfinite(whole.from) || whole.from < 0 || whole.from >= show_length) abort();
	if(whole.fps.den < 1 || whole.fps.num < whole.fps.den || whole.fps.num > 240 * whole.fps.den)
		abort();
	if(whole.frames < 1 || whole.frames > (show_length - whole.from) * whole.fps.value() + 1)
		abort();
	if(tags.k < 1 || tags.k > tags.n || tags.n > whole.frames) abort();
	CaptureStretch own = whole.segment(tags.k - 1, tags.n);
	if(tags.first != own.first || tags.end != own.first + own.frames) abort();
	if(probe.frames < 0 || probe.frames > tags.end - tags.first) abort();
	if(probe.width < 1 || probe.width > 16384 || probe.height < 1 || probe.height > 16384) abort();
	// the sound of the whole stretch, as the join sends it
	if(whole.sample_at(whole.frames, 192000) < whole.sample_at(0, 192000)) abort();
	return 0;
}
