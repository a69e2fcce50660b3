// How a capture is encoded: the presets, the container that the output's name asks for,
// the H.264 level that fits a size and rate, and the ffmpeg arguments for a whole capture,
// a segment of one (video alone, in NUT with its place in the stretch as tags) and a join.
#ifndef CAPTURE_ENCODING_H_
#define CAPTURE_ENCODING_H_

#include <string>
#include <vector>

#include "capture_options.h"
#include "capture_timing.h"

// False with the reason if the name's ending and the preset do not make a container we
// write: .mp4, .mov or .mkv (a name without an ending is an MP4), "-" for Matroska on
// stdout, and .nut for a segment.
bool check_container(const std::string &output, Preset preset, bool segment, std::string *error);

// The party preset's bit rate in bits per second, and its ceiling.
long party_bitrate(int width, int height);
inline long party_ceiling(long bitrate)
{
	return bitrate * 3 / 2;
}
// The lowest H.264 level (e.g. "3.1") whose frame size, macroblock rate and Main profile
// bit rate hold these; empty if none does.
std::string h264_level(int width, int height, FrameRate fps, long max_bitrate);

// What a party preset capture of this size, rate and bit rate (0: the preset's) breaks of
// the rules parties set for H.264: a bit rate of 6 Mb/s at least, level 4.1 at most, a
// constant rate of 60 frames a second at most (every capture is constant). One line each.
std::vector<std::string> party_rule_warnings(int width, int height, FrameRate fps, long bitrate);

struct EncoderSettings {
	std::string output; // where ffmpeg writes: a temporary name, or "-"
	std::string target; // the name the user gave, whose ending chooses the container
	int width, height;
	FrameRate fps;
	int channels, rate;
	Preset preset;
	int crf;              // below 0: the preset's
	long bitrate;         // 0: the preset's
	std::string x264;     // x264's speed preset; empty: the preset's
	int audio_rate = 0;   // the sound's rate in the video; 0: `rate`, as it comes
	int supersample = 1;  // times each side the frames were drawn at, before filtering
	int x264_threads = 0; // 0: x264's own choice, from the cores it may run on
};

// What a segment carries so that a join can check and place it.
struct SegmentTags {
	int k, n;            // k from 1
	long first, end;     // its frames, counted in the whole stretch
	std::string stretch; // the whole stretch: from, rate and frames
	std::string video;   // preset, size and video arguments: equal for every segment
	Preset preset;
	int audio_rate = 0; // what the join resamples the sound to; 0: the soundtrack's rate
};

// x264's look-ahead in frames at its speed preset (empty: the capture's, fast), and what a
// segment's is held to: a segment runs beside others, so for frames larger than
// 1920x1080, where the look-ahead's frames are most of an encoder's memory, it holds at
// most 2^25 pixels of them (4 frames of 3840x2160), its threads share each frame (sliced
// threads) rather than each holding frames of their own, and no B-frame is a reference.
int x264_lookahead(const std::string &x264_preset);
int segment_lookahead(int width, int height, const std::string &x264_preset);
bool segment_slices_frames(int width, int height);

std::string stretch_tag(const CaptureStretch &whole);
std::string video_tag(const EncoderSettings &s);

// ffmpeg's arguments. Frames come as raw RGBA on its stdin and sound as 16-bit PCM on its
// file descriptor 3.
std::vector<std::string> capture_arguments(const EncoderSettings &s);
std::vector<std::string> segment_arguments(const EncoderSettings &s, const SegmentTags &tags);
// Sound of `rate` samples a second resampled to `audio_rate` (0 or the same: kept as it is),
// with soxr where ffmpeg has it.
std::vector<std::string> resample_arguments(int rate, int audio_rate);
// Whether ffmpeg's aresample filter has the soxr resampler; asked of ffmpeg once.
bool ffmpeg_has_soxr();

// Video copied from the segments in the concat list, sound from fd 3.
std::vector<std::string> join_arguments(const std::string &concat_list, const std::string &output,
                                        const std::string &target, Preset preset, int channels,
                                        int rate, int audio_rate = 0);

#endif
