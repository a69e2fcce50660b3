// Encoder arguments for ffmpeg, and the container and level rules they follow.
#include "capture_encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture_process.h"

static std::string ending(const std::string &output)
{
	size_t slash = output.rfind('/'), dot = output.rfind('.');
	if(dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
	std::string e = output.substr(dot);
	for(char &c : e)
		c = (char)tolower((unsigned char)c);
	return e;
}

bool check_container(const std::string &output, Preset preset, bool segment, std::string *error)
{
	std::string e = ending(output);
	if(segment) {
		if(e == ".nut") return true;
		*error = "-o: a segment is written as NUT, ffmpeg's own container: name it .nut, got '" +
		         output + "'";
		return false;
	}
	if(output == "-" || e == ".mkv") return true;
	if(e != "" && e != ".mp4" && e != ".mov") {
		*error = "-o: the name's ending chooses the container: .mp4, .mkv or .mov (or '-' for "
		         "Matroska on stdout), got '" +
		         output + "'";
		return false;
	}
	if(preset == Preset::archive) {
		*error = "--preset archive writes FFV1 and FLAC, which need Matroska: name the output "
		         ".mkv, got '" +
		         output + "'";
		return false;
	}
	return true;
}

long party_bitrate(int width, int height)
{
	// 10 Mb/s at 1920x1080 and in proportion to the pixels, but never under 6 Mb/s
	long scaled = (long)((long long)width * height * 10000000 / (1920 * 1080));
	return scaled < 6000000 ? 6000000 : scaled;
}

std::string h264_level(int width, int height, FrameRate fps, long max_bitrate)
{
	// name, largest frame and macroblock rate in macroblocks, Main profile bit rate in kb/s
	struct Level {
		const char *name;
		long frame, rate, kbps;
	};
	static const Level levels[] = {
	    {"1", 99, 1485, 64},
	    {"1.1", 396, 3000, 192},
	    {"1.2", 396, 6000, 384},
	    {"1.3", 396, 11880, 768},
	    {"2", 396, 11880, 2000},
	    {"2.1", 792, 19800, 4000},
	    {"2.2", 1620, 20250, 4000},
	    {"3", 1620, 40500, 10000},
	    {"3.1", 3600, 108000, 14000},
	    {"3.2", 5120, 216000, 20000},
	    {"4", 8192, 245760, 20000},
	    {"4.1", 8192, 245760, 50000},
	    {"4.2", 8704, 522240, 50000},
	    {"5", 22080, 589824, 135000},
	    {"5.1", 36864, 983040, 240000},
	    {"5.2", 36864, 2073600, 240000},
	    {"6", 139264, 4177920, 240000},
	    {"6.1", 139264, 8355840, 480000},
	    {"6.2", 139264, 16711680, 800000},
	};
	long mb_w = (width + 15) / 16, mb_h = (height + 15) / 16, frame = mb_w * mb_h;
	for(const Level &l : levels) {
		// each side at most sqrt(8 * largest frame) macroblocks
		bool sides = mb_w * mb_w <= 8 * l.frame && mb_h * mb_h <= 8 * l.frame;
		bool rate = (long long)frame * fps.num <= (long long)l.rate * fps.den;
		if(sides && frame <= l.frame && rate && max_bitrate <= l.kbps * 1000) return l.name;
	}
	return "";
}

static std::string megabits(long bits)
{
	char text[32];
	snprintf(text, sizeof text, "%g Mb/s", bits / 1e6);
	return text;
}

std::vector<std::string> party_rule_warnings(int width, int height, FrameRate fps, long bitrate)
{
	static const long least_bitrate = 6000000, most_fps = 60;
	static const char *const most_level = "4.1";
	long bits = bitrate ? bitrate : party_bitrate(width, height);
	std::vector<std::string> warnings;
	if(bits < least_bitrate) {
		warnings.push_back("party rule: a bit rate of at least " + megabits(least_bitrate) +
		                   "; this capture's is " + megabits(bits));
	}
	std::string level = h264_level(width, height, fps, bits);
	if(level.empty() || atof(level.c_str()) > atof(most_level)) {
		warnings.push_back(std::string("party rule: H.264 level ") + most_level + " at most; " +
		                   std::to_string(width) + "x" + std::to_string(height) + " at " +
		                   fps.text() + " fps and " + megabits(bits) + " takes " +
		                   (level.empty() ? "more than any level" : "level " + level));
	}
	if(fps.num > most_fps * fps.den) {
		warnings.push_back("party rule: a constant frame rate of at most " +
		                   std::to_string(most_fps) + " fps; this capture's is " + fps.text() +
		                   " fps");
	}
	return warnings;
}

std::string stretch_tag(const CaptureStretch &whole)
{
	char from[40];
	snprintf(from, sizeof from, "%.17g", whole.from);
	return std::string("from ") + from + " fps " + whole.fps.text() + " frames " +
	       std::to_string(whole.frames);
}

static const std::vector<std::string> quiet_ffmpeg = {
    "ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"};

static void append(std::vector<std::string> *to, const std::vector<std::string> &more)
{
	to->insert(to->end(), more.begin(), more.end());
}

// Both inputs are fully described: probing them would make ffmpeg read seconds of one input
// before the other at start-up, more than either pipe holds.
static std::vector<std::string> video_input(const EncoderSettings &s)
{
	return {"-probesize",
	        "32",
	        "-analyzeduration",
	        "0",
	        "-f",
	        "rawvideo",
	        "-pixel_format",
	        "rgba",
	        "-video_size",
	        std::to_string(s.width) + "x" + std::to_string(s.height),
	        "-framerate",
	        s.fps.text(),
	        "-i",
	        "pipe:0"};
}

static std::vector<std::string> audio_input(int channels, int rate)
{
	return {"-probesize",
	        "32",
	        "-analyzeduration",
	        "0",
	        "-f",
	        "s16le",
	        "-sample_rate",
	        std::to_string(rate),
	        "-ch_layout",
	        channels == 1 ? "mono" : "stereo",
	        "-i",
	        "pipe:3"};
}

static const char *const default_x264_preset = "fast";

int x264_lookahead(const std::string &x264_preset)
{
	// x264's own --rc-lookahead for each speed preset
	struct Lookahead {
		const char *preset;
		int frames;
	};
	static const Lookahead table[] = {
	    {"ultrafast", 0}, {"superfast", 0}, {"veryfast", 10}, {"faster", 20},   {"fast", 30},
	    {"medium", 40},   {"slow", 50},     {"slower", 60},   {"veryslow", 60}, {"placebo", 60},
	};
	std::string name = x264_preset.empty() ? default_x264_preset : x264_preset;
	for(const Lookahead &l : table) {
		if(name == l.preset) return l.frames;
	}
	return 0; // the options let no other name through
}

bool segment_slices_frames(int width, int height)
{
	return (long)width * height > 1920L * 1080;
}

int segment_lookahead(int width, int height, const std::string &x264_preset)
{
	// measured at 3840x2160: each frame of look-ahead costs an encoder 25 MB, so x264's 30
	// at preset fast came to 0.8 GB of a segment's 1.5 GB; at 3, the B-frames' own
	// look-ahead, the tree took no less than at 4
	static const long lookahead_pixels = 1L << 25;
	int frames = x264_lookahead(x264_preset);
	if(!segment_slices_frames(width, height)) return frames;
	return (int)std::min<long>(frames, lookahead_pixels / ((long)width * height));
}

static std::string joined(const std::vector<std::string> &words, char between = ' ')
{
	std::string text;
	for(const std::string &w : words)
		text += (text.empty() ? "" : std::string(1, between)) + w;
	return text;
}

// A segment's own x264 settings are those of every segment of its stretch: they follow from
// the size and the options alone, never from the machine, so that the join can check them.
static std::vector<std::string> video_codec(const EncoderSettings &s, bool segment)
{
	if(s.preset == Preset::archive) {
		// RGB as drawn, losslessly; the tags say it is not YUV
		return {"-c:v",        "ffv1", "-level",           "3",     "-pix_fmt",   "bgr0",
		        "-colorspace", "rgb",  "-color_primaries", "bt709", "-color_trc", "bt709",
		        "-fps_mode",   "cfr"};
	}
	// RGB to YUV with HD's BT.709 matrix, not ffmpeg's default BT.601, and tagged so that
	// players decode it the same way
	std::vector<std::string> args = {"-vf",     "scale=out_color_matrix=bt709:out_range=tv",
	                                 "-c:v",    "libx264",
	                                 "-preset", s.x264.empty() ? default_x264_preset : s.x264};
	std::vector<std::string> params; // x264's own, which ffmpeg takes in one option
	if(s.preset == Preset::party) {
		// a constant bit rate, padded where the picture is simple, so that a party's floor
		// holds for every stretch
		long bits = s.bitrate ? s.bitrate : party_bitrate(s.width, s.height);
		std::string rate = std::to_string(bits);
		append(&args, {"-profile:v", "main", "-level", h264_level(s.width, s.height, s.fps, bits),
		               "-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize", rate});
		params.push_back("nal-hrd=cbr");
	} else if(s.bitrate) {
		append(&args, {"-b:v", std::to_string(s.bitrate)});
	} else {
		append(&args, {"-crf", std::to_string(s.crf >= 0 ? s.crf : 18)});
	}
	if(segment && segment_slices_frames(s.width, s.height)) {
		// B-frames kept as references held one more reconstructed frame with its
		// interpolated planes: 86 MB an encoder at 3840x2160, for no smaller a file
		params.push_back("sliced-threads=1");
		params.push_back("b-pyramid=none");
		int frames = segment_lookahead(s.width, s.height, s.x264);
		if(frames < x264_lookahead(s.x264))
			params.push_back("rc-lookahead=" + std::to_string(frames));
	}
	if(!params.empty()) append(&args, {"-x264-params", joined(params, ':')});
	append(&args, {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709",
	               "-color_trc", "bt709", "-color_range", "tv", "-fps_mode", "cfr"});
	return args;
}

// Threads are the machine's affair, left out of what segments must share.
static std::vector<std::string> encoder_threads(const EncoderSettings &s)
{
	if(!s.x264_threads || s.preset == Preset::archive) return {};
	return {"-threads:v", std::to_string(s.x264_threads)};
}

static std::vector<std::string> audio_codec(Preset preset)
{
	if(preset == Preset::archive) return {"-c:a", "flac"};
	return {"-c:a", "aac", "-profile:a", "aac_low", "-b:a", "192k"};
}

// The container from the name's ending; file: keeps a name with a colon or a leading dash
// a plain file name.
static std::vector<std::string> container(const std::string &output, const std::string &target)
{
	if(output == "-") return {"-f", "matroska", "pipe:1"};
	std::string e = ending(target);
	if(e == ".mkv") return {"-f", "matroska", "file:" + output};
	if(e == ".nut") return {"-f", "nut", "file:" + output};
	// the index at the front, so that a player or an upload can start before the end
	return {"-movflags", "+faststart", "-f", e == ".mov" ? "mov" : "mp4", "file:" + output};
}

bool ffmpeg_has_soxr()
{
	// a hundredth of a second of silence through it: ffmpeg fails if soxr is not built in
	static const bool has = [] {
		std::string out, error;
		return read_process({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "quiet", "-f",
		                     "lavfi", "-i", "anullsrc=r=44100", "-t", "0.01", "-af",
		                     "aresample=48000:resampler=soxr", "-f", "null", "-"},
		                    &out, &error);
	}();
	return has;
}

std::vector<std::string> resample_arguments(int rate, int audio_rate)
{
	if(!audio_rate || audio_rate == rate) return {};
	std::string filter = "aresample=" + std::to_string(audio_rate);
	if(ffmpeg_has_soxr()) filter += ":resampler=soxr";
	return {"-af", filter, "-ar", std::to_string(audio_rate)};
}

std::vector<std::string> capture_arguments(const EncoderSettings &s)
{
	std::vector<std::string> args = quiet_ffmpeg;
	append(&args, video_input(s));
	append(&args, audio_input(s.channels, s.rate));
	append(&args, {"-map", "0:v:0", "-map", "1:a:0"});
	append(&args, video_codec(s, false));
	append(&args, encoder_threads(s));
	append(&args, audio_codec(s.preset));
	append(&args, resample_arguments(s.rate, s.audio_rate));
	append(&args, container(s.output, s.target));
	return args;
}

std::string video_tag(const EncoderSettings &s)
{
	std::string drawn = s.supersample > 1 ? " supersample " + std::to_string(s.supersample) : "";
	return std::string(preset_name(s.preset)) + " " + std::to_string(s.width) + "x" +
	       std::to_string(s.height) + drawn + " " + joined(video_codec(s, true));
}

std::vector<std::string> segment_arguments(const EncoderSettings &s, const SegmentTags &tags)
{
	std::vector<std::string> args = quiet_ffmpeg;
	append(&args, video_input(s));
	append(&args, {"-map", "0:v:0"});
	append(&args, video_codec(s, true));
	append(&args, encoder_threads(s));
	append(&args,
	       {"-metadata",
	        "gourdfall_segment=" + std::to_string(tags.k) + "/" + std::to_string(tags.n),
	        "-metadata",
	        "gourdfall_frames=" + std::to_string(tags.first) + "-" + std::to_string(tags.end),
	        "-metadata", "gourdfall_stretch=" + tags.stretch, "-metadata",
	        "gourdfall_video=" + video_tag(s)});
	if(s.audio_rate) {
		append(&args, {"-metadata", "gourdfall_audio_rate=" + std::to_string(s.audio_rate)});
	}
	append(&args, container(s.output, s.target));
	return args;
}

std::vector<std::string> join_arguments(const std::string &concat_list, const std::string &output,
                                        const std::string &target, Preset preset, int channels,
                                        int rate, int audio_rate)
{
	std::vector<std::string> args = quiet_ffmpeg;
	append(&args, {"-f", "concat", "-i", "file:" + concat_list});
	append(&args, audio_input(channels, rate));
	append(&args, {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy"});
	append(&args, audio_codec(preset));
	append(&args, resample_arguments(rate, audio_rate));
	append(&args, container(output, target));
	return args;
}
