// gourdfall-tempo SOUNDTRACK: the tempo and first beat of an audio file, found with aubio's
// beat tracker and its beats fitted with one straight grid. A program of its own so that
// the studio does not load aubio, whose decoding libraries keep memory only thread-local
// storage reaches. It answers in lines the studio reads, with status 0:
//   bpm=96.015270000000001
//   first_beat_ms=16.489999999999998
// or with status 1: error=no steady beat found in SOUNDTRACK
// DEPENDENCIES: aubio (source reading and tempo tracking).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <aubio/aubio.h>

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

// The tempo in beats a minute and the first beat in milliseconds, or false with the reason.
static bool detect(const char *audio_path, double *bpm, double *first_ms, std::string *reason)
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
	*bpm = 60.0 / period;
	*first_ms = first * 1000.0;
	return true;
}

int main(int argc, char **argv)
{
	if(argc != 2) {
		fputs("usage: gourdfall-tempo SOUNDTRACK\n", stderr);
		return 2;
	}
	double bpm, first_ms;
	std::string reason;
	if(!detect(argv[1], &bpm, &first_ms, &reason)) {
		// one line, whatever the file's name holds
		std::replace_if(
		    reason.begin(), reason.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
		printf("error=%s\n", reason.c_str());
		return 1;
	}
	// as many digits as a double needs to be read back the same
	printf("bpm=%.17g\nfirst_beat_ms=%.17g\n", bpm, first_ms);
	return fflush(stdout) == 0 ? 0 : 1;
}
