// What a segment file says about itself, read from ffprobe's key=value lines: its tags,
// checked with the capture's own limits against the show, and its video stream, checked
// against the tags. A segment whose tags the capture could not have written, or whose
// stream is not what they say, is refused before anything is joined.
#ifndef CAPTURE_SEGMENT_CHECK_H_
#define CAPTURE_SEGMENT_CHECK_H_

#include <string>
#include <vector>

#include "capture_encoding.h"
#include "capture_timing.h"

struct SegmentProbe {
	SegmentTags tags;
	CaptureStretch whole; // the stretch the tags place it in
	std::string codec, pixel_format;
	int width = 0, height = 0; // the stream's
	long frames = 0;           // packets in the stream: the frames it really holds
};

// ffprobe's arguments for `file`: its first video stream's entries and the file's tags.
std::vector<std::string> segment_probe_arguments(const std::string &file);

// ffprobe's output for those arguments, checked against a show of `show_length` seconds.
// False with what is wrong, as words that follow the file's name: "is not a segment of this
// stretch: its segment tag is '0/0', not K/N with 1 <= K <= N".
bool read_segment_probe(const std::string &text, float show_length, SegmentProbe *probe,
                        std::string *error);

#endif
