// Command-line parsing for gourdfall-capture. A hand-made loop rather than getopt_long,
// which takes any unambiguous abbreviation: "--fp 30" or "--qu" would start a capture.
#include "capture_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The ranges in capture_usage() and in the messages of apply() are written out by hand, so a
// change to one of these limits has to be made there too.
static const int max_fps = 240;
// Applied twice: to each side of --size as it is parsed, then in check_combination() to the sides
// after supersampling.
static const int max_side = 16384; // the driver's own limit is checked once a context exists
static const int max_jobs = 64;
static const int max_segments = 10000;
static const int max_supersample = 4;

static const char *const x264_presets[] = {"ultrafast", "superfast", "veryfast", "faster",
                                           "fast",      "medium",    "slow",     "slower",
                                           "veryslow",  "placebo"};

// Matches against preset_name(), so each spelling lives in one place. A new preset must be added
// to this list and to that switch; without a case there it would share the name "standard".
// *preset is left alone when nothing matches.
bool parse_preset(const char *name, Preset *preset)
{
	for(Preset p : {Preset::standard, Preset::party, Preset::archive}) {
		if(strcmp(name, preset_name(p)) == 0) {
			*preset = p;
			return true;
		}
	}
	return false;
}

const char *preset_name(Preset preset)
{
	switch(preset) {
	case Preset::party:
		return "party";
	case Preset::archive:
		return "archive";
	default:
		return "standard";
	}
}

bool is_x264_preset(const char *name)
{
	for(const char *p : x264_presets)
		if(strcmp(name, p) == 0) return true;
	return false;
}

std::string x264_preset_names()
{
	std::string names;
	for(const char *p : x264_presets)
		names += (names.empty() ? "" : ", ") + std::string(p);
	return names;
}

// k counts from 1, as in --segment K/N, and neither number is padded: 2 and 8 give
// "gourdfall-2-of-8.nut". The usage text spells out the same pattern.
std::string segment_file_name(int k, int n)
{
	return "gourdfall-" + std::to_string(k) + "-of-" + std::to_string(n) + ".nut";
}

const char *capture_usage()
{
	return "Usage: gourdfall-capture [options]\n"
	       "       gourdfall-capture --join SEGMENT... -o FILE\n"
	       "Renders the show offline, frame by frame, to a video (H.264 + AAC) or PNG frames.\n"
	       "\n"
	       "  --fps R        frames per second: a whole number from 1 to 240, or a ratio such\n"
	       "                 as 30000/1001 or 60000/1001 (default 60)\n"
	       "  --size WxH     frame size in pixels (default 1280x720); even for a video\n"
	       "  --supersample N  draw each frame at N x N times the size and average each\n"
	       "                 N x N block into one pixel: smooth edges (1 to 4, default 1)\n"
	       "  --from T       start at T of show time (default 0): seconds, M:SS or H:MM:SS,\n"
	       "                 each with a fraction if need be (65.5, 1:05.5, 0:01:05.5)\n"
	       "  --to T         end before T (default: where the show ends)\n"
	       "  -o FILE        the video to write (default gourdfall.mp4); its ending chooses the\n"
	       "                 container: .mp4, .mkv or .mov; '-' streams Matroska to stdout\n"
	       "  --png DIR      write DIR/frame_NNNNNN.png and DIR/audio.wav instead of a video\n"
	       "  -y, --force    replace an existing video, or the frames in a --png folder\n"
	       "  -q, --quiet    no progress line, only errors (and party rule warnings)\n"
	       "  --progress FILE  progress for programs instead of the progress line, every half\n"
	       "                 second: frame=, total_frames=, fps=, out_time= and\n"
	       "                 progress=continue (at the end progress=end); '-' standard output\n"
	       "  --help         this text\n"
	       "  --version      the version\n"
	       "\n"
	       "Encoding:\n"
	       "  --preset NAME  standard (default): H.264 High, constant quality (crf 18), AAC\n"
	       "                 party: H.264 Main at a level fitting size and rate, a constant\n"
	       "                 bit rate (10 Mb/s at 1920x1080, scaled by pixel count, at least\n"
	       "                 6 Mb/s; --bitrate sets another), AAC-LC\n"
	       "                 archive: lossless FFV1 and FLAC in Matroska (.mkv)\n"
	       "  --crf N        H.264 constant quality, 0 (lossless) to 51\n"
	       "  --bitrate R    H.264 bit rate in bits per second, e.g. 8M or 8000k\n"
	       "  --x264-preset P  x264's speed preset, ultrafast to placebo (default fast)\n"
	       "  --x264-threads N  x264's threads, 1 to 128 (default its own choice; --jobs gives\n"
	       "                 each process its share of the cores)\n"
	       "  --audio-rate R  the sound at 44100 or 48000 samples per second (default the\n"
	       "                 soundtrack's 44100), resampled by ffmpeg (soxr where it has it)\n"
	       "With --preset party, a bit rate under 6 Mb/s, a level above 4.1 or a rate over\n"
	       "60 fps is warned of before the run. A video's closing line gives what was written.\n"
	       "Every video is BT.709, tagged so; an MP4 or MOV has its index at the front.\n"
	       "\n"
	       "Side by side and across machines:\n"
	       "  --jobs N       render N runs of frames in N processes at once, then join them\n"
	       "                 (default for 10 s or more: 4 with 12 cores or more, 2 with 6)\n"
	       "  --segment K/N  render only run K of N, as video alone, to -o FILE.nut (default\n"
	       "                 gourdfall-K-of-N.nut), or with --png its frames, numbered as in\n"
	       "                 the whole stretch\n"
	       "  --join SEGMENT...  join all N segments into -o FILE, with the sound encoded once\n"
	       "\n"
	       "Exit status: 0 done, 1 failed, 2 bad option; stopped by Ctrl-C 130, SIGTERM 143,\n"
	       "SIGHUP 129, with what was captured until then a complete, playable file (a second\n"
	       "signal ends at once). An existing output is never replaced without --force.\n";
}

// The whole text must be one decimal number from lo to hi: "12x" fails because strtol stops at the
// x, and an empty text because it does not move at all. *value is written only on success, so a
// caller's default survives a bad argument.
bool parse_int(const char *text, long lo, long hi, long *value)
{
	char *end;
	// strtol sets errno on overflow but does not clear it on success, so an old error would
	// otherwise refuse a good number.
	errno = 0;
	long v = strtol(text, &end, 10);
	if(end == text || *end || errno || v < lo || v > hi) return false;
	*value = v;
	return true;
}

// The type of the value pointer picks between this and the long version. The range is checked as a
// long before narrowing, and since lo and hi are ints the cast loses nothing.
static bool parse_int(const char *text, int lo, int hi, int *value)
{
	long v;
	if(!parse_int(text, (long)lo, (long)hi, &v)) return false;
	*value = (int)v;
	return true;
}

// Stricter than strtol, which also takes a sign or leading spaces. The length limits let callers
// demand exactly two digits, or keep a number short enough to convert.
static bool all_digits(const std::string &s, size_t min, size_t max)
{
	return s.size() >= min && s.size() <= max &&
	       s.find_first_not_of("0123456789") == std::string::npos;
}

// "M:SS(.fff)" or "H:MM:SS(.fff)" as the seconds text it stands for ("1:05.1" is "65.1"),
// so that both forms read as the very same number; "" if text is not in either form.
static std::string clock_as_seconds(const std::string &text)
{
	// Collects the fields before the last colon and leaves start at the seconds: "0:01:05.5" gives
	// the fields "0" and "01", with "05.5" still to read.
	std::vector<std::string> fields;
	size_t start = 0, colon;
	while((colon = text.find(':', start)) != std::string::npos) {
		fields.push_back(text.substr(start, colon - start));
		start = colon + 1;
	}
	if(fields.empty() || fields.size() > 2) return "";
	// Searched for from the seconds onwards, so a dot in an earlier field stays in that field and
	// fails its digit check.
	size_t dot = text.find('.', start);
	std::string sec = text.substr(start, dot == std::string::npos ? dot : dot - start);
	// The fraction keeps its dot, so it can be put back unchanged at the end; a dot with no digit
	// after it is refused below.
	std::string fraction = dot == std::string::npos ? "" : text.substr(dot);
	// Exactly two digits with the first at most 5, which is 00 to 59.
	if(!all_digits(sec, 2, 2) || sec[0] > '5') return "";
	if(!fraction.empty() && !all_digits(fraction.substr(1), 1, 20)) return "";
	// the first field any whole number (within reason), a field after it two digits below 60
	if(!all_digits(fields[0], 1, 9)) return "";
	long whole = strtol(fields[0].c_str(), nullptr, 10);
	// With one field, whole is already minutes; with two it is hours, turned into minutes here so
	// that the last line serves both forms.
	if(fields.size() == 2) {
		if(!all_digits(fields[1], 2, 2) || fields[1][0] > '5') return "";
		whole = whole * 60 + strtol(fields[1].c_str(), nullptr, 10);
	}
	// For "0:01:05.5", whole is 0 * 60 + 1 = 1, then 1 * 60 + 5 = 65, and ".5" is appended as text
	// to give "65.5". The fraction goes through no arithmetic here, so no rounding can set it
	// apart from a typed 65.5.
	return std::to_string(whole * 60 + strtol(sec.c_str(), nullptr, 10)) + fraction;
}

bool parse_seconds(const char *text, double *value)
{
	// Declared outside the if because text may point into it until strtod has finished.
	std::string clock;
	if(strchr(text, ':')) {
		clock = clock_as_seconds(text);
		if(clock.empty()) return false;
		text = clock.c_str();
	}
	char *end;
	errno = 0;
	double v = strtod(text, &end);
	// strtod also reads "inf" and "nan", which isfinite() refuses. Negative times are refused too,
	// so check_combination() can read a negative end time as --to not given.
	if(end == text || *end || errno || !std::isfinite(v) || v < 0) return false;
	*value = v;
	return true;
}

// "A/B" with each part a whole number in its range.
static bool parse_pair(const std::string &s, char sep, long lo1, long hi1, long lo2, long hi2,
                       long *a, long *b)
{
	// Splits at the first separator; a second one lands in the latter part, where parse_int()
	// refuses it. *a may already be written when the second part fails, so callers pass locals and
	// copy them only on success.
	size_t at = s.find(sep);
	return at != std::string::npos && parse_int(s.substr(0, at).c_str(), lo1, hi1, a) &&
	       parse_int(s.substr(at + 1).c_str(), lo2, hi2, b);
}

bool parse_rate(const char *text, FrameRate *fps)
{
	// A plain whole number keeps the denominator 1. A ratio must also come to between 1 and 240
	// frames per second, tested by multiplying so that nothing is rounded: 30000/1001 passes, as
	// 30000 lies between 1001 and 240 * 1001 = 240240, while 1/2 does not.
	long num, den = 1;
	std::string s = text;
	if(s.find('/') == std::string::npos) {
		if(!parse_int(text, 1L, (long)max_fps, &num)) return false;
	} else if(!parse_pair(s, '/', 1, 1000000, 1, 1000000, &num, &den) || num < den ||
	          num > max_fps * den) {
		return false;
	}
	*fps = FrameRate(num, den);
	return true;
}

// K counts from 1 and may equal N; main() takes one off before it asks for the stretch. Both
// outputs stay untouched on failure.
bool parse_segment(const char *text, int *k, int *n)
{
	long a, b;
	if(!parse_pair(text, '/', 1, max_segments, 1, max_segments, &a, &b) || a > b) return false;
	*k = (int)a;
	*n = (int)b;
	return true;
}

// 8000000, 8000k or 8M: bits per second, from 10k to 1000M.
static bool parse_bitrate(const char *text, long *bits)
{
	std::string s = text;
	long scale = 1;
	// Either case of k is taken, but for millions only a capital M. A suffix with no number before
	// it leaves an empty string, which parse_int() refuses.
	if(!s.empty() && (s.back() == 'k' || s.back() == 'K')) scale = 1000;
	if(!s.empty() && s.back() == 'M') scale = 1000000;
	if(scale > 1) s.pop_back();
	long v;
	// The upper limit is divided by the scale first, so the multiplication cannot overflow: with
	// M, v may be at most 1000. The lower limit is tested on the product: 9k is 9000 and refused,
	// 10k passes.
	if(!parse_int(s.c_str(), 1L, 1000000000L / scale, &v) || v * scale < 10000) return false;
	*bits = v * scale;
	return true;
}

static std::string quoted(const char *text)
{
	return std::string("'") + text + "'";
}

// For messages only: %g keeps six significant digits, so 1234.5678 reads as 1234.57.
static std::string seconds_text(double sec)
{
	char text[32];
	snprintf(text, sizeof text, "%g", sec);
	return text;
}

// Links an option's spelling to its effect. A new option needs a value here, a row in long_options
// and a case in apply(); unless goes_with_join() names it as well, it is refused beside --join.
enum Code {
	OPT_FPS,
	OPT_SIZE,
	OPT_FROM,
	OPT_TO,
	OPT_PNG,
	OPT_OUTPUT,
	OPT_QUIET,
	OPT_FORCE,
	OPT_HELP,
	OPT_VERSION,
	OPT_PRESET,
	OPT_CRF,
	OPT_BITRATE,
	OPT_X264_PRESET,
	OPT_X264_THREADS,
	OPT_JOBS,
	OPT_SEGMENT,
	OPT_JOIN,
	OPT_PROGRESS,
	OPT_SUPERSAMPLE,
	OPT_AUDIO_RATE
};

struct LongOption {
	const char *name;
	Code code;
	// Decides whether parse_arguments() takes the next argument as the value. Where this is false,
	// apply() gets a null arg, so that option's case must not read it.
	bool takes_value;
};

// What a join takes beside its segments: where the video goes and how the run behaves, never
// what would make the segments (their stretch, size, rate or encoding).
static bool goes_with_join(Code code)
{
	switch(code) {
	case OPT_OUTPUT:
	case OPT_QUIET:
	case OPT_FORCE:
	case OPT_HELP:
	case OPT_VERSION:
	// --join has to allow itself, or it would be recorded as an option that does not go with a
	// join.
	case OPT_JOIN:
		return true;
	default:
		return false;
	}
}

// --join is marked as taking no value because its segments are gathered as positional arguments,
// so they may stand before it, after it or between other options.
static const LongOption long_options[] = {
    {"fps", OPT_FPS, true},
    {"size", OPT_SIZE, true},
    {"from", OPT_FROM, true},
    {"to", OPT_TO, true},
    {"png", OPT_PNG, true},
    {"output", OPT_OUTPUT, true},
    {"quiet", OPT_QUIET, false},
    {"force", OPT_FORCE, false},
    {"help", OPT_HELP, false},
    {"preset", OPT_PRESET, true},
    {"crf", OPT_CRF, true},
    {"bitrate", OPT_BITRATE, true},
    {"x264-preset", OPT_X264_PRESET, true},
    {"x264-threads", OPT_X264_THREADS, true},
    {"jobs", OPT_JOBS, true},
    {"segment", OPT_SEGMENT, true},
    {"join", OPT_JOIN, false},
    {"version", OPT_VERSION, false},
    {"progress", OPT_PROGRESS, true},
    {"supersample", OPT_SUPERSAMPLE, true},
    {"audio-rate", OPT_AUDIO_RATE, true},
};

// The long option this one starts, to suggest for an abbreviation; null if none.
static const char *completion(const std::string &name)
{
	const char *found = nullptr;
	for(const LongOption &o : long_options) {
		if(!name.empty() && strncmp(o.name, name.c_str(), name.size()) == 0) {
			// A second match makes the start ambiguous, so nothing is suggested: "qu" finds quiet,
			// but "pr" fits both preset and progress.
			if(found) return nullptr;
			found = o.name;
		}
	}
	return found;
}

// Stores one option in *opt, or explains in *error what was expected. Given twice, an option's
// later value replaces the earlier. shown is the option as written; it is empty for -q, -y and -h,
// whose cases produce no message.
static bool apply(CaptureOptions *opt, Code code, const std::string &shown, const char *arg,
                  std::string *error)
{
	switch(code) {
	case OPT_FPS:
		if(parse_rate(arg, &opt->fps)) return true;
		*error = "--fps: expected a whole number of frames per second from 1 to 240, or a ratio "
		         "such as 30000/1001, got " +
		         quoted(arg);
		return false;
	case OPT_SIZE: {
		long w, h;
		if(parse_pair(arg, 'x', 1, max_side, 1, max_side, &w, &h)) {
			opt->width = (int)w;
			opt->height = (int)h;
			return true;
		}
		*error = "--size: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (e.g. "
		         "1920x1080), got " +
		         quoted(arg);
		return false;
	}
	case OPT_FROM:
	case OPT_TO:
		// Both times share one parser and one message; code picks the field to fill.
		if(parse_seconds(arg, code == OPT_FROM ? &opt->from : &opt->to)) return true;
		*error = shown +
		         ": expected a time of the show: seconds, M:SS or H:MM:SS (0 or more), got " +
		         quoted(arg);
		return false;
	case OPT_PNG:
	case OPT_OUTPUT:
		// An empty png_dir means elsewhere that --png was not given, so an empty name must be
		// stopped here instead of being taken for no option.
		if(!*arg) {
			*error = shown + ": needs a name, got an empty one";
			return false;
		}
		if(code == OPT_OUTPUT) {
			opt->output = arg;
			// Kept apart from the name, since output can hold a default: the clash with --png and
			// the default segment name both depend on whether -o was really given.
			opt->output_given = true;
		} else {
			opt->png_dir = arg;
		}
		return true;
	case OPT_QUIET:
		opt->quiet = true;
		return true;
	case OPT_FORCE:
		opt->force = true;
		return true;
	case OPT_HELP:
		opt->help = true;
		return true;
	case OPT_VERSION:
		opt->version = true;
		return true;
	case OPT_PRESET:
		if(parse_preset(arg, &opt->preset)) return true;
		*error = "--preset: expected standard, party or archive, got " + quoted(arg);
		return false;
	case OPT_CRF:
		// 0 is a real quality here, so later checks treat a negative crf, not 0, as not given.
		if(parse_int(arg, 0, 51, &opt->crf)) return true;
		*error = "--crf: expected a whole number from 0 to 51, got " + quoted(arg);
		return false;
	case OPT_BITRATE:
		if(parse_bitrate(arg, &opt->bitrate)) return true;
		*error = "--bitrate: expected bits per second from 10k to 1000M (e.g. 8M or 8000k), got " +
		         quoted(arg);
		return false;
	case OPT_X264_PRESET:
		if(is_x264_preset(arg)) {
			opt->x264_preset = arg;
			return true;
		}
		*error = "--x264-preset: expected one of " + x264_preset_names() + ", got " + quoted(arg);
		return false;
	case OPT_X264_THREADS:
		// Starts at 1 because 0 threads stands for no choice made, as it does for jobs below.
		if(parse_int(arg, 1, 128, &opt->x264_threads)) return true;
		*error =
		    "--x264-threads: expected a whole number of threads from 1 to 128, got " + quoted(arg);
		return false;
	case OPT_JOBS:
		if(parse_int(arg, 1, max_jobs, &opt->jobs)) return true;
		*error = "--jobs: expected a whole number of processes from 1 to 64, got " + quoted(arg);
		return false;
	case OPT_SEGMENT:
		// Sets both numbers together; a nonzero segments is what the rest of the program tests to
		// see whether this run is one segment.
		if(parse_segment(arg, &opt->segment, &opt->segments)) return true;
		*error = "--segment: expected K/N with 1 <= K <= N (e.g. 2/8), got " + quoted(arg);
		return false;
	case OPT_JOIN:
		// Only marks the run as a join; parse_arguments() moves the segment names into opt->join
		// once all arguments are read.
		opt->joining = true;
		return true;
	case OPT_PROGRESS:
		// An empty progress name means no progress output was asked for, so accepting one would
		// silently drop the request.
		if(!*arg) {
			*error = "--progress: needs a name, got an empty one";
			return false;
		}
		opt->progress = arg;
		return true;
	case OPT_SUPERSAMPLE:
		if(parse_int(arg, 1, max_supersample, &opt->supersample)) return true;
		*error = "--supersample: expected a whole number from 1 to 4, got " + quoted(arg);
		return false;
	case OPT_AUDIO_RATE:
		// Compared as text, so only these two exact spellings reach atoi() and it cannot fail.
		if(!strcmp(arg, "44100") || !strcmp(arg, "48000")) {
			opt->audio_rate = atoi(arg);
			return true;
		}
		*error = "--audio-rate: expected 44100 or 48000, got " + quoted(arg);
		return false;
	}
	// Each Code has a case above that returns, so this is reached only by a value added to the
	// enum without one.
	return false;
}

// Every argument in turn: long options exactly as named, with "=VALUE" or the next argument
// as their value; -o, -q and -h; "--" ends the options; the rest are positional.
// *not_for_join: the first option given that a join does not take, as written.
static bool parse_arguments(int argc, char **argv, CaptureOptions *opt,
                            std::vector<std::string> *positional, std::string *not_for_join,
                            std::string *error)
{
	for(int i = 1; i < argc; i++) {
		std::string a = argv[i];
		// What follows is positional even if it starts with a dash, so a segment named "-a.nut"
		// can be joined. Without --join such arguments are refused later as unexpected.
		if(a == "--") {
			positional->insert(positional->end(), argv + i + 1, argv + argc);
			break;
		}
		// A lone "-" and an empty argument are positional. The length test comes first, so a[1]
		// can be read below.
		if(a.size() < 2 || a[0] != '-') {
			positional->push_back(a);
			continue;
		}
		Code code;
		std::string shown;
		const char *value = nullptr;
		if(a[1] == '-') {
			// Only the first "=" splits, so a value may hold more of them: "--output=a=b.mp4"
			// gives the name "output" and the value "a=b.mp4".
			size_t eq = a.find('=');
			std::string name = a.substr(2, eq == std::string::npos ? eq : eq - 2);
			const LongOption *match = nullptr;
			for(const LongOption &o : long_options)
				if(name == o.name) match = &o;
			if(!match) {
				*error = "unknown option: --" + name;
				if(const char *full = completion(name)) {
					*error +=
					    " (options are not abbreviated: did you mean --" + std::string(full) + "?)";
				}
				return false;
			}
			code = match->code;
			shown = "--" + name;
			if(eq != std::string::npos) {
				if(!match->takes_value) {
					*error = "option " + shown + " takes no value";
					return false;
				}
				// "--fps=" gives an empty value and does not reach for the next argument; the
				// option's own check then refuses it.
				value = argv[i] + eq + 1;
			} else if(match->takes_value) {
				if(i + 1 >= argc) {
					*error = "option " + shown + " needs a value";
					return false;
				}
				// Taken whatever it looks like, so "--output -" works, and "--to --quiet" reads
				// "--quiet" as the time. The increment keeps the loop from reading the value again
				// as an option.
				value = argv[++i];
			}
		} else if(a == "-q") {
			// The single-letter flags must match the whole argument, so "-qy" is an unknown option
			// and not two flags.
			code = OPT_QUIET;
		} else if(a == "-y") {
			code = OPT_FORCE;
		} else if(a == "-h") {
			code = OPT_HELP;
		} else if(a[1] == 'o') {
			code = OPT_OUTPUT;
			shown = "-o";
			// The value may be joined on, as in "-oshow.mp4". Nothing is stripped, so
			// "-o=show.mp4" names a file "=show.mp4".
			if(a.size() > 2) {
				value = argv[i] + 2;
			} else if(i + 1 < argc) {
				value = argv[++i];
			} else {
				*error = "option -o needs a value";
				return false;
			}
		} else {
			*error = "unknown option: " + a;
			return false;
		}
		if(!apply(opt, code, shown, value, error)) return false;
		// Recorded whether or not --join has been seen yet, because it may still follow;
		// check_combination() judges it once everything is read.
		if(!goes_with_join(code) && not_for_join->empty()) *not_for_join = shown;
	}
	// Done after the loop, so the place of --join does not matter. Emptying the positional list
	// lets the caller treat anything left in it as an error.
	if(opt->joining) {
		opt->join = *positional;
		positional->clear();
	}
	return true;
}

// Options that cannot go together, and what the output's name allows.
static bool check_combination(const CaptureOptions &opt, const std::string &not_for_join,
                              std::string *error)
{
	// The checks run in order and the first that fails gives the message. The caller must have
	// filled in the default segment name before this.
	bool png = !opt.png_dir.empty();
	if(opt.output_given && png) {
		*error = "-o and --png: choose one output, a video or PNG frames";
		return false;
	}
	// Tests values, not whether an option was typed, so an explicit "--preset standard" still goes
	// with --png.
	bool encoding = opt.crf >= 0 || opt.bitrate > 0 || !opt.x264_preset.empty() ||
	                opt.preset != Preset::standard;
	if(png && encoding) {
		*error = "--png writes frames as they are: --preset, --crf, --bitrate and --x264-preset "
		         "are for a video";
		return false;
	}
	if(png && opt.x264_threads) {
		*error = "--png writes frames as they are: --x264-threads is for a video";
		return false;
	}
	if(png && opt.audio_rate) {
		*error = "--png writes the soundtrack's own samples: --audio-rate is for a video";
		return false;
	}
	// Each side and the factor passed on their own, but their product may not: 8192x4320 at 2 is
	// drawn at 16384x8640 and passes, at 3 it would be 24576 wide and is refused.
	long drawn_width = (long)opt.width * opt.supersample,
	     drawn_height = (long)opt.height * opt.supersample;
	if(drawn_width > max_side || drawn_height > max_side) {
		*error = "--size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) +
		         " with --supersample " + std::to_string(opt.supersample) +
		         ": each frame is drawn at " + std::to_string(drawn_width) + "x" +
		         std::to_string(drawn_height) + ", over " + std::to_string(max_side) +
		         " pixels a side";
		return false;
	}
	if(opt.crf >= 0 && opt.bitrate > 0) {
		*error = "--crf and --bitrate: choose one, constant quality or a bit rate";
		return false;
	}
	if(opt.preset == Preset::archive &&
	   (opt.crf >= 0 || opt.bitrate > 0 || !opt.x264_preset.empty())) {
		*error =
		    "--preset archive is lossless FFV1: --crf, --bitrate and --x264-preset do not apply";
		return false;
	}
	if(opt.preset == Preset::archive && opt.x264_threads) {
		*error = "--preset archive is lossless FFV1: --x264-threads does not apply";
		return false;
	}
	// --bitrate stays allowed with party, where it replaces the preset's own rate.
	if(opt.preset == Preset::party && opt.crf >= 0) {
		*error = "--preset party sets a bit rate: give --bitrate rather than --crf";
		return false;
	}
	if(opt.progress == "-" && !png && opt.output == "-") {
		*error = "--progress -: the video goes to standard output; name a file for the progress";
		return false;
	}
	// Any --jobs counts, even --jobs 1, since 0 is the value for not given.
	if(opt.jobs && opt.segments) {
		*error = "--jobs and --segment: a segment is one process's share; choose one";
		return false;
	}
	if(opt.joining) {
		if(opt.join.empty()) {
			*error = "--join: name the segment files to join";
			return false;
		}
		if(!not_for_join.empty()) {
			*error = "--join takes the segments as they were made: only -o, -q and --force go "
			         "with it, not " +
			         not_for_join;
			return false;
		}
		return true; // the output's name is checked with the segments' preset
	}
	// A negative end means --to was not given. Equal times are refused as an empty stretch.
	// Whether --from lies inside the show is for main() to find out, once it has read the show's
	// length.
	if(opt.to >= 0 && opt.to <= opt.from) {
		*error = "--to: must be after --from, got a stretch from " + seconds_text(opt.from) +
		         " to " + seconds_text(opt.to) + " s";
		return false;
	}
	return true; // the output's name and kind are checked with the output itself
}

// Reads every argument before judging how they fit together, so the order of options does not
// matter to the combination checks. On failure *opt may be partly filled and should not be used.
bool parse_capture_options(int argc, char **argv, CaptureOptions *opt, std::string *error)
{
	std::vector<std::string> positional;
	std::string not_for_join;
	if(!parse_arguments(argc, argv, opt, &positional, &not_for_join, error)) return false;
	if(!positional.empty()) {
		*error = "unexpected argument: " + quoted(positional[0].c_str());
		return false;
	}
	// Comes before the combination checks, so --help works beside options that clash; an unknown
	// or malformed option is still an error.
	if(opt->help || opt->version) return true;
	if(opt->segments > 0 && !opt->output_given && opt->png_dir.empty()) {
		opt->output = segment_file_name(opt->segment, opt->segments);
	}
	return check_combination(*opt, not_for_join, error);
}

// main() reads this environment variable after parsing and, when it is set, takes relative names
// as starting from the folder it holds.
const char *const start_dir_variable = "GOURDFALL_START_DIR";

static void resolve_name(const std::string &dir, std::string *name)
{
	// Left alone are an empty name, which means not given, "-", which means a standard stream, and
	// an absolute path. Otherwise "/work" and "a.mp4" give "/work/a.mp4", with no second slash
	// when dir already ends in one.
	if(name->empty() || *name == "-" || (*name)[0] == '/') return;
	*name = dir + (dir.back() == '/' ? "" : "/") + *name;
}

// Must run after parsing, so that default names are covered too, and before any of these names is
// opened.
void resolve_names_from(const std::string &dir, CaptureOptions *opt)
{
	// resolve_name() reads the last character of dir, which an empty string does not have.
	if(dir.empty()) return;
	resolve_name(dir, &opt->output);
	resolve_name(dir, &opt->png_dir);
	resolve_name(dir, &opt->progress);
	for(std::string &segment : opt->join)
		resolve_name(dir, &segment);
}
