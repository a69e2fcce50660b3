// Which frames and audio samples a capture holds. A stretch starts at `from` seconds of
// show time; its frame k shows time from + k / fps, and its audio starts at sample
// round(from * rate) of the looping soundtrack, so frames and sound line up by construction.
// Words: a frame alone is a picture; sound is counted in audio frames (one sample of every
// channel, audio/stream.h), which sample positions, `rate` and write_audio's `frames` count.
#ifndef CAPTURE_TIMING_H_
#define CAPTURE_TIMING_H_

struct CaptureStretch {
	double from; // seconds
	int fps;
	long frames;

	unsigned int frame_msec(long k) const;  // show time of frame k, rounded to whole milliseconds
	long sample_at(long k, int rate) const; // sample of show time where frame k starts
	long samples_in(long k, int rate) const { return sample_at(k + 1, rate) - sample_at(k, rate); }
};

// The frames before `to` (seconds; below 0: no limit) that the timeline, `duration`
// seconds long, still runs for: the frame function draws nothing once it has run out.
// Found without walking the frames, so that any `from` gives an answer at once.
CaptureStretch make_stretch(double from, double to, int fps, float duration);

#endif
