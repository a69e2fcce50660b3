// gourdfall-capture encoded as others ask for it: BT.709 colour, rational frame rates, the
// container the name asks for (or a stream on stdout), and the presets, each checked
// through ffprobe and ffmpeg's own decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>

#include "capture_run.h"
#include "probe.h"
#include "wav_file.h"

static std::vector<std::string> with(const std::vector<std::string> &base,
                                     std::vector<std::string> extra)
{
	std::vector<std::string> args = base;
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

static std::string png_frame(const fs::path &dir, int k)
{
	Frame f;
	return load_frame(frame_path(dir, k), &f) ? std::string(f.rgb.begin(), f.rgb.end()) : "";
}

TEST(CaptureEncoding, VideoIsBt709ConvertedAndTagged)
{
	fs::path dir = make_scratch_dir("bt709");
	const std::vector<std::string> one_frame = {"--size", "320x180", "--fps", "30",     "--from",
	                                            "20",     "--to",    "20.01", "--jobs", "1"};
	ASSERT_EQ(run_capture(dir, with(one_frame, {"-o", "clip.mp4"})).status, 0);
	ASSERT_EQ(run_capture(dir, with(one_frame, {"--png", "png"})).status, 0);
	auto video = probe(dir / "clip.mp4", "v:0");
	EXPECT_EQ(video["color_space"], "bt709");
	EXPECT_EQ(video["color_primaries"], "bt709");
	EXPECT_EQ(video["color_transfer"], "bt709");
	EXPECT_EQ(video["color_range"], "tv");

	// decoded with the BT.709 matrix it is nearer the PNG frame than decoded with BT.601
	std::string png = png_frame(dir / "png", 0);
	auto rms_error = [&](const char *matrix) {
		std::vector<std::string> f =
		    decoded_frames(dir / "clip.mp4", 320, 180,
		                   std::string("scale=in_color_matrix=") + matrix + ",format=rgb24");
		if(f.empty() || f[0].size() != png.size()) return (double)INFINITY;
		double sum = 0;
		for(size_t i = 0; i < png.size(); i++) {
			double d = (unsigned char)f[0][i] - (unsigned char)png[i];
			sum += d * d;
		}
		return std::sqrt(sum / png.size());
	};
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
	EXPECT_NEAR(number(audio, "duration"), 1.001, 1.0 / 30);
	// frame k at k * 1001 / 30000 s
	std::string times = command_output("ffprobe -v error -select_streams v:0 -show_entries "
	                                   "frame=pts_time -of default=nw=1:nk=1 '" +
	                                   (dir / "ntsc.mp4").string() + "'");
	std::vector<double> pts;
	for(size_t at = 0; at < times.size();) {
		size_t nl = times.find('\n', at);
		std::string line = times.substr(at, nl - at);
		if(!line.empty()) pts.push_back(atof(line.c_str()));
		at = nl == std::string::npos ? times.size() : nl + 1;
	}
	ASSERT_EQ(pts.size(), 30u);
	for(int k = 0; k < 30; k++)
		EXPECT_NEAR(pts[k], k * 1001.0 / 30000, 1e-5) << "frame " << k;
}

TEST(CaptureEncoding, ContainerFollowsTheNameAndDashStreamsToStdout)
{
	struct Case {
		const char *output, *format;
	};
	const Case cases[] = {
	    {"clip.mkv", "matroska,webm"},
	    {"clip.mov", "mov,mp4,m4a,3gp,3g2,mj2"},
	    {"-", "matroska,webm"},
	};
	fs::path dir = make_scratch_dir("containers");
	const std::vector<std::string> short_clip = {"--size", "160x90", "--fps", "10", "--from",
	                                             "20",     "--to",   "20.5",  "-q", "-y"};
	for(const Case &c : cases) {
		for(const char *jobs : {"1", "2"}) {
			RunResult res = run_capture(dir, with(short_clip, {"--jobs", jobs, "-o", c.output}));
			ASSERT_EQ(res.status, 0) << c.output << " --jobs " << jobs << "\n" << res.err;
			fs::path file = dir / c.output;
			if(std::string(c.output) == "-") {
				file = dir / "from_stdout.mkv";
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
	for(size_t at = 0; at + 8 <= data.size();) {
		const unsigned char *p = (const unsigned char *)data.data() + at;
		uint64_t size = (uint64_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
		if(size == 1 && at + 16 <= data.size()) {
			size = 0;
			for(int i = 8; i < 16; i++)
				size = size << 8 | p[i];
		}
		boxes.push_back(data.substr(at + 4, 4));
		if(size < 8) break;
		at += size;
	}
	return boxes;
}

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
		for(const char *option : c.x264)
			EXPECT_NE(bytes.find(std::string(" ") + option + " "), std::string::npos)
			    << what << ": " << option;
		// the index before the frames, for streaming
		std::vector<std::string> boxes = mp4_boxes(dir / "clip.mp4");
		EXPECT_GE(index_of(boxes, "moov"), 0) << what;
		EXPECT_LT(index_of(boxes, "moov"), index_of(boxes, "mdat")) << what;
	}
}

TEST(CaptureEncoding, ArchiveDecodesBackToExactlyThePngFramesAndTheWav)
{
	fs::path dir = make_scratch_dir("archive");
	const std::vector<std::string> clip = {"--size", "160x90", "--fps", "10",     "--from",
	                                       "20",     "--to",   "20.5",  "--jobs", "1"};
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
		for(int k = 0; k < 5; k++)
			EXPECT_TRUE(frames[k] == png_frame(dir / "png", k))
			    << "frame " << k << ", --jobs " << jobs;
		WavFile wav;
		ASSERT_TRUE(read_wav((dir / "png/audio.wav").string(), &wav));
		std::string sound = decoded_sound(dir / "keep.mkv");
		ASSERT_EQ(sound.size(), wav.samples.size() * 2) << "--jobs " << jobs;
		const short *s = (const short *)sound.data();
		long mismatches = 0;
		for(size_t i = 0; i < wav.samples.size(); i++)
			mismatches += s[i] / 32768.0f != wav.samples[i];
		EXPECT_EQ(mismatches, 0) << "--jobs " << jobs;
	}
}
