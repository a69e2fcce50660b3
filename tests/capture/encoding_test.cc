// gourdfall-capture encoded as others ask for it: BT.709 colour, rational frame rates, the
// container the name asks for (or a stream on stdout), and the presets, each checked
// through ffprobe and ffmpeg's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <regex>

#include "capture_run.h"
#include "probe.h"
#include "wav_file.h"

// The base is copied, so one clip can serve case after case unchanged. The extras go at the end: a
// case that names an option the base already has, such as "--size 640x360" after "--size 320x180",
// counts on the later one being taken.
static std::vector<std::string> with(const std::vector<std::string> &base,
                                     std::vector<std::string> extra)
{
	std::vector<std::string> args = base;
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

// The raw RGB bytes of frame k, rows top-down, width * height * 3 of them, ready to set against
// what decoded_frames returns. A frame that cannot be loaded gives "", which no decoded picture
// equals.
static std::string png_frame(const fs::path &dir, int k)
{
	Frame f;
	return load_frame(frame_path(dir, k), &f) ? std::string(f.rgb.begin(), f.rgb.end()) : "";
}

TEST(CaptureEncoding, VideoIsBt709ConvertedAndTagged)
{
	fs::path dir = make_scratch_dir("bt709");
	// 0.01 s at 30 fps is 0.3 of a frame, which counts as one, so both runs below give only frame
	// 0.
	const std::vector<std::string> one_frame = {"--size", "320x180", "--fps", "30",     "--from",
	                                            "20",     "--to",    "20.01", "--jobs", "1"};
	ASSERT_EQ(run_capture(dir, with(one_frame, {"-o", "clip.mp4"})).status, 0);
	// The same moment written without video coding: the reference for the colours.
	ASSERT_EQ(run_capture(dir, with(one_frame, {"--png", "png"})).status, 0);
	auto video = probe(dir / "clip.mp4", "v:0");
	EXPECT_EQ(video["color_space"], "bt709");
	EXPECT_EQ(video["color_primaries"], "bt709");
	EXPECT_EQ(video["color_transfer"], "bt709");
	EXPECT_EQ(video["color_range"], "tv");

	// decoded with the BT.709 matrix it is nearer the PNG frame than decoded with BT.601
	std::string png = png_frame(dir / "png", 0);
	// Root mean square difference over all channel values between the clip's first frame, decoded
	// with the given matrix, and the PNG. A clip that does not decode, or decodes to another size,
	// gives infinity, which fails the limit on bt709 below.
	auto rms_error = [&](const char *matrix) {
		std::vector<std::string> f =
		    decoded_frames(dir / "clip.mp4", 320, 180,
		                   std::string("scale=in_color_matrix=") + matrix + ",format=rgb24");
		// The cast gives both returns the type double, as a lambda with a deduced return type
		// requires.
		if(f.empty() || f[0].size() != png.size()) return (double)INFINITY;
		double sum = 0;
		for(size_t i = 0; i < png.size(); i++) {
			// Plain char may be signed: without the casts 200 against 100 would be -56 - 100 =
			// -156 instead of 100.
			double d = (unsigned char)f[0][i] - (unsigned char)png[i];
			sum += d * d;
		}
		return std::sqrt(sum / png.size());
	};
	// The tags above say only what the stream claims. Had the pixels been converted with BT.601
	// under a BT.709 tag, the BT.601 decoding would be the nearer one and the second check would
	// fail.
	double bt709 = rms_error("bt709"), bt601 = rms_error("bt601");
	EXPECT_LT(bt709, 5.0);
	EXPECT_GT(bt601, 1.08 * bt709) << "BT.709 " << bt709 << ", BT.601 " << bt601;
}

TEST(CaptureEncoding, RationalRateHasItsFrameCountAndTimes)
{
	fs::path dir = make_scratch_dir("ntsc");
	// 1.001 s at 30000/1001 holds 30 frames (at 30 fps it would hold 31)
	RunResult res = run_capture(dir, {"--size", "160x90", "--fps", "30000/1001", "--from", "20",
	                                  "--to", "21.001", "--jobs", "1", "-o", "ntsc.mp4"});
	ASSERT_EQ(res.status, 0) << res.err;
	EXPECT_NE(res.err.find("30 frames of 160x90 at 30000/1001 fps"), std::string::npos) << res.err;
	auto video = probe(dir / "ntsc.mp4", "v:0"), audio = probe(dir / "ntsc.mp4", "a:0");
	EXPECT_EQ(video["r_frame_rate"], "30000/1001");
	EXPECT_EQ(video["avg_frame_rate"], "30000/1001");
	EXPECT_EQ(video["nb_read_frames"], "30");
	EXPECT_NEAR(number(video, "duration"), 1.001, 1e-4);
	// The sound gets a whole frame's time of leeway, as AAC comes in blocks of 1024 samples, about
	// 23 ms at 44100 Hz.
	EXPECT_NEAR(number(audio, "duration"), 1.001, 1.0 / 30);
	// frame k at k * 1001 / 30000 s
	std::string times = command_output("ffprobe -v error -select_streams v:0 -show_entries "
	                                   "frame=pts_time -of default=nw=1:nk=1 '" +
	                                   (dir / "ntsc.mp4").string() + "'");
	std::vector<double> pts;
	// One time per line. Without a final newline, nl is npos: substr then takes the rest and the
	// loop ends. Empty lines are skipped because atof would turn them into a time of 0.
	for(size_t at = 0; at < times.size();) {
		size_t nl = times.find('\n', at);
		std::string line = times.substr(at, nl - at);
		if(!line.empty()) pts.push_back(atof(line.c_str()));
		at = nl == std::string::npos ? times.size() : nl + 1;
	}
	// Must stop the test here, as the loop below indexes 30 entries.
	ASSERT_EQ(pts.size(), 30u);
	// The tolerance is tight enough to tell the rates apart from frame 1 on: 1001/30000 s is
	// 0.0333667, while 1/30 s is 0.0333333, a difference of 3.3e-5.
	for(int k = 0; k < 30; k++)
		EXPECT_NEAR(pts[k], k * 1001.0 / 30000, 1e-5) << "frame " << k;
}

TEST(CaptureEncoding, ContainerFollowsTheNameAndDashStreamsToStdout)
{
	struct Case {
		const char *output, *format;
	};
	// The formats are ffprobe's own names for a family of containers, so they are compared as the
	// whole list.
	const Case cases[] = {
	    {"clip.mkv", "matroska,webm"},
	    {"clip.mov", "mov,mp4,m4a,3gp,3g2,mj2"},
	    {"-", "matroska,webm"},
	};
	fs::path dir = make_scratch_dir("containers");
	// Half a second at 10 fps gives the 5 frames expected below. The -y is needed because each
	// file name is written twice, once for each number of jobs.
	const std::vector<std::string> short_clip = {"--size", "160x90", "--fps", "10", "--from",
	                                             "20",     "--to",   "20.5",  "-q", "-y"};
	for(const Case &c : cases) {
		// One job encodes the file directly, two make segments that are joined, and both must give
		// the same kind of file.
		for(const char *jobs : {"1", "2"}) {
			RunResult res = run_capture(dir, with(short_clip, {"--jobs", jobs, "-o", c.output}));
			ASSERT_EQ(res.status, 0) << c.output << " --jobs " << jobs << "\n" << res.err;
			fs::path file = dir / c.output;
			if(std::string(c.output) == "-") {
				file = dir / "from_stdout.mkv";
				// probe reads a file, so the captured stream is saved first, in binary. The
				// temporary ofstream closes at the end of this statement, which puts all bytes on
				// disk before probe opens it.
				std::ofstream(file, std::ios::binary) << res.out;
			}
			auto video = probe(file, "v:0"), audio = probe(file, "a:0");
			std::string what = std::string(c.output) + " --jobs " + jobs;
			EXPECT_EQ(video["format_name"], c.format) << what;
			EXPECT_EQ(video["codec_name"], "h264") << what;
			EXPECT_EQ(video["nb_read_frames"], "5") << what;
			EXPECT_EQ(audio["codec_name"], "aac") << what;
			EXPECT_EQ(video["color_space"], "bt709") << what;
		}
	}
}

// The top-level boxes of an MP4, in order.
static std::vector<std::string> mp4_boxes(const fs::path &file)
{
	std::string data = read_text(file);
	std::vector<std::string> boxes;
	// A box starts with a 32-bit big-endian size, which counts the header too, then a four-letter
	// type. Stepping by the size goes from one top-level box to the next without looking inside;
	// the condition makes sure that a whole header is left to read.
	for(size_t at = 0; at + 8 <= data.size();) {
		const unsigned char *p = (const unsigned char *)data.data() + at;
		// The bytes 00 00 00 20 give 32. The first byte is widened before its shift, since as an
		// int a value of 128 or more would run into the sign bit.
		uint64_t size = (uint64_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
		// A size of 1 means that the real one follows the type as 64 bits, in bytes 8 to 15, as
		// for an mdat too large for 32 bits.
		if(size == 1 && at + 16 <= data.size()) {
			size = 0;
			for(int i = 8; i < 16; i++)
				size = size << 8 | p[i];
		}
		boxes.push_back(data.substr(at + 4, 4));
		// A size of 0 means that the box runs to the end of the file, and any other below 8 cannot
		// hold its own header. Either way there is no next box to step to, and going on with 0
		// would loop forever. The box itself is already listed.
		if(size < 8) break;
		at += size;
	}
	return boxes;
}

// Position of the first box of that name, or -1. A missing box thus sorts before all others, so
// callers must rule out -1 before comparing positions.
static long index_of(const std::vector<std::string> &boxes, const char *name)
{
	auto it = std::find(boxes.begin(), boxes.end(), name);
	return it == boxes.end() ? -1 : it - boxes.begin();
}

TEST(CaptureEncoding, PresetsProbeAsPromised)
{
	struct Case {
		std::vector<std::string> args;
		const char *profile, *level;
		double bitrate; // b/s the video comes to, within 15 %; 0: as the picture needs
		std::vector<const char *> x264; // in the options x264 writes into the stream
	};
	// Arguments added to the clip below, then what ffprobe and the stream must say. A null level
	// is not checked; ffprobe gives levels times ten, so "30" is level 3.
	const Case cases[] = {
	    {{}, "High", nullptr, 0, {"rc=crf", "crf=18.0", "subme=6"}},
	    // 640x360 at 30 fps: 920 macroblocks, 27600 a second, 6 Mb/s: level 3
	    {{"--preset", "party", "--size", "640x360"},
	     "Main",
	     "30",
	     6000000,
	     {"rc=cbr", "bitrate=6000", "vbv_maxrate=6000", "nal_hrd=cbr"}},
	    // 320x180: 240 macroblocks, 7200 a second and 2 Mb/s fit level 2
	    {{"--preset", "party", "--bitrate", "2M"}, "Main", "20", 2000000, {"bitrate=2000"}},
	    {{"--bitrate", "3M", "--x264-preset", "veryfast"},
	     "High",
	     nullptr,
	     0,
	     {"rc=abr", "bitrate=3000", "subme=2"}},
	    {{"--crf", "30"}, "High", nullptr, 0, {"rc=crf", "crf=30.0"}},
	};
	fs::path dir = make_scratch_dir("presets");
	// One second at 30 fps, hence the 30 frames below. All cases write the same clip.mp4, so -y is
	// needed from the second on.
	const std::vector<std::string> clip = {"--size", "320x180", "--fps", "30",
	                                       "--from", "20",      "--to",  "21",
	                                       "-q",     "-y",      "-o",    "clip.mp4"};
	for(const Case &c : cases) {
		std::string what = testing::PrintToString(c.args);
		RunResult res = run_capture(dir, with(clip, c.args));
		ASSERT_EQ(res.status, 0) << what << "\n" << res.err;
		auto video = probe(dir / "clip.mp4", "v:0"), audio = probe(dir / "clip.mp4", "a:0");
		EXPECT_EQ(video["codec_name"], "h264") << what;
		EXPECT_EQ(video["profile"], c.profile) << what;
		if(c.level) {
			EXPECT_EQ(video["level"], c.level) << what;
		}
		EXPECT_EQ(video["pix_fmt"], "yuv420p") << what;
		EXPECT_EQ(video["avg_frame_rate"], "30/1") << what; // constant frame rate
		EXPECT_EQ(video["nb_read_frames"], "30") << what;
		if(c.bitrate) {
			EXPECT_NEAR(number(video, "bit_rate"), c.bitrate, c.bitrate * 0.15) << what;
		}
		EXPECT_EQ(audio["codec_name"], "aac") << what;
		EXPECT_EQ(audio["profile"], "LC") << what;
		std::string bytes = read_text(dir / "clip.mp4");
		// x264 leaves its settings as plain text in the stream, separated by spaces. Searching
		// with a space on both sides matches whole words only: "bitrate=2000" is not found in
		// "bitrate=20000".
		for(const char *option : c.x264)
			EXPECT_NE(bytes.find(std::string(" ") + option + " "), std::string::npos)
			    << what << ": " << option;
		// the index before the frames, for streaming
		std::vector<std::string> boxes = mp4_boxes(dir / "clip.mp4");
		// Checked first because a missing moov, at -1, would pass the comparison below. A missing
		// mdat fails that comparison by itself.
		EXPECT_GE(index_of(boxes, "moov"), 0) << what;
		EXPECT_LT(index_of(boxes, "moov"), index_of(boxes, "mdat")) << what;
	}
}

TEST(CaptureEncoding, ArchiveDecodesBackToExactlyThePngFramesAndTheWav)
{
	fs::path dir = make_scratch_dir("archive");
	// The value of --jobs has to stay the tenth word: the loop below replaces it by its index,
	// args[9].
	const std::vector<std::string> clip = {"--size", "160x90", "--fps", "10",     "--from",
	                                       "20",     "--to",   "20.5",  "--jobs", "1"};
	// Rendered once, by one job. These frames and their audio.wav are the reference for both
	// archives.
	ASSERT_EQ(run_capture(dir, with(clip, {"--png", "png"})).status, 0);
	for(const char *jobs : {"1", "2"}) {
		std::vector<std::string> args = with(clip, {"--preset", "archive", "-y", "-o", "keep.mkv"});
		args[9] = jobs;
		RunResult res = run_capture(dir, args);
		ASSERT_EQ(res.status, 0) << res.err;
		auto video = probe(dir / "keep.mkv", "v:0"), audio = probe(dir / "keep.mkv", "a:0");
		EXPECT_EQ(video["codec_name"], "ffv1");
		EXPECT_EQ(audio["codec_name"], "flac");
		std::vector<std::string> frames = decoded_frames(dir / "keep.mkv", 160, 90);
		ASSERT_EQ(frames.size(), 5u) << "--jobs " << jobs;
		// Comparing inside EXPECT_TRUE keeps a mismatch from printing two frames of 160 * 90 * 3 =
		// 43200 bytes.
		for(int k = 0; k < 5; k++)
			EXPECT_TRUE(frames[k] == png_frame(dir / "png", k))
			    << "frame " << k << ", --jobs " << jobs;
		WavFile wav;
		ASSERT_TRUE(read_wav((dir / "png/audio.wav").string(), &wav));
		std::string sound = decoded_sound(dir / "keep.mkv");
		// Two bytes for each 16-bit sample. The test must end here on a mismatch, since the loop
		// below reads as many samples as the WAV has.
		ASSERT_EQ(sound.size(), wav.samples.size() * 2) << "--jobs " << jobs;
		const short *s = (const short *)sound.data();
		long mismatches = 0;
		// No tolerance is needed: a 16-bit value divided by 32768 is exact in a float, 16384
		// giving 0.5 and -32768 giving -1.
		for(size_t i = 0; i < wav.samples.size(); i++)
			mismatches += s[i] / 32768.0f != wav.samples[i];
		EXPECT_EQ(mismatches, 0) << "--jobs " << jobs;
	}
}

// RMS of interleaved 16-bit samples, as raw bytes.
static double sound_level(const std::string &pcm)
{
	const short *s = (const short *)pcm.data();
	size_t n = pcm.size() / 2;
	double sum = 0;
	for(size_t i = 0; i < n; i++)
		sum += (double)s[i] * s[i];
	// No samples count as silence, 0, rather than as 0/0, which would be NaN.
	return n ? std::sqrt(sum / n) : 0;
}

TEST(CaptureEncoding, AudioRateResamplesToTheVideosLength)
{
	struct Case {
		std::vector<std::string> args;
		const char *output;
		int rate;
	};
	// Each case has its own output name, which is also its key in level for the comparison at the
	// end.
	const Case cases[] = {
	    {{"--audio-rate", "48000"}, "a.mp4", 48000},
	    {{"--audio-rate", "48000", "--jobs", "2"}, "b.mp4", 48000}, // resampled in the join
	    {{"--preset", "archive"}, "c.mkv", 44100},                  // the soundtrack's own
	    {{"--preset", "archive", "--audio-rate", "48000"}, "d.mkv", 48000},
	    // a frame's sound is longer than the lead ffmpeg takes ahead of the frames
	    {{"--fps", "1"}, "e.mp4", 44100},
	    {{"--fps", "4"}, "f.mp4", 44100},
	};
	fs::path dir = make_scratch_dir("audio_rate");
	const std::vector<std::string> clip = {"--size", "160x90", "--fps", "30", "--from",
	                                       "20",     "--to",   "21",    "-q"};
	std::map<std::string, double> level;
	for(const Case &c : cases) {
		std::string what = testing::PrintToString(c.args);
		RunResult res = run_capture(dir, with(clip, with(c.args, {"-o", c.output})));
		ASSERT_EQ(res.status, 0) << what << "\n" << res.err;
		auto audio = probe(dir / c.output, "a:0");
		EXPECT_EQ(number(audio, "sample_rate"), c.rate) << what;
		// one second of sound, within one frame's worth of samples
		std::string sound = decoded_sound(dir / c.output);
		// Four bytes make one moment of sound: two channels of 16 bits. At 48000 Hz a second is
		// 192000 bytes, and the leeway is 1600 samples; at 44100 Hz it is 1470.
		EXPECT_NEAR(sound.size() / 4.0, c.rate, c.rate / 30.0) << what;
		level[c.output] = sound_level(sound);
	}
	// the same music, not noise or silence: FLAC keeps it, so only resampling can change it
	EXPECT_GT(level["c.mkv"], 1000);
	// Both files are lossless, so their levels can be held this close, to 2 %.
	EXPECT_NEAR(level["d.mkv"], level["c.mkv"], level["c.mkv"] * 0.02);
}

// The closing line's fields, as the capture wrote them.
struct Summary {
	// find_summary fills these strings by position in one braced list, so their order here must
	// match the order of the groups there. The numbers below them are set one by one afterwards.
	std::string container, codec, profile, level, cfr, bits_unit, audio;
	int width = 0, height = 0;
	double fps = 0, bits = 0, khz = 0, seconds = 0;
};

static bool find_summary(const std::string &err, const std::string &name, Summary *s)
{
	// Searched for among the other messages. Profile and level are optional groups, left empty for
	// a codec printed without them, as in "Matroska, FFV1, 320x180, ...". Adding a group shifts
	// the numbers of those after it, used below.
	std::regex line(
	    "gourdfall-capture: " + name +
	    ": (\\w+), (\\S+)(?: (\\w+))?(?: ([\\d.]+))?, (\\d+)x(\\d+), ([\\d.]+) fps "
	    "(CFR|VFR), ([\\d.]+) (Mb|kb)/s, (\\S+) ([\\d.]+) kHz, (\\d+):(\\d\\d\\.\\d{3})\n");
	std::smatch m;
	if(!std::regex_search(err, m, line)) return false;
	*s = {m[1], m[2], m[3], m[4], m[8], m[10], m[11]};
	s->width = std::stoi(m[5]);
	s->height = std::stoi(m[6]);
	s->fps = std::stod(m[7]);
	// Brought to bits per second whichever unit was printed: "4.0 Mb" is 4000000, "850 kb" is
	// 850000.
	s->bits = std::stod(m[9]) * (m[10] == "Mb" ? 1e6 : 1e3);
	s->khz = std::stod(m[12]);
	// Minutes and seconds: "1:02.500" is 62.5.
	s->seconds = std::stoi(m[13]) * 60 + std::stod(m[14]);
	return true;
}

TEST(CaptureEncoding, SummaryLineIsWhatFfprobeReadsBack)
{
	struct Case {
		std::vector<std::string> args;
		const char *output, *container, *codec, *audio;
		const char *warning; // for the party rules broken, before the run
	};
	const Case cases[] = {
	    {{"--preset", "party", "--bitrate", "4M"},
	     "party.mp4",
	     "MP4",
	     "H.264",
	     "AAC-LC",
	     "gourdfall-capture: warning: party rule: a bit rate of at least 6 Mb/s; this capture's is "
	     "4 Mb/s\n"},
	    {{"--bitrate", "4M", "--jobs", "2", "--fps", "30000/1001"},
	     "joined.mov",
	     "MOV",
	     "H.264",
	     "AAC-LC",
	     nullptr},
	    {{"--preset", "archive", "--audio-rate", "48000"},
	     "keep.mkv",
	     "Matroska",
	     "FFV1",
	     "FLAC",
	     nullptr},
	};
	fs::path dir = make_scratch_dir("summary");
	const std::vector<std::string> clip = {"--size", "320x180", "--fps", "30",
	                                       "--from", "20",      "--to",  "21"};
	for(const Case &c : cases) {
		std::string what = testing::PrintToString(c.args);
		RunResult res = run_capture(dir, with(clip, with(c.args, {"-o", c.output})));
		ASSERT_EQ(res.status, 0) << what << "\n" << res.err;
		size_t run = res.err.find("gourdfall-capture: rendering");
		size_t warned = res.err.find("warning");
		if(c.warning) {
			// Also fails when the warning is absent: find then gives npos, which is less than
			// nothing.
			EXPECT_LT(res.err.find(c.warning), run) << what << "\n" << res.err;
		} else {
			EXPECT_EQ(warned, std::string::npos) << what << "\n" << res.err;
		}
		Summary s;
		ASSERT_TRUE(find_summary(res.err, c.output, &s)) << what << "\n" << res.err;
		auto video = probe(dir / c.output, "v:0"), audio = probe(dir / c.output, "a:0");
		EXPECT_EQ(s.container, c.container) << what;
		EXPECT_EQ(s.codec, c.codec) << what;
		EXPECT_EQ(s.audio, c.audio) << what;
		if(s.codec == "H.264") {
			EXPECT_EQ(s.profile, video["profile"]) << what;
			// The line prints "3.1" where ffprobe reads 31.
			EXPECT_NEAR(std::stod(s.level) * 10, number(video, "level"), 1e-9) << what;
		}
		EXPECT_EQ(s.width, number(video, "width")) << what;
		EXPECT_EQ(s.height, number(video, "height")) << what;
		// ffprobe gives the rate as a fraction: "30000/1001" becomes 29.97003. The leeway of 0.005
		// accepts a printed 29.97 but not 30.
		double num = 0, den = 1;
		sscanf(video["r_frame_rate"].c_str(), "%lf/%lf", &num, &den);
		EXPECT_NEAR(s.fps, num / den, 0.005) << what;
		EXPECT_EQ(s.cfr, video["r_frame_rate"] == video["avg_frame_rate"] ? "CFR" : "VFR") << what;
		// the video's bytes over its length, as the test counts them
		std::string sizes =
		    command_output("ffprobe -v error -select_streams v:0 -show_entries packet=size -of "
		                   "csv=p=0 '" +
		                   (dir / c.output).string() + "'");
		double bytes = 0, packets = 0;
		for(size_t at = 0, nl; (nl = sizes.find('\n', at)) != std::string::npos; at = nl + 1) {
			bytes += atof(sizes.substr(at, nl - at).c_str());
			packets++;
		}
		// One packet per frame, so packets / fps is the length in seconds. 500000 bytes in 30
		// packets at 30 fps come to 500000 * 8 * 30 / 30 = 4000000 b/s.
		double bits = bytes * 8 * (num / den) / packets;
		// Half a step of the printed figure: 0.1 Mb/s or 1 kb/s.
		EXPECT_NEAR(s.bits, bits, s.bits_unit == "Mb" ? 0.05e6 : 0.5e3) << what;
		// Not every container gives a rate for the stream; Matroska may leave it out. count comes
		// first because [] would add an empty entry to the map.
		if(video.count("bit_rate") && video["bit_rate"] != "N/A") {
			EXPECT_NEAR(s.bits, number(video, "bit_rate"), s.bits_unit == "Mb" ? 0.05e6 : 0.5e3)
			    << what;
		}
		EXPECT_NEAR(s.khz * 1000, number(audio, "sample_rate"), 1e-6) << what;
		double duration =
		    atof(command_output("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
		                        (dir / c.output).string() + "'")
		             .c_str());
		// Half a millisecond, as the line gives seconds to three decimals.
		EXPECT_NEAR(s.seconds, duration, 0.0005) << what;
	}
	// -q: no closing line at all
	RunResult quiet = run_capture(dir, with(clip, {"-q", "-y", "-o", "party.mp4"}));
	// The run must succeed and leave stderr wholly empty, so a progress line or a warning would
	// fail it as well as a summary.
	EXPECT_EQ(quiet.status, 0);
	EXPECT_EQ(quiet.err, "");
}
