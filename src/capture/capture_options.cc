// Command-line parsing for gourdfall-capture, through getopt_long.
#include "capture_options.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

static const int max_fps = 240;
static const int max_side = 16384; // the driver's own limit is checked once a context exists

const char *capture_usage()
{
	return "Usage: gourdfall-capture [options]\n"
	       "Renders the show offline, frame by frame, to an MP4 (H.264 + AAC) or PNG frames.\n"
	       "Run it from the folder that holds data/ and sdr/.\n"
	       "\n"
	       "  --fps N        frames per second, 1 to 240 (default 60)\n"
	       "  --size WxH     frame size in pixels (default 1280x720); even for an MP4\n"
	       "  --from S       start at S seconds of show time (default 0)\n"
	       "  --to S         end before S seconds (default: where the show ends)\n"
	       "  -o FILE        the MP4 to write (default gourdfall.mp4)\n"
	       "  --png DIR      write DIR/frame_NNNNNN.png and DIR/audio.wav instead of an MP4\n"
	       "  -y, --force    replace an existing MP4, or the frames in a --png folder\n"
	       "  -q, --quiet    no progress line, only errors\n"
	       "  --help         this text\n"
	       "\n"
	       "Exit status: 0 done, 1 failed, 2 bad option; stopped by Ctrl-C 130, SIGTERM 143,\n"
	       "SIGHUP 129, with what was captured until then a complete, playable file (a second\n"
	       "signal ends at once). An existing output is never replaced without --force.\n";
}

// A whole number in [lo, hi] that fills the whole text.
static bool parse_int(const char *text, int lo, int hi, int *value)
{
	char *end;
	errno = 0;
	long v = strtol(text, &end, 10);
	if(end == text || *end || errno || v < lo || v > hi) return false;
	*value = (int)v;
	return true;
}

// Seconds: a finite number, 0 or more, that fills the whole text.
static bool parse_seconds(const char *text, double *value)
{
	char *end;
	errno = 0;
	double v = strtod(text, &end);
	if(end == text || *end || errno || !std::isfinite(v) || v < 0) return false;
	*value = v;
	return true;
}

static bool parse_size(const char *text, int *width, int *height)
{
	std::string s = text;
	size_t x = s.find('x');
	return x != std::string::npos && parse_int(s.substr(0, x).c_str(), 1, max_side, width) &&
	       parse_int(s.substr(x + 1).c_str(), 1, max_side, height);
}

static std::string quoted(const char *text)
{
	return std::string("'") + text + "'";
}

static std::string seconds_text(double sec)
{
	char text[32];
	snprintf(text, sizeof text, "%g", sec);
	return text;
}

enum { OPT_FPS = 256, OPT_SIZE, OPT_FROM, OPT_TO, OPT_PNG, OPT_HELP };

// The option as the user wrote it, for messages.
static std::string option_name(int code)
{
	switch(code) {
	case OPT_FPS:
		return "--fps";
	case OPT_SIZE:
		return "--size";
	case OPT_FROM:
		return "--from";
	case OPT_TO:
		return "--to";
	case OPT_PNG:
		return "--png";
	case 'o':
		return "-o";
	default:
		return std::string("-") + (char)code;
	}
}

bool parse_capture_options(int argc, char **argv, CaptureOptions *opt, std::string *error)
{
	static const option long_options[] = {
	    {"fps", required_argument, 0, OPT_FPS},   {"size", required_argument, 0, OPT_SIZE},
	    {"from", required_argument, 0, OPT_FROM}, {"to", required_argument, 0, OPT_TO},
	    {"png", required_argument, 0, OPT_PNG},   {"output", required_argument, 0, 'o'},
	    {"quiet", no_argument, 0, 'q'},           {"force", no_argument, 0, 'y'},
	    {"help", no_argument, 0, OPT_HELP},       {0, 0, 0, 0}};

	bool output_given = false, png_given = false;
	opterr = 0;
	optind = 0; // 0 rather than 1: getopt starts afresh, so parsing can be repeated
	int code;
	while((code = getopt_long(argc, argv, ":o:qyh", long_options, nullptr)) != -1) {
		const char *arg = optarg;
		switch(code) {
		case OPT_FPS:
			if(!parse_int(arg, 1, max_fps, &opt->fps)) {
				*error = "--fps: expected a whole number of frames per second from 1 to 240, got " +
				         quoted(arg);
				return false;
			}
			break;
		case OPT_SIZE:
			if(!parse_size(arg, &opt->width, &opt->height)) {
				*error = "--size: expected WIDTHxHEIGHT in pixels, each from 1 to 16384 (e.g. "
				         "1920x1080), got " +
				         quoted(arg);
				return false;
			}
			break;
		case OPT_FROM:
		case OPT_TO:
			if(!parse_seconds(arg, code == OPT_FROM ? &opt->from : &opt->to)) {
				*error = option_name(code) + ": expected seconds of show time (0 or more), got " +
				         quoted(arg);
				return false;
			}
			break;
		case OPT_PNG:
		case 'o':
			if(!*arg) {
				*error = option_name(code) + ": needs a name, got an empty one";
				return false;
			}
			if(code == 'o') {
				opt->output = arg;
				output_given = true;
			} else {
				opt->png_dir = arg;
				png_given = true;
			}
			break;
		case 'q':
			opt->quiet = true;
			break;
		case 'y':
			opt->force = true;
			break;
		case 'h':
		case OPT_HELP:
			opt->help = true;
			break;
		case ':':
			*error = "option " + std::string(argv[optind - 1]) + " needs a value";
			return false;
		default:
			*error = "unknown or ambiguous option: " + std::string(argv[optind - 1]);
			return false;
		}
	}
	if(optind < argc) {
		*error = "unexpected argument: " + quoted(argv[optind]);
		return false;
	}
	if(opt->help) return true;

	if(output_given && png_given) {
		*error = "-o and --png: choose one output, an MP4 or PNG frames";
		return false;
	}
	if(opt->to >= 0 && opt->to <= opt->from) {
		*error = "--to: must be after --from, got a stretch from " + seconds_text(opt->from) +
		         " to " + seconds_text(opt->to) + " s";
		return false;
	}
	return true;
}
