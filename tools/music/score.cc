// Sections, chords, melodies and drum patterns of the soundtrack.
#include "score.h"

#include "arrangement.h"
#include "instruments.h"

#include <algorithm>

using namespace arrangement;

namespace {

constexpr double eighth_sec = beat_sec / 2.0;
constexpr double sixteenth_sec = beat_sec / 4.0;

// One chord per bar, cycling Am F C G.
struct Chord {
	int root;             // bass note
	std::vector<int> pad; // voicing with smooth voice leading
	std::vector<int> arp; // arpeggio tones, low to high
};

const Chord &chord_of_bar(int bar)
{
	static const Chord chords[4] = {
	    {33, {45, 57, 60, 64, 69}, {69, 72, 76, 81}},
	    {29, {41, 57, 60, 65, 69}, {69, 72, 77, 81}},
	    {36, {48, 55, 60, 64, 67}, {67, 72, 76, 79}},
	    {31, {43, 55, 59, 62, 67}, {67, 71, 74, 79}},
	};
	return chords[bar % 4];
}

// A melody note: start and length in eighths from the phrase's first bar.
struct Note {
	double step;
	int pitch;
	double length;
};
using Phrase = std::vector<Note>;

// The motif: four bars that outline each chord, falling then rising.
const Phrase motif = {
    {0, 76, 3},  {3, 74, 1},  {4, 72, 1},  {5, 74, 1},  {6, 76, 2},  {8, 77, 2},  {10, 76, 1},
    {11, 74, 1}, {12, 72, 3}, {15, 69, 1}, {16, 67, 2}, {18, 72, 1}, {19, 76, 1}, {20, 79, 3},
    {23, 76, 1}, {24, 74, 2}, {26, 71, 1}, {27, 67, 1}, {28, 71, 2}, {30, 74, 2},
};

// Its answer, higher, ending open on the dominant's fifth.
const Phrase answer = {
    {0, 81, 2},  {2, 79, 1},  {3, 76, 1},  {4, 72, 2},  {6, 76, 2},  {8, 77, 3},  {11, 81, 1},
    {12, 79, 2}, {14, 77, 1}, {15, 76, 1}, {16, 76, 2}, {18, 79, 1}, {19, 76, 1}, {20, 74, 1},
    {21, 72, 1}, {22, 74, 2}, {24, 71, 3}, {27, 72, 1}, {28, 74, 4},
};

// The motif slowed to its skeleton, for the quiet break.
const Phrase skeleton = {
    {0, 69, 4},  {4, 72, 2},  {6, 76, 2},  {8, 77, 4},  {12, 76, 2}, {14, 72, 2},
    {16, 72, 4}, {20, 67, 2}, {22, 72, 2}, {24, 71, 6}, {30, 74, 2},
};

// A natural minor, as semitones above A.
const int scale[7] = {0, 2, 3, 5, 7, 8, 10};

// Moves a pitch of the A-minor scale by a number of scale steps.
int scale_shift(int pitch, int steps)
{
	int relative = pitch - 57;
	int octave = relative >= 0 ? relative / 12 : (relative - 11) / 12;
	int within = relative - octave * 12;
	int degree = 0;
	while(degree < 6 && scale[degree + 1] <= within)
		degree++;
	int moved = octave * 7 + degree + steps;
	int moved_octave = moved >= 0 ? moved / 7 : (moved - 6) / 7;
	return 57 + moved_octave * 12 + scale[moved - moved_octave * 7];
}

void play_phrase(Buses &b, const Phrase &phrase, int first_bar, int transpose, float level,
                 float pan, int harmony_steps = 0)
{
	double origin = bar_time(first_bar);
	for(const Note &n : phrase) {
		double start = origin + n.step * eighth_sec;
		double length = n.length * eighth_sec * 0.92;
		play_lead(b.lead, start, length, n.pitch + transpose, level, pan);
		if(harmony_steps) {
			int harmony = scale_shift(n.pitch, harmony_steps) + transpose;
			play_lead(b.lead, start, length, harmony, level * 0.55f, -pan);
		}
	}
}

// A scale run of eighths or sixteenths that lands on the next downbeat.
void play_run(Buses &b, int bar, int from_pitch, int notes, double step_sec, float level)
{
	double end = bar_time(bar + 1);
	for(int i = 0; i < notes; i++) {
		double start = end - (notes - i) * step_sec;
		float rise = 0.6f + 0.4f * i / notes;
		play_lead(b.lead, start, step_sec * 0.8, scale_shift(from_pitch, i), level * rise, 0.1f);
	}
}

void pad_bars(Buses &b, int first, int last, float level, float bright_from, float bright_to)
{
	for(int bar = first; bar < last; bar++) {
		double along0 = static_cast<double>(bar - first) / (last - first);
		double along1 = static_cast<double>(bar + 1 - first) / (last - first);
		float from = static_cast<float>(bright_from + (bright_to - bright_from) * along0);
		float to = static_cast<float>(bright_from + (bright_to - bright_from) * along1);
		play_pad(b.pad, bar_time(bar), bar_sec, chord_of_bar(bar).pad, level, from, to);
	}
}

// Eighth-note bass with an octave lift on the off-beats of two and four.
void bass_bars(Buses &b, int first, int last, float level, bool driving)
{
	for(int bar = first; bar < last; bar++) {
		int root = chord_of_bar(bar).root;
		if(!driving) {
			play_bass(b.bass, bar_time(bar), bar_sec * 0.95, root, level);
			continue;
		}
		for(int e = 0; e < 8; e++) {
			int note = (e == 3 || e == 7) ? root + 12 : root;
			float accent = (e % 2 == 0) ? 1.0f : 0.75f;
			play_bass(b.bass, bar_time(bar) + e * eighth_sec, eighth_sec * 0.8, note,
			          level * accent);
		}
	}
}

void arp_bars(Buses &b, int first, int last, float level_from, float level_to)
{
	static const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 3};
	uint32_t seed = 1000u + static_cast<uint32_t>(first);
	for(int bar = first; bar < last; bar++) {
		const Chord &c = chord_of_bar(bar);
		for(int s = 0; s < 16; s++) {
			double along = (bar - first + s / 16.0) / (last - first);
			float level = static_cast<float>(level_from + (level_to - level_from) * along);
			float pan = (s % 2) ? 0.45f : -0.45f;
			play_pluck(b.arp, bar_time(bar) + s * sixteenth_sec, c.arp[pattern[s % 8]], level, pan,
			           seed++);
		}
	}
}

void kick(Buses &b, double t, float level)
{
	play_kick(b.drums, t, level);
	b.kick_times.push_back(t);
}

// The full groove: four-on-the-floor, backbeat snare, sixteenth hats with open off-beats.
void groove_bars(Buses &b, int first, int last, float level)
{
	uint32_t seed = 5000u + static_cast<uint32_t>(first) * 100u;
	for(int bar = first; bar < last; bar++) {
		double t0 = bar_time(bar);
		for(int beat = 0; beat < 4; beat++)
			kick(b, t0 + beat * beat_sec, 0.9f * level);
		play_snare(b.drums, t0 + beat_sec, 0.55f * level, seed++);
		play_snare(b.drums, t0 + 3 * beat_sec, 0.55f * level, seed++);
		for(int s = 0; s < 16; s++) {
			bool open = (s % 4) == 2;
			float accent = open ? 0.2f : (s % 2 ? 0.09f : 0.14f);
			play_hat(b.drums, t0 + s * sixteenth_sec, accent * level, open, seed++);
		}
	}
}

// A build: drums thicken and a snare roll doubles its pace into the peak.
void build_drums(Buses &b, int first, int peak, float level_from, float level_to)
{
	uint32_t seed = 9000u + static_cast<uint32_t>(first) * 100u;
	int bars = peak - first;
	for(int bar = first; bar < peak; bar++) {
		double t0 = bar_time(bar);
		int from_end = peak - bar;
		for(int s = 0; s < 16; s++) {
			double along = (bar - first + s / 16.0) / bars;
			float level = static_cast<float>(level_from + (level_to - level_from) * along);
			double t = t0 + s * sixteenth_sec;
			if(s % 4 == 0 && (bar - first >= bars / 4 || s == 0)) kick(b, t, 0.85f * level);
			if(s % 2 == 0) play_hat(b.drums, t, (s % 4 ? 0.1f : 0.06f) * level, false, seed++);
			int roll_every = from_end == 1 ? 1 : (from_end == 2 ? 2 : 4);
			bool roll = from_end <= 2 ? (s % roll_every == 0) : (s == 4 || s == 12);
			if(roll && bar - first >= bars / 2 - 1)
				play_snare(b.drums, t, (0.25f + 0.35f * static_cast<float>(along)) * level, seed++);
		}
	}
	play_riser(b.fx, bar_time(std::max(first, peak - 4)),
	           bar_time(peak) - bar_time(std::max(first, peak - 4)), 0.3f * level_to, seed);
}

// The arrival at a peak: crash, a low boom and a kick on the downbeat.
void peak_hit(Buses &b, int bar, float level)
{
	play_crash(b.drums, bar_time(bar), 0.6f * level, 77u + static_cast<uint32_t>(bar));
	play_impact(b.fx, bar_time(bar), 0.9f * level);
}

} // namespace

void compose(Buses &b)
{
	// Intro: the pad swells alone; plucks join in its second half.
	pad_bars(b, intro_bar, build1_bar, 0.5f, 0.15f, 0.3f);
	arp_bars(b, intro_bar + 2, build1_bar, 0.05f, 0.12f);

	// First build: bass and plucks, then the motif over a thickening beat.
	pad_bars(b, build1_bar, theme_bar, 0.5f, 0.3f, 0.7f);
	bass_bars(b, build1_bar, theme_bar, 0.35f, false);
	arp_bars(b, build1_bar, theme_bar, 0.12f, 0.3f);
	build_drums(b, build1_bar, theme_bar, 0.35f, 0.85f);
	play_phrase(b, motif, build1_bar + 4, 0, 0.22f, 0.1f);

	// Theme: the full groove with the motif.
	peak_hit(b, theme_bar, 1.0f);
	pad_bars(b, theme_bar, break_bar, 0.55f, 0.7f, 0.7f);
	bass_bars(b, theme_bar, break_bar, 0.4f, true);
	groove_bars(b, theme_bar, break_bar, 0.85f);
	play_phrase(b, motif, theme_bar, 0, 0.3f, 0.1f);

	// Break: drums rest, the motif's skeleton floats over a darker pad.
	pad_bars(b, break_bar, build2_bar, 0.55f, 0.5f, 0.3f);
	bass_bars(b, break_bar, build2_bar, 0.3f, false);
	play_phrase(b, skeleton, break_bar, 0, 0.2f, -0.15f);

	// Second build: the motif again, then a rising run into the answer.
	pad_bars(b, build2_bar, theme2_bar, 0.55f, 0.3f, 0.8f);
	bass_bars(b, build2_bar, build2_bar + 2, 0.35f, false);
	bass_bars(b, build2_bar + 2, theme2_bar, 0.38f, true);
	arp_bars(b, build2_bar, theme2_bar, 0.1f, 0.32f);
	build_drums(b, build2_bar, theme2_bar, 0.4f, 0.9f);
	play_phrase(b, motif, build2_bar, 0, 0.24f, 0.1f);
	play_run(b, theme2_bar - 1, 69, 8, eighth_sec, 0.28f);

	// Second theme: the answer over the full groove.
	peak_hit(b, theme2_bar, 1.05f);
	pad_bars(b, theme2_bar, build3_bar, 0.55f, 0.75f, 0.75f);
	bass_bars(b, theme2_bar, build3_bar, 0.42f, true);
	groove_bars(b, theme2_bar, build3_bar, 0.88f);
	play_phrase(b, answer, theme2_bar, 0, 0.3f, 0.1f);

	// Third build, the strongest: motif an octave up, sixteenth run to the top.
	pad_bars(b, build3_bar, climax_bar, 0.6f, 0.4f, 1.0f);
	bass_bars(b, build3_bar, climax_bar, 0.42f, true);
	arp_bars(b, build3_bar, climax_bar, 0.15f, 0.38f);
	build_drums(b, build3_bar, climax_bar, 0.5f, 1.0f);
	play_phrase(b, motif, build3_bar, 12, 0.2f, 0.1f);
	play_run(b, climax_bar - 1, 69, 16, sixteenth_sec, 0.26f);

	// Climax: motif and answer high, harmonised a third below.
	peak_hit(b, climax_bar, 1.15f);
	peak_hit(b, climax_bar + 2, 0.6f);
	pad_bars(b, climax_bar, outro_bar, 0.6f, 0.9f, 0.8f);
	bass_bars(b, climax_bar, outro_bar, 0.42f, true);
	arp_bars(b, climax_bar, outro_bar, 0.3f, 0.25f);
	groove_bars(b, climax_bar, outro_bar, 0.9f);
	play_phrase(b, motif, climax_bar, 12, 0.24f, 0.1f, -2);

	// Outro: drums gone, the motif's first half, then the final chord fades out.
	play_crash(b.drums, bar_time(outro_bar), 0.3f, 5u);
	pad_bars(b, outro_bar, final_chord_bar, 0.5f, 0.6f, 0.3f);
	bass_bars(b, outro_bar, final_chord_bar, 0.3f, false);
	Phrase first_half(motif.begin(), motif.begin() + 10);
	play_phrase(b, first_half, outro_bar, 0, 0.22f, 0.1f);
	double final_start = bar_time(final_chord_bar);
	double final_hold = 2.0 * bar_sec;
	double final_release = length_sec - final_start - final_hold - 0.5;
	play_pad(b.pad, final_start, final_hold, chord_of_bar(0).pad, 0.55f, 0.3f, 0.15f,
	         final_release);
	play_bass(b.bass, final_start, final_hold, chord_of_bar(0).root, 0.3f);
	play_lead(b.lead, final_start, bar_sec, 69, 0.2f, 0.1f);
}
