// What the wave backend wrote, against the soundtrack: where sound runs, and which frame
// of the soundtrack plays at a given frame of the WAV.
#ifndef TESTS_STUDIO_HEARD_SOUND_H_
#define TESTS_STUDIO_HEARD_SOUND_H_

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture/soundtrack_pcm.h"
#include "wav_file.h"

struct SoundRun {
	long start, end; // frames of the WAV
};

// Stretches of sound split by at least min_silence frames of exact silence: a paused or
// stopped source leaves the mix at zero.
inline std::vector<SoundRun> sound_runs(const WavFile &wav, long min_silence)
{
	std::vector<SoundRun> runs;
	long last_sound = -1;
	for(long f = 0; f < (long)wav.frames(); f++) {
		bool sound = false;
		for(int c = 0; c < wav.channels; c++)
			sound |= wav.samples[f * wav.channels + c] != 0.0f;
		if(!sound) continue;
		if(runs.empty() || f - last_sound > min_silence) runs.push_back({f, f + 1});
		runs.back().end = f + 1;
		last_sound = f;
	}
	return runs;
}

// The soundtrack frame heard at WAV frame `at`: the best match of the left channel's next
// 2048 frames within `range` frames of `guess`, or -1 when none matches closely.
inline long soundtrack_frame_at(const WavFile &wav, long at, const SoundtrackPcm &pcm, long guess,
                                long range)
{
	const long window = 2048;
	if(at < 0 || at + window > (long)wav.frames()) return -1;
	std::vector<double> heard(window);
	double heard_energy = 0;
	for(long i = 0; i < window; i++) {
		heard[i] = wav.samples[(at + i) * wav.channels];
		heard_energy += heard[i] * heard[i];
	}
	long best = -1;
	double best_score = 0.9; // a normalised correlation below this is no match
	for(long lag = std::max(0L, guess - range); lag <= guess + range; lag++) {
		if(lag + window > pcm.frames()) break;
		double dot = 0, energy = 0;
		for(long i = 0; i < window; i++) {
			double s = pcm.samples[(lag + i) * pcm.channels] / 32768.0;
			dot += s * heard[i];
			energy += s * s;
		}
		double score = dot / std::sqrt(energy * heard_energy + 1e-30);
		if(score > best_score) {
			best_score = score;
			best = lag;
		}
	}
	return best;
}

// The first WAV frame in [from, to) that is not the soundtrack's frame + shift: OpenAL
// Soft plays a stereo source at unit gain sample for sample. `to` when all of them are.
inline long first_departure(const WavFile &wav, long from, long to, const SoundtrackPcm &pcm,
                            long shift)
{
	for(long f = std::max(from, -shift); f < to && f + shift < pcm.frames(); f++) {
		for(int c = 0; c < wav.channels; c++) {
			float expected = pcm.samples[(f + shift) * pcm.channels + c] / 32768.0f;
			if(std::fabs(wav.samples[f * wav.channels + c] - expected) > 1e-4f) return f;
		}
	}
	return to;
}

#endif
