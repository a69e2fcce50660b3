// Finds dropouts in a long capture of the show's sound: runs of exact digital silence
// longer than a threshold, set beside the same runs in the soundtrack itself, which has
// quiet passages of its own (its start and its fade to silence before each loop).
// Usage: soak_audio_gaps capture.wav soundtrack.ogg [min_msec]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "ovstream.h"
#include "wav_file.h"

namespace {

struct Silences {
	long count = 0, longest = 0, total = 0; // frames
	std::vector<long> starts;
};

// runs of frames whose samples are all zero, at least min_frames long; the lead-in
// before the first sound is not a dropout, nor is the capture's tail after the last, but
// the soundtrack's own tail plays again at every loop
Silences zero_runs(const std::vector<float> &samples, int channels, long min_frames,
                   bool count_tail)
{
	Silences s;
	long frames = (long)samples.size() / channels, run = 0;
	bool sounded = false;
	for(long f = 0; f <= frames; f++) {
		bool zero = f < frames;
		for(int c = 0; zero && c < channels; c++) {
			zero = samples[f * channels + c] == 0.0f;
		}
		if(zero) {
			run++;
			continue;
		}
		if(sounded && run >= min_frames && (f < frames || count_tail)) {
			s.count++;
			s.total += run;
			if(run > s.longest) s.longest = run;
			s.starts.push_back(f - run);
		}
		run = 0;
		sounded = true;
	}
	return s;
}

bool decode_soundtrack(const char *fname, WavFile *out)
{
	OggVorbisStream ogg;
	if(!ogg.open(fname)) return false;
	AudioStreamBuffer buf;
	while(ogg.more_samples(&buf)) {
		out->channels = buf.channels;
		out->rate = buf.sample_rate;
		const short *pcm = (const short *)buf.samples;
		for(int i = 0; i < buf.num_samples * buf.channels; i++) {
			out->samples.push_back(pcm[i] / 32768.0f);
		}
	}
	return out->channels > 0;
}

void print_runs(const char *what, const Silences &s, int rate)
{
	printf("%s: %ld silent runs, longest %.0f ms, %.1f s in all", what, s.count,
	       s.longest * 1000.0 / rate, (double)s.total / rate);
	for(size_t i = 0; i < s.starts.size() && i < 8; i++) {
		printf("%s%.1f s", i ? ", " : " (at ", (double)s.starts[i] / rate);
	}
	printf("%s\n", s.starts.empty() ? "" : s.starts.size() > 8 ? ", ...)" : ")");
}

} // namespace

int main(int argc, char **argv)
{
	if(argc < 3) {
		fprintf(stderr, "usage: %s capture.wav soundtrack.ogg [min_msec]\n", argv[0]);
		return 2;
	}
	double min_msec = argc > 3 ? atof(argv[3]) : 50.0;
	WavFile capture, track;
	if(!read_wav(argv[1], &capture)) {
		fprintf(stderr, "cannot read %s\n", argv[1]);
		return 2;
	}
	if(!decode_soundtrack(argv[2], &track)) return 2;

	Silences cap =
	    zero_runs(capture.samples, capture.channels, (long)(min_msec * capture.rate / 1000), false);
	Silences own =
	    zero_runs(track.samples, track.channels, (long)(min_msec * track.rate / 1000), true);
	double loops = (double)capture.frames() / track.frames();
	printf("capture: %.1f s (%.2f passes of the %.1f s soundtrack)\n",
	       (double)capture.frames() / capture.rate, loops, (double)track.frames() / track.rate);
	print_runs("capture", cap, capture.rate);
	print_runs("soundtrack, one pass", own, track.rate);
	// the track's own silences come again in every pass that was started
	long expected = own.count * (long)ceil(loops);
	printf("audio gaps beyond the soundtrack's own: %ld\n",
	       cap.count > expected ? cap.count - expected : 0);
	return 0;
}
