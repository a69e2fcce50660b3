// Voices of the soundtrack, rendered sample by sample into their buses.
#include "instruments.h"

#include "arrangement.h"

#include <cmath>

namespace {

// Synthesises one note or hit per call and passes it to the given bus frame by frame. Each voice
// turns its start time into a frame, then runs oscillators or noise through filters and an
// envelope. Oscillator phases, filters and noise sources are local to the call, so notes may
// overlap without disturbing each other. For voices with an Adsr, env.total sets how many frames
// are rendered, while length is what the envelope is shaped by.
constexpr double sample_sec = 1.0 / arrangement::sample_rate;

float soft_clip(float x)
{
	// Keeps the result within -1 to 1 and leaves quiet samples nearly unchanged: 0.1 becomes
	// 0.0997.
	return std::tanh(x);
}

} // namespace

void play_pad(StereoBuffer &bus, double start, double length, const std::vector<int> &notes,
              float level, float brightness_from, float brightness_to, double release)
{
	const Adsr env{0.9, 0.6, 0.85, release};
	const double detune_cents[3] = {-9.0, 0.0, 8.0};
	const float pans[3] = {-0.7f, 0.0f, 0.7f};
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(env.total(length));
	// Detuned voices add up in power rather than amplitude, so the square root keeps chords of
	// different sizes about equally loud. Four notes make 12 voices, each at level / 3.46.
	float voice_level = level / std::sqrt(static_cast<float>(notes.size() * 3));
	uint32_t seed = 1;
	for(int note : notes) {
		double base = midi_to_hz(note);
		for(int v = 0; v < 3; v++) {
			// The seed advances with every voice, which gives each saw its own starting phase;
			// saws starting in step would open with a hard common edge.
			Noise phase_src(seed++ * 7919u + static_cast<uint32_t>(note));
			SawOsc osc(0.5 + 0.5 * phase_src.next());
			SvFilter filter;
			double hz = base * std::pow(2.0, detune_cents[v] / 1200.0);
			for(long i = 0; i < frames; i++) {
				double t = i * sample_sec;
				// Capped at 1 so that the brightness holds its end value through the release.
				double along = std::min(1.0, t / length);
				double bright = brightness_from + (brightness_to - brightness_from) * along;
				// Squaring keeps the lower half of the range dark: brightness 0, 0.5 and 1 give
				// 300, 1100 and 3500 Hz.
				double cutoff = 300.0 + 3200.0 * bright * bright;
				filter.process(osc.next(hz), cutoff, 0.8);
				bus.add_panned(first + i, filter.low * env.at(t, length) * voice_level, pans[v]);
			}
		}
	}
}

void play_bass(StereoBuffer &bus, double start, double length, int note, float level)
{
	const Adsr env{0.004, 0.25, 0.6, 0.07};
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(env.total(length));
	double hz = midi_to_hz(note);
	SawOsc saw;
	SvFilter filter;
	double phase = 0.0;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		// The filter closes from 1580 Hz towards 180 Hz, which plucks the start of the note; the
		// unfiltered sine below keeps the fundamental once it has closed.
		double cutoff = 180.0 + 1400.0 * std::exp(-t / 0.09);
		filter.process(saw.next(hz), cutoff, 1.1);
		float sub = static_cast<float>(std::sin(phase));
		phase += two_pi * hz * sample_sec;
		float value = soft_clip(1.3f * (0.8f * sub + 0.45f * filter.low));
		bus.add_panned(first + i, value * env.at(t, length) * level, 0.0f);
	}
}

void play_lead(StereoBuffer &bus, double start, double length, int note, float level, float pan)
{
	const Adsr env{0.015, 0.3, 0.75, 0.22};
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(env.total(length));
	double hz = midi_to_hz(note);
	double phase = 0.0;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		// The depth is about 9.5 cents and fades in over 0.35 s, so a note starts on pitch.
		double vibrato = 0.0055 * std::sin(two_pi * 5.2 * t) * std::min(1.0, t / 0.35);
		// Phase is accumulated because the frequency keeps changing; computing it from hz * t
		// would make it jump.
		phase += hz * (1.0 + vibrato) * sample_sec;
		// The triangle is only valid for a phase in [0, 1). Dropping whole cycles does not alter
		// the sines.
		phase -= std::floor(phase);
		double sine = std::sin(two_pi * phase);
		double triangle = 4.0 * std::fabs(phase - 0.5) - 1.0;
		double octave = std::sin(2.0 * two_pi * phase);
		float value = static_cast<float>(0.65 * sine + 0.3 * triangle + 0.08 * octave);
		bus.add_panned(first + i, value * env.at(t, length) * level, pan);
	}
}

void play_pluck(StereoBuffer &bus, double start, int note, float level, float pan, uint32_t seed)
{
	const double length = 0.9;
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(length);
	// The length of the noise loop sets the pitch, rounded to whole samples: 440 Hz needs 100.2
	// and gets 100. The rounding error weighs more on high notes.
	int period = static_cast<int>(std::lround(arrangement::sample_rate / midi_to_hz(note)));
	std::vector<float> line(period);
	Noise noise(seed);
	SvFilter excite;
	for(float &s : line) {
		excite.process(noise.next(), 3500.0, 0.7);
		s = excite.low;
	}
	int pos = 0;
	float prev = 0.0f;
	for(long i = 0; i < frames; i++) {
		float cur = line[pos];
		// Averaging neighbouring samples on each trip dulls the loop, so treble dies first as on a
		// plucked string; 0.996 makes the low end decay too.
		line[pos] = 0.996f * 0.5f * (cur + prev);
		prev = cur;
		pos = (pos + 1) % period;
		// The string may still ring at the end, so the last 0.1 s fades to avoid a click.
		float fade = static_cast<float>(std::min(1.0, (length - i * sample_sec) / 0.1));
		bus.add_panned(first + i, cur * level * fade, pan);
	}
}

void play_kick(StereoBuffer &bus, double start, float level)
{
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(0.55);
	Noise click(17);
	double phase = 0.0;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		// The pitch falls from 159 Hz towards 44 Hz and passes 86 Hz after 40 ms.
		double hz = 44.0 + 115.0 * std::exp(-t / 0.04);
		phase += two_pi * hz * sample_sec;
		double body = std::sin(phase) * std::exp(-t / 0.3);
		double attack = click.next() * std::exp(-t / 0.003) * 0.35;
		float value = soft_clip(static_cast<float>(1.6 * (body + attack)));
		bus.add_panned(first + i, value * level, 0.0f);
	}
}

void play_snare(StereoBuffer &bus, double start, float level, uint32_t seed)
{
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(0.4);
	Noise noise(seed);
	SvFilter band, air;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		double tone = std::sin(two_pi * 185.0 * t) * std::exp(-t / 0.06) * 0.55;
		float n = noise.next();
		// One noise sample drives both filters, so the two parts of the rattle come from the same
		// burst.
		band.process(n, 2200.0, 0.6);
		air.process(n, 6000.0, 0.7);
		double rattle = (band.band + 0.5 * air.high) * std::exp(-t / 0.13);
		bus.add_panned(first + i, static_cast<float>((tone + rattle) * level), -0.05f);
	}
}

void play_hat(StereoBuffer &bus, double start, float level, bool open, uint32_t seed)
{
	long first = seconds_to_frame(start);
	double decay = open ? 0.22 : 0.035;
	// After seven decay times the level is below 0.1%, so the cut is inaudible: 0.245 s closed,
	// 1.54 s open.
	long frames = seconds_to_frame(decay * 7.0);
	Noise noise(seed);
	SvFilter filter;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		filter.process(noise.next(), 8000.0, 0.8);
		bus.add_panned(first + i, static_cast<float>(filter.high * std::exp(-t / decay) * level),
		               0.3f);
	}
}

void play_crash(StereoBuffer &bus, double start, float level, uint32_t seed)
{
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(3.5);
	// Separate noise for each side makes the crash wide. It uses up seed and seed + 1.
	Noise noise_l(seed), noise_r(seed + 1);
	SvFilter filter_l, filter_r;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		filter_l.process(noise_l.next(), 5000.0, 0.7);
		filter_r.process(noise_r.next(), 5000.0, 0.7);
		float env = static_cast<float>(std::exp(-t / 0.9) * std::min(1.0, t / 0.002) * level);
		bus.add(first + i, filter_l.high * env, filter_r.high * env);
	}
}

void play_impact(StereoBuffer &bus, double start, float level)
{
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(2.0);
	double phase = 0.0;
	for(long i = 0; i < frames; i++) {
		double t = i * sample_sec;
		phase += two_pi * (38.0 + 30.0 * std::exp(-t / 0.15)) * sample_sec;
		float value = static_cast<float>(std::sin(phase) * std::exp(-t / 0.6));
		bus.add_panned(first + i, soft_clip(1.4f * value) * level, 0.0f);
	}
}

void play_riser(StereoBuffer &bus, double start, double length, float level, uint32_t seed)
{
	long first = seconds_to_frame(start);
	long frames = seconds_to_frame(length);
	Noise noise_l(seed), noise_r(seed + 1);
	SvFilter filter_l, filter_r;
	for(long i = 0; i < frames; i++) {
		double along = static_cast<double>(i) / frames;
		// An exponential sweep rises by equal intervals in equal times: 250 Hz at the start, about
		// 1581 Hz halfway and close to 10 kHz at the end.
		double cutoff = 250.0 * std::pow(40.0, along);
		filter_l.process(noise_l.next(), cutoff, 2.5);
		filter_r.process(noise_r.next(), cutoff * 1.05, 2.5);
		// The level is a quarter of its peak halfway and is loudest on the last frame, with no
		// release after it.
		float env = static_cast<float>(along * along * level);
		bus.add(first + i, filter_l.band * env, filter_r.band * env);
	}
}
