// The beat grid's tempo: a comment of the script read by hand, or aubio's beat tracker
// run over the soundtrack and its beats fitted with one straight grid.
// DEPENDENCIES: aubio (source reading and tempo tracking).
#include "studio_tempo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <vector>

#include <aubio/aubio.h>

// A number at the start of text (digits, an optional fraction), followed by "BPM" in any
// case as a word of its own; 0 when text does not start so.
static double bpm_at(const char *text)
{
	if(!isdigit((unsigned char)*text)) return 0;
	char *end;
	double bpm = strtod(text, &end);
	// strtod also reads exponents and hex, which no one writes for a tempo
	for(const char *c = text; c < end; c++) {
		if(!isdigit((unsigned char)*c) && *c != '.') return 0;
	}
	while(*end == ' ' || *end == '\t')
		end++;
	if(strncasecmp(end, "bpm", 3) != 0 || isalnum((unsigned char)end[3])) return 0;
	return std::isfinite(bpm) ? bpm : 0;
}

double script_tempo(const std::string &script_text)
{
	// as the script is read: a line ends at a newline or carriage return, and a '#'
	// anywhere starts a comment to its end
	bool in_comment = false;
	for(size_t i = 0; i < script_text.size(); i++) {
		char c = script_text[i];
		if(c == '\n' || c == '\r') {
			in_comment = false;
		} else if(!in_comment) {
			in_comment = c == '#';
		} else {
			// a number inside a word ("x96 BPM", "1.96 BPM") is not one
			char before = script_text[i - 1];
			if(isalnum((unsigned char)before) || before == '.' || before == '-' || before == '_')
				continue;
			double bpm = bpm_at(script_text.c_str() + i);
			if(bpm > 0) return bpm;
		}
	}
	return 0;
}

// aubio reports its own failures through its log; they become the reason given.
static void keep_aubio_error(int, const char *message, void *data)
{
	std::string *text = (std::string *)data;
	*text = message;
	while(!text->empty() && isspace((unsigned char)text->back()))
		text->pop_back();
}

// The beat times aubio's tracker marks through the whole file, in seconds. Its onsets are
// taken from the signal's energy: the spectral kinds follow figures off the beat (the
// show's dotted eighths, three quarters of a beat apart) as readily as the beat itself.
static bool track_beats(const char *audio_path, std::vector<double> *beats, std::string *reason)
{
	const unsigned hop = 256, window = 1024;
	std::string aubio_error;
	aubio_log_set_level_function(AUBIO_LOG_ERR, keep_aubio_error, &aubio_error);
	aubio_source_t *source = new_aubio_source(audio_path, 0, hop);
	aubio_log_reset();
	if(!source) {
		*reason = std::string("cannot read ") + audio_path +
		          (aubio_error.empty() ? "" : ": " + aubio_error);
		return false;
	}
	unsigned rate = aubio_source_get_samplerate(source);
	aubio_tempo_t *tempo = new_aubio_tempo("energy", window, hop, rate);
	fvec_t *in = new_fvec(hop), *beat = new_fvec(1);
	unsigned read = hop;
	while(read == hop) {
		aubio_source_do(source, in, &read);
		aubio_tempo_do(tempo, in, beat);
		if(beat->data[0] != 0) beats->push_back(aubio_tempo_get_last_s(tempo));
	}
	del_fvec(beat);
	del_fvec(in);
	del_aubio_tempo(tempo);
	del_aubio_source(source);
	return true;
}

static double median(std::vector<double> values)
{
	std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
	return values[values.size() / 2];
}

// Beats within this fraction of a beat of a grid line count as on it.
static const double on_grid = 0.05;

// How many beats sit on the grid of this period through the beat at anchor.
static int beats_on_grid(const std::vector<double> &beats, double period, double anchor)
{
	int count = 0;
	for(double t : beats) {
		double n = std::round((t - anchor) / period);
		if(std::fabs(t - anchor - n * period) <= on_grid * period) count++;
	}
	return count;
}

// The straight grid that most beats sit on, its period within 5% of the estimate: the
// tracker wanders while it finds the beat and drifts in places, and a median or a fit of
// all beats would follow it. The grid is then fitted to the beats on it by least squares.
// False when fewer than four beats agree on any grid.
static bool fit_grid(const std::vector<double> &beats, double *period, double *first)
{
	double best_period = *period, anchor = beats[0];
	int best = 0;
	for(double scale = 0.95; scale <= 1.05; scale += 0.0005) {
		for(double t : beats) {
			int count = beats_on_grid(beats, *period * scale, t);
			if(count > best) {
				best = count;
				best_period = *period * scale;
				anchor = t;
			}
		}
	}
	if(best < 4) return false;
	double sn = 0, st = 0, snn = 0, snt = 0, count = 0;
	for(double t : beats) {
		double n = std::round((t - anchor) / best_period);
		if(std::fabs(t - anchor - n * best_period) > on_grid * best_period) continue;
		sn += n;
		st += t;
		snn += n * n;
		snt += n * t;
		count++;
	}
	*period = (count * snt - sn * st) / (count * snn - sn * sn);
	double start = (st - *period * sn) / count;
	*first = std::fmod(start, *period);
	if(*first < 0) *first += *period;
	return true;
}

bool detect_tempo(const char *audio_path, StudioTempo *out, std::string *reason)
{
	std::vector<double> beats;
	if(!track_beats(audio_path, &beats, reason)) return false;
	double period = 0, first = 0;
	if(beats.size() >= 4) {
		std::vector<double> intervals;
		for(size_t i = 1; i < beats.size(); i++)
			intervals.push_back(beats[i] - beats[i - 1]);
		period = median(intervals);
	}
	if(period <= 0 || !fit_grid(beats, &period, &first)) {
		*reason = std::string("no steady beat found in ") + audio_path;
		return false;
	}

	out->bpm = 60.0 / period;
	out->first_beat_ms = first * 1000.0;
	out->source = audio_path;
	out->detected = true;
	return true;
}

bool studio_find_tempo(const std::string &script_text, const char *script_path,
                       const char *soundtrack_path, StudioTempo *out, std::string *reason)
{
	double bpm = script_tempo(script_text);
	if(bpm > 0) {
		*out = StudioTempo{bpm, 0, script_path, false};
		return true;
	}
	return detect_tempo(soundtrack_path, out, reason);
}

std::string tempo_text(const StudioTempo &tempo)
{
	char text[64];
	snprintf(text, sizeof text, "%.1f BPM, %s ", tempo.bpm,
	         tempo.detected ? "detected in" : "from");
	std::string line = text + tempo.source;
	snprintf(text, sizeof text, ", first beat at %.0f ms", tempo.first_beat_ms);
	return line + text;
}
