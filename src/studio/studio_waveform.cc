// The waveform's buckets, filled as the soundtrack is decoded.
#include "studio_waveform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <vorbis/vorbisfile.h>

// Reduces a decoded soundtrack to the lowest and highest value per slice of time. load() averages
// the channels of each frame and passes the result to add(), which opens a bucket when filled is 0
// and widens it until bucket_frames values are in. span() then answers from the buckets alone.
void Waveform::add(float value)
{
	if(filled == 0) {
		low.push_back(value);
		high.push_back(value);
	} else {
		low.back() = std::min(low.back(), value);
		high.back() = std::max(high.back(), value);
	}
	if(++filled == bucket_frames) filled = 0;
}

bool Waveform::load(const std::string &ogg_path, std::string *error)
{
	low.clear();
	high.clear();
	OggVorbis_File vf;
	if(ov_fopen(ogg_path.c_str(), &vf) != 0) {
		*error = "cannot read " + ogg_path + " as Ogg Vorbis";
		return false;
	}
	vorbis_info *info = ov_info(&vf, -1);
	int channels = info->channels;
	long rate = info->rate;
	// At 44100 Hz this is 441 frames; the floor of 1 keeps a bucket from having no length.
	bucket_frames = std::max(1L, std::lround(rate * bucket_ms / 1000.0));
	filled = 0;
	int section;
	float **pcm;
	long n;
	while((n = ov_read_float(&vf, &pcm, 4096, &section)) > 0) {
		for(long i = 0; i < n; i++) {
			float sum = 0;
			for(int c = 0; c < channels; c++) {
				sum += pcm[c][i];
			}
			add(sum / channels);
		}
	}
	ov_clear(&vf);
	float lowest = low.empty() ? 0 : *std::min_element(low.begin(), low.end());
	float highest = high.empty() ? 0 : *std::max_element(high.begin(), high.end());
	loudest = std::max(-lowest, highest);
	// Near silence gets a peak of 1, so that dividing by it stays harmless.
	if(loudest < 1e-6f) loudest = 1;
	if(n < 0) {
		*error = "cannot decode " + ogg_path;
		low.clear();
		high.clear();
		return false;
	}
	return true;
}

// With 10 ms buckets, 25 to 47 ms reads buckets 2 and 3, and 25 to 27 ms still reads bucket 2.
// Clamping comes after that widening, so a range wholly before the start stays empty and gives 0.
void Waveform::span(double from_ms, double to_ms, float *lo, float *hi) const
{
	long first = (long)std::floor(from_ms / bucket_ms);
	long last = std::max(first + 1, (long)std::floor(to_ms / bucket_ms));
	first = std::max(first, 0L);
	last = std::min(last, (long)low.size());
	*lo = *hi = 0;
	if(first >= last) return;
	*lo = *std::min_element(low.begin() + first, low.begin() + last);
	*hi = *std::max_element(high.begin() + first, high.begin() + last);
}
