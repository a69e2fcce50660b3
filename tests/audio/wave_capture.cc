// OpenAL Soft wave-backend set-up, a WAV reader and tone measurements for the audio tests.
#include "wave_capture.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

std::vector<float> WavAudio::channel(int idx) const
{
	std::vector<float> res;
	for(size_t i = idx; i < samples.size(); i += channels) {
		res.push_back(samples[i]);
	}
	return res;
}

static uint32_t read_le(const unsigned char *p, int bytes)
{
	uint32_t v = 0;
	for(int i = bytes - 1; i >= 0; i--) {
		v = (v << 8) | p[i];
	}
	return v;
}

bool read_wav(const std::string &path, WavAudio *out)
{
	FILE *fp = fopen(path.c_str(), "rb");
	if(!fp) return false;
	std::vector<unsigned char> file;
	unsigned char chunk[4096];
	size_t n;
	while((n = fread(chunk, 1, sizeof chunk, fp)) > 0) {
		file.insert(file.end(), chunk, chunk + n);
	}
	fclose(fp);

	if(file.size() < 12 || memcmp(&file[0], "RIFF", 4) != 0 || memcmp(&file[8], "WAVE", 4) != 0) {
		return false;
	}
	int bits = 0;
	size_t pos = 12;
	while(pos + 8 <= file.size()) {
		size_t size = read_le(&file[pos + 4], 4);
		size_t body = pos + 8;
		if(memcmp(&file[pos], "fmt ", 4) == 0 && body + 16 <= file.size()) {
			out->channels = (int)read_le(&file[body + 2], 2);
			out->rate = (int)read_le(&file[body + 4], 4);
			bits = (int)read_le(&file[body + 14], 2);
		} else if(memcmp(&file[pos], "data", 4) == 0) {
			if(bits != 16 || out->channels < 1) return false;
			size_t end = body + size > file.size() ? file.size() : body + size;
			for(size_t i = body; i + 1 < end; i += 2) {
				out->samples.push_back((int16_t)read_le(&file[i], 2) / 32768.0f);
			}
			return true;
		}
		pos = body + size + (size & 1);
	}
	return false;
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
			if(quiet_run > min_gap) {
				span.gap_frames += quiet_run;
				if(quiet_run > span.longest_gap) span.longest_gap = quiet_run;
			}
			quiet_run = 0;
		} else {
			quiet_run++;
		}
		if(i > first && x[i - 1] < 0 && x[i] >= 0) {
			double t = i - 1 + x[i - 1] / (x[i - 1] - x[i]);
			if(crossings++ == 0) first_cross = t;
			last_cross = t;
		}
	}
	long sounding = span.frames - span.gap_frames;
	span.rms = sqrt(sum_sq / sounding);
	if(crossings > 1) span.frequency = (crossings - 1) * rate / (last_cross - first_cross);
	return span;
}
