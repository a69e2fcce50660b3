// OpenAL Soft wave-backend set-up and tone measurements for the audio tests.
#include "wave_capture.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "audio.h"
#include "stream.h"
#include "timer.h"
#include "wav_file.h"
#include "wave_clock.h"

// Points OpenAL Soft at its wave writer through a config file, then reads the WAV back and reduces
// its left channel to a start, length, gaps, pitch and level. CapturedPlayback keeps the order
// this needs: the config is in the environment before init_audio opens a device, and the device is
// closed before the WAV is read. The helpers for waiting and for counting loop messages serve
// tests that stop, loop or outlast a sound.
static const float noise_floor = 0.01f;
static const long min_gap = 8; // frames; a sine passes its zero far faster than this

void capture_audio_to(const std::string &wav_path)
{
	std::string conf = wav_path + ".conf";
	FILE *fp = fopen(conf.c_str(), "w");
	if(!fp) {
		perror(conf.c_str());
		abort();
	}
	fprintf(fp, "[general]\ndrivers=wave\nfrequency=44100\nchannels=stereo\nsample-type=int16\n");
	fprintf(fp, "[wave]\nfile=%s\n", wav_path.c_str());
	fclose(fp);
	setenv("ALSOFT_CONF", conf.c_str(), 1);
}

std::vector<float> captured_left(const std::string &wav_path, int *rate)
{
	WavFile wav;
	std::vector<float> left;
	// *rate is not written on failure; heard() presets it to 0, so its rate check fails too.
	if(!read_wav(wav_path, &wav)) return left;
	*rate = wav.rate;
	for(size_t i = 0; i < wav.samples.size(); i += wav.channels) {
		left.push_back(wav.samples[i]);
	}
	return left;
}

ToneSpan measure_tone(const std::vector<float> &x, int rate)
{
	ToneSpan span;
	long first = -1, last = -1;
	for(long i = 0; i < (long)x.size(); i++) {
		if(fabsf(x[i]) > noise_floor) {
			if(first < 0) first = i;
			last = i;
		}
	}
	if(first < 0) return span;
	span.start = first;
	span.frames = last - first + 1;

	double sum_sq = 0; // gap samples add below the noise floor squared: nothing to speak of
	long quiet_run = 0, crossings = 0;
	double first_cross = 0, last_cross = 0;
	for(long i = first; i <= last; i++) {
		sum_sq += (double)x[i] * x[i];
		if(fabsf(x[i]) > noise_floor) {
			// A run of 8 is a zero crossing, 9 is a gap. The last sample visited is loud, so no
			// run is left uncounted.
			if(quiet_run > min_gap) {
				span.gap_frames += quiet_run;
				if(quiet_run > span.longest_gap) span.longest_gap = quiet_run;
			}
			quiet_run = 0;
		} else {
			quiet_run++;
		}
		if(i > first && x[i - 1] < 0 && x[i] >= 0) {
			// A straight line between the two samples places the crossing: -0.2 then 0.6 gives i -
			// 1 + 0.25.
			double t = i - 1 + x[i - 1] / (x[i - 1] - x[i]);
			if(crossings++ == 0) first_cross = t;
			last_cross = t;
		}
	}
	long sounding = span.frames - span.gap_frames;
	span.rms = sqrt(sum_sq / sounding);
	// n crossings enclose n - 1 periods: 11 of them over 1000 frames at 44100 Hz give 441 Hz.
	if(crossings > 1) span.frequency = (crossings - 1) * rate / (last_cross - first_cross);
	return span;
}

long count_wraps(const std::string &out, std::string *rest)
{
	const std::string looping = "audio stream looping...\n";
	long wraps = 0;
	size_t pos = 0;
	// At the end of out the compare sees an empty text, which differs, so the loop stops.
	while(out.compare(pos, looping.size(), looping) == 0) {
		pos += looping.size();
		wraps++;
	}
	*rest = out.substr(pos);
	return wraps;
}

bool wait_for_mix(const std::string &wav_path, double secs)
{
	return WaveClock(wav_path).wait(secs);
}

bool wait_until_finished(AudioStream &stream)
{
	unsigned long start = get_time_msec();
	while(stream.is_playing()) {
		if(get_time_msec() - start > 30000) return false;
		sleep_msec(10);
	}
	return true;
}

void CapturedPlayback::SetUp()
{
	capture_audio_to(wav_path);
	ASSERT_TRUE(init_audio());
}

void CapturedPlayback::TearDown()
{
	destroy_audio();
}

std::vector<float> CapturedPlayback::heard()
{
	destroy_audio();
	int rate = 0;
	std::vector<float> left = captured_left(wav_path, &rate);
	EXPECT_EQ(rate, 44100);
	return left;
}

ToneSpan CapturedPlayback::captured()
{
	std::vector<float> left = heard();
	EXPECT_FALSE(left.empty());
	return measure_tone(left, 44100);
}
