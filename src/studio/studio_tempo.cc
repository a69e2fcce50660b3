// The beat grid's tempo: a comment of the script read by hand, or the soundtrack's, which
// gourdfall-tempo detects in a process of its own.
#include "studio_tempo.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "capture_process.h"

namespace fs = std::filesystem;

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

const char *const tempo_program_variable = "GOURDFALL_TEMPO_PROGRAM";

// The detecting program: the one the variable names, else gourdfall-tempo beside ours.
static bool tempo_program(std::string *path, std::string *reason)
{
	const char *named = getenv(tempo_program_variable);
	if(named && *named) {
		*path = named;
		return true;
	}
	std::error_code error;
	fs::path self = fs::read_symlink("/proc/self/exe", error);
	if(error) {
		*reason = "cannot find gourdfall-tempo: /proc/self/exe: " + error.message();
		return false;
	}
	*path = (self.parent_path() / "gourdfall-tempo").string();
	return true;
}

// A whole, finite number and nothing around it.
static bool read_number(const std::string &text, double *value)
{
	if(text.empty() || isspace((unsigned char)text[0])) return false;
	char *end;
	*value = strtod(text.c_str(), &end);
	return *end == '\0' && std::isfinite(*value);
}

// Its answer: a "bpm=" and a "first_beat_ms=" line, each once, and no other line.
static bool read_tempo_answer(const std::string &answer, double *bpm, double *first_ms)
{
	bool have_bpm = false, have_first = false;
	size_t start = 0;
	while(start < answer.size()) {
		size_t end = answer.find('\n', start);
		if(end == std::string::npos) return false; // cut short
		std::string line = answer.substr(start, end - start);
		start = end + 1;
		size_t equals = line.find('=');
		if(equals == std::string::npos) return false;
		std::string key = line.substr(0, equals), value = line.substr(equals + 1);
		bool *seen = key == "bpm" ? &have_bpm : key == "first_beat_ms" ? &have_first : nullptr;
		if(!seen || *seen || !read_number(value, key == "bpm" ? bpm : first_ms)) return false;
		*seen = true;
	}
	return have_bpm && have_first && *bpm > 0 && *first_ms >= 0;
}

bool detect_tempo(const char *audio_path, StudioTempo *out, std::string *reason)
{
	std::string program, answer, failure;
	if(!tempo_program(&program, reason)) return false;
	if(!read_process({program, audio_path}, &answer, &failure)) {
		// its own reason when it gave one, else how it failed
		const std::string key = "error=";
		bool one_line = answer.size() > key.size() + 1 && answer.find('\n') == answer.size() - 1;
		*reason = one_line && answer.rfind(key, 0) == 0
		              ? answer.substr(key.size(), answer.size() - key.size() - 1)
		              : failure;
		return false;
	}
	double bpm, first_ms;
	if(!read_tempo_answer(answer, &bpm, &first_ms)) {
		*reason = program + " gave no tempo for " + audio_path;
		return false;
	}
	out->bpm = bpm;
	out->first_beat_ms = first_ms;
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
