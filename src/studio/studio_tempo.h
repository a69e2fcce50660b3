// The show's tempo for the studio's beat grid: named by a comment in the script, else
// detected in the soundtrack with aubio's beat tracker, run by gourdfall-tempo. Four beats
// to a bar.
#ifndef STUDIO_TEMPO_H_
#define STUDIO_TEMPO_H_

#include <string>

struct StudioTempo {
	double bpm = 0;
	double first_beat_ms = 0; // where the grid starts: 0 for a tempo named by a comment
	std::string source;       // the path the tempo came from
	bool detected = false;    // false: named by a comment in the script
};

static const int studio_beats_per_bar = 4;

// The first comment of the script naming a tempo wins (a positive number followed by
// "BPM" in any case: "# 96 BPM", "# tempo 120.5 bpm"); without one, the tempo is
// detected in the soundtrack. False with the reason when there is neither.
bool studio_find_tempo(const std::string &script_text, const char *script_path,
                       const char *soundtrack_path, StudioTempo *out, std::string *reason);

// The tempo a comment of the script names, or 0 when no comment names one.
double script_tempo(const std::string &script_text);

// The tempo and first beat aubio finds in an audio file it can read, from the program
// gourdfall-tempo: the one this variable names, else the one beside our own executable.
// False with the reason when it finds none, or cannot be run, or answers otherwise.
extern const char *const tempo_program_variable; // "GOURDFALL_TEMPO_PROGRAM"
bool detect_tempo(const char *audio_path, StudioTempo *out, std::string *reason);

// "96.0 BPM, from data/demo.script, first beat at 0 ms", or "... detected in ...".
std::string tempo_text(const StudioTempo &tempo);

#endif
