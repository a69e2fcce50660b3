// Which frames and audio samples a capture holds. A stretch starts at `from` seconds of
// show time; its frame k shows time from + k / fps, and its audio starts at sample
// round(from * rate) of the looping soundtrack, so frames and sound line up by construction.
// Frame rates are ratios (30000/1001 for NTSC), and frame times are worked out in whole
// numbers, so frame k of a long stretch lands exactly where it should.
// Words: a frame alone is a picture; sound is counted in audio frames (one sample of every
// channel, audio/stream.h), which sample positions, `rate` and write_audio's `frames` count.
#ifndef CAPTURE_TIMING_H_
#define CAPTURE_TIMING_H_

#include <string>

struct FrameRate {
	long num, den; // frames per second = num / den, both positive

	FrameRate(long num = 60, long den = 1) : num(num), den(den) {}
	double value() const { return (double)num / den; }
	std::string text() const; // "60" or "30000/1001", as --fps takes it
	bool operator==(const FrameRate &o) const { return num * o.den == o.num * den; }
};

struct CaptureStretch {
	double from; // seconds
	FrameRate fps;
	long frames;
	long first = 0; // the stretch's first frame, counted from `from`: a segment's offset

	unsigned int frame_msec(long k) const;  // show time of frame k, rounded to whole milliseconds
	long sample_at(long k, int rate) const; // sample of show time where frame k starts
	long samples_in(long k, int rate) const { return sample_at(k + 1, rate) - sample_at(k, rate); }

	// Segment k (from 0) of n: contiguous runs of frames, together the whole stretch.
	CaptureStretch segment(int k, int n) const;
};

// The frames strictly before `to` (seconds; below 0: no limit) that the timeline, `duration`
// seconds long, still runs for: the frame function draws nothing once it has run out. A
// frame that falls on `to` is decided on the frame grid in whole numbers, so a stretch of
// 0.2 s at 60 fps holds 12 frames whatever binary makes of its ends. Found without
// walking the frames, so that any `from` gives an answer at once.
CaptureStretch make_stretch(double from, double to, FrameRate fps, float duration);

#endif
