// gourdfall-capture run as a user runs it, headless: frames and sizes, the sound across the
// soundtrack's loop, the MP4 as ffprobe sees it, every bad option and failure, Ctrl-C, the
// GLUT fallback and the progress line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "capture_run.h"
#include "probe.h"
#include "png_zlib_level.h"
#include "soundtrack_pcm.h"
#include "wav_file.h"

// Starts the capture program as a child process in scratch folders and judges it from outside, by
// its exit status, its messages and the files it leaves. A test builds an argument list, often a
// table of cases sharing one loop, runs it through run_capture or run_program, and then checks the
// results with ffprobe, the PNG and WAV readers or a plain text comparison. Faults are set up
// beforehand in the scratch folder or the child's environment. Some tests change DISPLAY or the
// umask of the test process itself, because the child inherits them, and put them back afterwards,
// so tests must not run side by side within one process.
static const std::string soundtrack = std::string(GOURDFALL_SOURCE_DIR) + "/data/duskmoor.ogg";

// Names left beside the outputs: a temporary that was not cleaned away starts with a dot.
static std::vector<std::string> hidden_files(const fs::path &dir)
{
	std::vector<std::string> names;
	// The walk yields folders as well as files, and just the last part of each path is tested: a
	// file .tmp/a is reported through its folder .tmp, while a itself is not listed.
	for(const auto &entry : fs::recursive_directory_iterator(dir)) {
		std::string name = entry.path().filename().string();
		if(name[0] == '.') names.push_back(entry.path().lexically_relative(dir).string());
	}
	return names;
}

// The frame sizes a capture must take, each for a frame or three.
TEST(Capture, HeadlessFramesHaveTheExpectedCountAndSize)
{
	struct Case {
		const char *size, *fps, *from, *to;
		int width, height, frames;
		long samples;
	};
	// The sound lasts as long as the whole frames, not as long as the stretch asked for. From 5 to
	// 5.5 s at 1 fps there is one frame, at 5 s, and it lasts a full second, so 44100 samples are
	// due and not 22050. At 2 fps the same stretch is one frame of half a second, 22050 samples.
	const Case cases[] = {
	    {"160x90", "10", "5", "5.3", 160, 90, 3, 13230},
	    {"1920x1080", "2", "5", "5.5", 1920, 1080, 1, 22050},
	    {"3840x2160", "1", "5", "5.5", 3840, 2160, 1, 44100},
	    // the largest side and rate: 0.01 s at 240 fps is 3 frames, and their 3/240 s of
	    // sound 551.25 samples, from 220500 to 221051
	    {"16384x16", "240", "5", "5.01", 16384, 16, 3, 551},
	};
	fs::path dir = make_scratch_dir("headless");
	for(const Case &c : cases) {
		RunResult res = run_capture(dir, {"--size", c.size, "--fps", c.fps, "--from", c.from,
		                                  "--to", c.to, "--png", "out"});
		ASSERT_EQ(res.status, 0) << c.size << "\n" << res.err;
		// A capture in a window could give the same counts and sizes, so the message is what shows
		// that this run was headless.
		EXPECT_NE(res.err.find("gourdfall-capture: rendering headless through EGL"),
		          std::string::npos)
		    << res.err;
		EXPECT_EQ(count_frames(dir / "out"), c.frames) << c.size;
		for(int k = 0; k < c.frames; k++) {
			Frame frame;
			ASSERT_TRUE(load_frame(frame_path(dir / "out", k), &frame));
			EXPECT_EQ(frame.width, c.width);
			EXPECT_EQ(frame.height, c.height);
			// The file is read a second time as raw bytes, because the compression level stands in
			// the zlib stream's header and is gone once load_frame has decoded the pixels.
			std::ifstream png(frame_path(dir / "out", k), std::ios::binary);
			std::string bytes((std::istreambuf_iterator<char>(png)), {});
			EXPECT_EQ(png_zlib_level(bytes), 0) << c.size << ": written at zlib's fastest level";
		}
		WavFile wav;
		ASSERT_TRUE(read_wav((dir / "out/audio.wav").string(), &wav));
		EXPECT_EQ((long)wav.frames(), c.samples) << c.size;
		// The next case writes to the same name, and without --force a folder that is not empty is
		// refused.
		fs::remove_all(dir / "out");
	}
}

// The timeline of this folder outlasts the 108 s soundtrack, so a stretch can cross its loop.
TEST(Capture, SoundIsTheSoundtrackSampleForSampleAcrossItsLoopPoint)
{
	fs::path dir = make_scratch_dir("loop");
	write_file(dir / "data/demo.script", "0 110000 long\n");
	RunResult res = run_capture(dir, {"--size", "64x36", "--fps", "20", "--from", "107.95", "--to",
	                                  "108.1", "--png", "out"});
	ASSERT_EQ(res.status, 0) << res.err;
	EXPECT_EQ(count_frames(dir / "out"), 3); // 107.95, 108.00, 108.05

	SoundtrackPcm pcm = decode_soundtrack(soundtrack.c_str());
	ASSERT_EQ(pcm.frames(), 108L * 44100);
	// Both ends are rounded from their absolute times and the count is their difference: 4767210 -
	// 4760595 = 6615 frames. Of these, 2205 lie before the loop point at 4762800 and 4410 after
	// it. Rounding a duration by itself could come out one frame different for other times.
	long first = std::lround(107.95 * 44100), count = std::lround(108.1 * 44100) - first;
	std::vector<short> expected = pcm.looped(first, count);

	WavFile wav;
	ASSERT_TRUE(read_wav((dir / "out/audio.wav").string(), &wav));
	ASSERT_EQ(wav.channels, 2);
	ASSERT_EQ(wav.rate, 44100);
	ASSERT_EQ((long)wav.frames(), count);
	long mismatches = 0;
	// The reader gives floats, and a 16-bit value over 32768 is exact in a float, so the samples
	// can be compared with != and need no tolerance. Mismatches are counted so that a shifted
	// sound gives one failure instead of thousands.
	for(size_t i = 0; i < expected.size(); i++)
		mismatches += wav.samples[i] != expected[i] / 32768.0f;
	EXPECT_EQ(mismatches, 0);
	// the music fades to silence at its end, but starts again with sound after the loop
	long after_loop = pcm.frames() - first;
	// The samples are interleaved stereo, so frame 2205 starts at element 4410. Without this
	// check, a stretch that was silent after the loop would let a capture that simply stopped at
	// the end of the music and padded with zeros pass.
	EXPECT_TRUE(std::any_of(expected.begin() + after_loop * 2, expected.end(),
	                        [](short s) { return s != 0; }));
}

// The first frame of an MP4, decoded by ffmpeg to RGB, top row first.
static std::vector<unsigned char> first_mp4_frame(const fs::path &file)
{
	// The command goes through a shell, with the path in single quotes: spaces in it are fine, a
	// single quote would end it early. Raw rgb24 has three bytes a pixel and no header or row
	// padding, so a 320x180 frame is exactly 172800 bytes.
	std::string cmd =
	    "ffmpeg -v error -i '" + file.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe:1";
	std::vector<unsigned char> rgb;
	FILE *p = popen(cmd.c_str(), "r");
	unsigned char block[65536];
	size_t got;
	// A pipe may deliver the frame in pieces, so blocks are appended until the end of the stream.
	// If popen fails or ffmpeg writes nothing, the result is empty, and the caller's comparison of
	// sizes reports it.
	while(p && (got = fread(block, 1, sizeof block, p)) > 0)
		rgb.insert(rgb.end(), block, block + got);
	if(p) pclose(p);
	return rgb;
}

TEST(Capture, Mp4IsH264AndAacWithFramesAndSoundTogether)
{
	fs::path dir = make_scratch_dir("mp4");
	const std::vector<std::string> args = {"--size", "320x180", "--fps", "30", "--from",
	                                       "20",     "--to",    "21",    "-q"};
	RunResult res = run_capture(dir, args);
	ASSERT_EQ(res.status, 0) << res.err;
	EXPECT_EQ(res.out + res.err, "") << "-q: nothing on either stream";
	ASSERT_TRUE(fs::exists(dir / "gourdfall.mp4")); // the default name

	auto video = probe(dir / "gourdfall.mp4", "v:0"), audio = probe(dir / "gourdfall.mp4", "a:0");
	EXPECT_EQ(video["codec_name"], "h264");
	EXPECT_EQ(video["pix_fmt"], "yuv420p");
	EXPECT_EQ(video["width"], "320");
	EXPECT_EQ(video["height"], "180");
	EXPECT_EQ(video["r_frame_rate"], "30/1");
	EXPECT_EQ(video["avg_frame_rate"], "30/1"); // constant frame rate
	EXPECT_EQ(video["nb_read_frames"], "30");
	EXPECT_NEAR(number(video, "duration"), 1.0, 1e-3);
	EXPECT_EQ(audio["codec_name"], "aac");
	EXPECT_EQ(audio["sample_rate"], "44100");
	EXPECT_EQ(audio["channels"], "2");
	// Both streams must start at exactly 0. An offset in either would put the sound out of step
	// with the picture even though both durations were right.
	EXPECT_EQ(number(video, "start_time"), 0);
	EXPECT_EQ(number(audio, "start_time"), 0);
	// AAC comes in packets of 1024 samples, about 23 ms at 44100 Hz, so the sound's length may not
	// match the picture's exactly; one frame, 33 ms, is the allowance.
	EXPECT_NEAR(number(audio, "duration"), number(video, "duration"), 1.0 / 30);

	// the same picture as the PNG frame, the right way up, but for the encoder's losses
	std::vector<std::string> png_args = args;
	// --to now stands in the list twice, 21 and then 20.01; with the later one in force the run
	// makes a single frame, the one at 20 s. Only frame 0 is read below, and that is the same
	// moment as the first frame of the MP4.
	png_args.insert(png_args.end(), {"--to", "20.01", "--png", "png"});
	ASSERT_EQ(run_capture(dir, png_args).status, 0);
	Frame png;
	ASSERT_TRUE(load_frame(frame_path(dir / "png", 0), &png));
	std::vector<unsigned char> mp4 = first_mp4_frame(dir / "gourdfall.mp4");
	// The loop below indexes both pictures by the size of one, so a decode that came out short or
	// empty has to end the test here.
	ASSERT_EQ(mp4.size(), png.rgb.size());
	double difference = 0, flipped = 0;
	for(size_t i = 0; i < mp4.size(); i++) {
		// mirror is the same column and channel in the row counted from the bottom. A row is 960
		// bytes: i = 961 is row 1, byte 1, and its mirror is 178 * 960 + 1 = 170881.
		size_t row = i / (320 * 3), mirror = (179 - row) * 320 * 3 + i % (320 * 3);
		difference += std::abs(mp4[i] - png.rgb[i]);
		flipped += std::abs(mp4[i] - png.rgb[mirror]);
	}
	// the encoder's quality: a mean difference of 1.9 levels at CRF 18, 2.1 at CRF 23 and
	// 2.6 at CRF 30, most of it from the halved colour resolution
	EXPECT_LT(difference / mp4.size(), 2.25);
	// An upside-down video would swap the two sums, so the mirrored picture must be at least three
	// times further off than the upright one. This also guards against a picture so even that the
	// check above would say nothing about its direction.
	EXPECT_GT(flipped / mp4.size(), 3 * difference / mp4.size());

	// the tallest frame at the highest rate, for a stretch whose sound is less than one
	// packet of ffmpeg's
	RunResult tall = run_capture(
	    dir,
	    {"--size", "16x16384", "--fps", "240", "--from", "5", "--to", "5.01", "-o", "tall.mp4"},
	    no_display, 60);
	// Three frames at 240 fps last 12.5 ms, about 551 samples, against the 1024 an AAC packet
	// holds. The checks that follow show that such short sound costs none of the frames.
	ASSERT_EQ(tall.status, 0) << tall.err;
	auto tall_video = probe(dir / "tall.mp4", "v:0");
	EXPECT_EQ(tall_video["height"], "16384");
	EXPECT_EQ(tall_video["r_frame_rate"], "240/1");
	EXPECT_EQ(tall_video["nb_read_frames"], "3");
}

TEST(Capture, BadOptionsAreRefusedWithStatusTwoBeforeAnyWork)
{
	struct Case {
		std::vector<std::string> args;
		const char *message;
	};
	// Each message is looked for directly after the program's name, so a shortened one matches
	// whatever follows it. The first case of a kind tends to carry the whole wording, and later
	// ones just enough to show which rule refused them.
	const Case cases[] = {
	    {{"--fps", "0"},
	     "--fps: expected a whole number of frames per second from 1 to 240, or a ratio such as "
	     "30000/1001, got '0'"},
	    {{"--fps", "241"}, "--fps: expected a whole number"},
	    {{"--fps=29.97"}, "--fps: expected a whole number"},
	    {{"--fps", "abc"},
	     "--fps: expected a whole number of frames per second from 1 to 240, or a ratio such as "
	     "30000/1001, got 'abc'"},
	    {{"--size", "1280"}, "--size: expected WIDTHxHEIGHT in pixels"},
	    {{"--size", "0x720"}, "--size: expected WIDTHxHEIGHT"},
	    {{"--size", "1280x-2"}, "--size: expected WIDTHxHEIGHT"},
	    {{"--size", "20000x100"}, "--size: expected WIDTHxHEIGHT in pixels, each from 1 to 16384"},
	    {{"--size", "1281x720"},
	     "--size: a video (yuv420p) needs an even width and height, got 1281x720"},
	    {{"--size", "1280x721"},
	     "--size: a video (yuv420p) needs an even width and height, got 1280x721"},
	    {{"--from", "-1"},
	     "--from: expected a time of the show: seconds, M:SS or H:MM:SS (0 or more), got '-1'"},
	    {{"--from", "1e999"}, "--from: expected a time of the show"},
	    {{"--to", "soon"}, "--to: expected a time of the show"},
	    {{"--to", "1:60"}, "--to: expected a time of the show"},
	    {{"--from", "5", "--to", "5"}, "--to: must be after --from, got a stretch from 5 to 5 s"},
	    {{"--from", "5", "--to", "4"}, "--to: must be after --from"},
	    {{"--from", "200"}, "--from 200: the show ends at 108 s"},
	    {{"--from", "1e16"}, "--from 1e+16: the show ends at 108 s"},
	    {{"--from", "4294967.5", "--to", "4294968"}, "--from 4294967.5: the show ends at 108 s"},
	    {{"--png", ""}, "--png: needs a name"},
	    {{"-o", ""}, "-o: needs a name"},
	    {{"-o", "a.mp4", "--png", "frames"}, "-o and --png: choose one output"},
	    {{"--fps"}, "option --fps needs a value"},
	    {{"--bogus"}, "unknown option: --bogus"},
	    {{"-x"}, "unknown option: -x"},
	    {{"stray"}, "unexpected argument: 'stray'"},
	    // long options are never abbreviated: a typo must not start a long capture
	    {{"--fp", "30"}, "unknown option: --fp (options are not abbreviated: did you mean --fps?)"},
	    {{"--qu"}, "unknown option: --qu (options are not abbreviated: did you mean --quiet?)"},
	    {{"--quiet=yes"}, "option --quiet takes no value"},
	    {{"--fps", "30000/0"}, "--fps: expected a whole number"},
	    {{"--fps", "1/2"}, "--fps: expected a whole number"},
	    {{"--fps", "241000/1000"}, "--fps: expected a whole number"},
	    {{"-o", "show.avi"},
	     "-o: the name's ending chooses the container: .mp4, .mkv or .mov (or '-' for Matroska on "
	     "stdout), got 'show.avi'"},
	    {{"--preset", "archive", "-o", "a.mp4"},
	     "--preset archive writes FFV1 and FLAC, which need Matroska: name the output .mkv"},
	    {{"--preset", "best"}, "--preset: expected standard, party or archive, got 'best'"},
	    {{"--crf", "52"}, "--crf: expected a whole number from 0 to 51, got '52'"},
	    {{"--crf", "20", "--bitrate", "5M"}, "--crf and --bitrate: choose one"},
	    {{"--preset", "party", "--crf", "20"}, "--preset party sets a bit rate"},
	    {{"--bitrate", "fast"}, "--bitrate: expected bits per second from 10k to 1000M"},
	    {{"--x264-preset", "quick"},
	     "--x264-preset: expected one of ultrafast, superfast, veryfast, faster, fast, medium, "
	     "slow, slower, veryslow, placebo, got 'quick'"},
	    {{"--png", "f", "--crf", "10"}, "--png writes frames as they are"},
	    {{"--jobs", "0"}, "--jobs: expected a whole number of processes from 1 to 64, got '0'"},
	    {{"--segment", "4/3"}, "--segment: expected K/N with 1 <= K <= N (e.g. 2/8), got '4/3'"},
	    {{"--segment", "1/3", "-o", "s.mkv"}, "-o: a segment is written as NUT"},
	    {{"--segment", "1/3", "--jobs", "2"}, "--jobs and --segment"},
	    {{"--fps", "10", "--from", "10", "--to", "10.2", "--segment", "1/3"},
	     "--segment 1/3: the stretch has only 2 frames"},
	    {{"--join"}, "--join: name the segment files to join"},
	    {{"--join", "a.nut", "--preset", "party"}, "--join takes the segments as they were made"},
	    {{"--join", "a.nut", "--progress", "p.txt"}, "--join takes the segments as they were made"},
	    {{"-o", "-", "--progress", "-"},
	     "--progress -: the video goes to standard output; name a file for the progress"},
	    {{"--progress", ""}, "--progress: needs a name"},
	    {{"--supersample", "0"}, "--supersample: expected a whole number from 1 to 4, got '0'"},
	    {{"--supersample", "5"}, "--supersample: expected a whole number from 1 to 4"},
	    {{"--audio-rate", "22050"}, "--audio-rate: expected 44100 or 48000, got '22050'"},
	    {{"--png", "f", "--audio-rate", "48000"},
	     "--png writes the soundtrack's own samples: --audio-rate is for a video"},
	    {{"--join", "a.nut", "--supersample", "2"}, "--join takes the segments as they were made"},
	    // each side drawn 4 times over, past the largest side; refused before any segment
	    {{"--size", "8192x16", "--supersample", "4", "--png", "f"},
	     "--size 8192x16 with --supersample 4: each frame is drawn at 32768x64, over 16384 "
	     "pixels a side"},
	};
	// about 101 GB: refused on any machine with less than twice that
	std::vector<Case> all(std::begin(cases), std::end(cases));
	// Converting the first factor makes the whole product a double, so pages times page size
	// cannot overflow where long has 32 bits.
	double memory = (double)sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE);
	if(memory < 200e9) {
		// On a machine with more memory the size might be accepted and the capture would really
		// start, so there the case is left out of the list instead of being expected to fail.
		all.push_back({{"--size", "16384x16384"}, "--size 16384x16384: would take about "});
	}
	// One folder serves all the cases, since a refused run is expected to write nothing. A
	// gourdfall.mp4 left by one case would therefore fail the following ones as well; the first
	// failure reported is the one to look at.
	fs::path dir = make_scratch_dir("bad_options");
	for(const Case &c : all) {
		std::string what = testing::PrintToString(c.args);
		RunResult res = run_capture(dir, c.args, no_display, 30); // each is refused at once
		EXPECT_EQ(res.status, 2) << what << "\n" << res.err;
		EXPECT_NE(res.err.find(std::string("gourdfall-capture: ") + c.message), std::string::npos)
		    << what << "\n"
		    << res.err;
		// Building the world compiles shaders and says so on stderr. The absence of that word
		// shows that the refusal came before the expensive part, which the exit status alone would
		// not tell.
		EXPECT_EQ(res.err.find("compiling"), std::string::npos) << what << ": the world was built";
		EXPECT_FALSE(fs::exists(dir / "gourdfall.mp4")) << what;
	}
	RunResult help = run_capture(dir, {"--help"});
	// Help that was asked for is a success: it goes to standard output with status 0, while the
	// refusals above go to stderr with status 2.
	EXPECT_EQ(help.status, 0);
	EXPECT_NE(help.out.find("Usage: gourdfall-capture [options]"), std::string::npos);
	// the installed capture runs from its data wherever it is started: only failures say where
	EXPECT_EQ(help.out.find("data/"), std::string::npos) << help.out;
}

TEST(Capture, FailuresGiveAClearMessageAndStatusOne)
{
	struct Case {
		const char *name;
		// Breaks the scratch folder before the run: removes an input, spoils it, or puts something
		// in the output's way. Null where the arguments or the environment are the fault.
		std::function<void(const fs::path &)> prepare;
		std::vector<std::string> args;
		EnvChanges env;
		const char *message;
		int file_limit = 0;           // blocks of 512 bytes that any file written may hold; 0: none
		const char *unsaid = nullptr; // a text the messages must not hold
	};
	// a stand-in ffmpeg in dir/bin, from its script; the PATH that finds it first
	auto fake_ffmpeg = [](const fs::path &dir, const std::string &script) {
		fs::create_directories(dir / "bin");
		write_file(dir / "bin/ffmpeg", script);
		// A freshly written file is not executable, and a PATH search passes over such a file, so
		// without this the real ffmpeg further along the PATH could be run in place of the script.
		fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
	};
	// The folder name has to agree with the one given to make_scratch_dir in the loop below, where
	// the script is put. The path is absolute because the capture runs in another working folder,
	// and it can be formed before the folder exists. The system folders follow it so that other
	// programs are still found.
	const std::string bin_path = fs::absolute("failures/bin").string() + ":/usr/bin:/bin";
	const std::vector<std::string> short_mp4 = {"--size", "320x180", "--fps", "30", "--to", "3"};
	auto with = [&](std::vector<std::string> extra) {
		std::vector<std::string> args = short_mp4;
		args.insert(args.end(), extra.begin(), extra.end());
		return args;
	};
	// Used as the text that must not be said when a single file is missing or spoiled: the user is
	// then in the right folder, and the advice to change it would mislead.
	const char *folder_hint = "run from the folder";
	const Case cases[] = {
	    // the reason on a line of the capture's own; the hint only where a folder is missing
	    {"no soundtrack", [](const fs::path &d) { fs::remove(d / "data/duskmoor.ogg"); }, short_mp4,
	     no_display, "cannot decode the soundtrack data/duskmoor.ogg: No such file or directory\n",
	     0, folder_hint},
	    {"soundtrack not Ogg Vorbis",
	     [](const fs::path &d) { write_file(d / "data/duskmoor.ogg", "OggS but not really\n"); },
	     short_mp4, no_display, "cannot decode the soundtrack data/duskmoor.ogg: not Ogg Vorbis\n",
	     0, folder_hint},
	    {"no timeline", [](const fs::path &d) { fs::remove(d / "data/demo.script"); }, short_mp4,
	     no_display, "cannot read the timeline data/demo.script\n", 0, folder_hint},
	    {"no data folder", [](const fs::path &d) { fs::remove_all(d / "data"); }, short_mp4,
	     no_display,
	     "cannot read the timeline data/demo.script; run from the folder that holds data/ and "
	     "sdr/\n"},
	    {"no terrain image", [](const fs::path &d) { fs::remove(d / "data/grass02.jpg"); },
	     short_mp4, no_display, "the show's world could not be built (see above)\n", 0,
	     folder_hint},
	    {"no shader folder", [](const fs::path &d) { fs::remove_all(d / "sdr"); }, short_mp4,
	     no_display,
	     "the show's world could not be built (see above); run from the folder that holds data/ "
	     "and sdr/\n"},
	    {"no such folder", nullptr, with({"-o", "nowhere/out.mp4"}), no_display,
	     "cannot write nowhere/out.mp4: No such file or directory"},
	    {"output is a folder", [](const fs::path &d) { fs::create_directories(d / "taken.mp4"); },
	     with({"-o", "taken.mp4"}), no_display, "cannot write taken.mp4: it is a folder"},
	    {"no ffmpeg",
	     nullptr,
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"PATH", "/nonexistent"}},
	     "ffmpeg was not found on PATH: install it (apt-get install ffmpeg), or write PNG frames "
	     "and a WAV with --png DIR"},
	    {"ffmpeg fails midway",
	     [](const fs::path &d) { failing_ffmpeg(d); },
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"PATH", bin_path}},
	     "ffmpeg failed (exit status 3) (",
	     0,
	     "its messages are above"},
	    {"ffmpeg complains and fails",
	     [&](const fs::path &d) {
		     // Unlike failing_ffmpeg, this script writes to stderr before it exits, so here the
		     // capture must point to the messages above, and for a silent ffmpeg it must not.
		     fake_ffmpeg(d, "#!/bin/sh\necho 'no encoder here' >&2\nexit 4\n");
	     },
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"PATH", bin_path}},
	     "ffmpeg failed (exit status 4); its messages are above"},
	    {"ffmpeg killed",
	     [&](const fs::path &d) { fake_ffmpeg(d, "#!/bin/sh\nkill -KILL $$\n"); },
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"PATH", bin_path}},
	     "ffmpeg was stopped by signal 9 (Killed) (",
	     0,
	     "its messages are above"},
	    {"ffmpeg that cannot start",
	     [&](const fs::path &d) { fake_ffmpeg(d, "#!/nonexistent/interpreter\n"); },
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"PATH", fs::absolute("failures/bin").string()}},
	     "cannot start ffmpeg: No such file or directory; install it (apt-get install ffmpeg), "
	     "or write PNG frames and a WAV with --png DIR",
	     0,
	     "127"},
	    {"disk full under the MP4", nullptr, with({"-o", "full.mp4"}), no_display, "ffmpeg failed",
	     40},
	    {"disk full under a frame",
	     nullptr,
	     {"--size", "320x180", "--to", "0.05", "--png", "full"},
	     no_display,
	     "cannot write full/frame_000000.png: File too large",
	     40},
	    {"output is not a file", [](const fs::path &d) { mkfifo((d / "fifo.mp4").c_str(), 0600); },
	     with({"-o", "fifo.mp4", "--force"}), no_display,
	     "cannot write fifo.mp4: not a regular file"},
	    {"no context at all",
	     nullptr,
	     short_mp4,
	     {{"DISPLAY", std::nullopt}, {"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json"}},
	     "no OpenGL context: EGL: eglInitialize failed"},
	};
	for(const Case &c : cases) {
		// Set up again for each case, because prepare removes or spoils inputs that the next case
		// needs whole.
		fs::path dir = make_scratch_dir("failures");
		if(c.prepare) c.prepare(dir);
		// A limit of 40 blocks is 20480 bytes, far below the 172800 bytes of pixels in a 320x180
		// frame. This branch does not pass c.env on, so a case cannot combine a file limit with an
		// environment of its own.
		RunResult res = c.file_limit ? run_capture_with_file_limit(dir, c.args, c.file_limit)
		                             : run_capture(dir, c.args, c.env);
		EXPECT_EQ(res.status, 1) << c.name << "\n" << res.err;
		EXPECT_NE(res.err.find(std::string("gourdfall-capture: ") + c.message), std::string::npos)
		    << c.name << "\n"
		    << res.err;
		// These texts would send the user the wrong way: messages said to be above when ffmpeg
		// printed none, or 127, the status by which a shell reports a command it cannot find, in
		// place of the real reason.
		if(c.unsaid) {
			EXPECT_EQ(res.err.find(c.unsaid), std::string::npos) << c.name << "\n" << res.err;
		}
	}
}

// A capture that fails before its first frame takes back what it made: the folders it
// made, its audio.wav; what was there before stays. Once the fault is mended, the same
// command runs.
TEST(Capture, FailureBeforeTheFirstFrameLeavesNothingBehind)
{
	struct Case {
		const char *name;
		std::function<void(const fs::path &)> prepare;
		std::vector<std::string> args;
		std::vector<std::string> left; // every path under the scratch folder's out/ after it
	};
	// No --fps is given: at the default rate 0.05 s makes 3 frames, the count checked once the
	// fault is mended.
	const std::vector<std::string> png = {"--size", "64x36", "--to", "0.05"};
	auto with = [&](std::vector<std::string> extra) {
		std::vector<std::string> args = png;
		args.insert(args.end(), extra.begin(), extra.end());
		return args;
	};
	auto mkdir_out = [](const fs::path &d) { fs::create_directories(d / "out"); };
	auto out_with_notes = [](const fs::path &d) {
		fs::create_directories(d / "out");
		write_file(d / "out/notes.txt", "mine\n");
	};
	// What prepare made is expected to stay and what the run made to go. With out/ there
	// beforehand and --png out/frames, the run removes out/frames and leaves out; with nothing
	// there, out/frames/a goes together with both folders above it.
	const Case cases[] = {
	    {"new folders", nullptr, with({"--png", "out/frames/a"}), {}},
	    {"an empty folder", mkdir_out, with({"--png", "out"}), {"out"}},
	    {"a new folder in one", mkdir_out, with({"--png", "out/frames"}), {"out"}},
	    {"a folder with a file of the user's",
	     out_with_notes,
	     with({"--force", "--png", "out"}),
	     {"out", "out/notes.txt"}},
	    {"processes side by side", nullptr, with({"--jobs", "2", "--png", "out"}), {}},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fs::path dir = make_scratch_dir("failed_early");
		// Every case ends with a successful capture into out/ under the same scratch name, so that
		// output is cleared before the next case sets its own starting point.
		fs::remove_all(dir / "out");
		if(c.prepare) c.prepare(dir);
		// The good text is kept for the second run. A shader that does not compile is a fault
		// found while the world is being built: later than the checks of the options, but before
		// there is any frame.
		std::string shader = read_text(dir / "sdr/spot.p.glsl");
		write_file(dir / "sdr/spot.p.glsl", "void main() { this is not glsl }\n");
		RunResult res = run_capture(dir, c.args);
		EXPECT_EQ(res.status, 1) << res.err;
		EXPECT_NE(res.err.find("gourdfall-capture: the show's world could not be built (see "
		                       "above)\n"),
		          std::string::npos)
		    << res.err;
		std::vector<std::string> left;
		for(const auto &entry : fs::recursive_directory_iterator(dir)) {
			std::string name = entry.path().lexically_relative(dir).string();
			// rfind with position 0 is a test for the start of the name. It takes out itself and
			// everything below it, and passes over the inputs in data/ and sdr/ and the run's own
			// logs.
			if(name.rfind("out", 0) == 0) left.push_back(name);
		}
		// A directory walk gives its entries in no fixed order, while the expected lists are
		// written sorted.
		std::sort(left.begin(), left.end());
		EXPECT_EQ(left, c.left);

		write_file(dir / "sdr/spot.p.glsl", shader);
		// The same arguments again, without adding --force: had the failed run left a frame or an
		// audio.wav in a new folder, this one would be refused because the folder is not empty.
		res = run_capture(dir, c.args);
		EXPECT_EQ(res.status, 0) << res.err;
		// The output folder is read from the last argument, so each case has to end with --png and
		// its folder.
		EXPECT_EQ(count_frames(dir / c.args.back()), 3);
	}
}

// Each stop signal ends the capture soon, with a playable MP4 whose sound and picture end
// together; a terminal's Ctrl-C goes to the whole foreground process group, ffmpeg's
// included, and a second signal ends the capture at once. In one process the sound goes
// to ffmpeg ahead of the frames, so the frames it already covers must still be made.
TEST(Capture, StopSignalsEndCleanlyWithAPlayableMp4)
{
	struct Case {
		const char *name;
		int sig, fps;
		bool to_group, twice;
		int status;               // -1: ended by the signal itself
		const char *said;         // before ": cut.mp4 holds the N frames captured before"
		bool one_process = false; // else as many as the capture chooses for a long stretch
	};
	// The statuses follow the shell's rule of 128 plus the signal's number: SIGINT is 2 and gives
	// 130, SIGTERM 15 and 143, SIGHUP 1 and 129. After a second Ctrl-C the process dies of the
	// signal itself and has no exit status, hence -1. The 240 fps cases have 25920 frames to make,
	// which leaves plenty of work to interrupt.
	const Case cases[] = {
	    {"Ctrl-C", SIGINT, 30, false, false, 130, "interrupted"},
	    {"Ctrl-C at a terminal", SIGINT, 30, true, false, 130, "interrupted"},
	    {"SIGTERM", SIGTERM, 30, false, false, 143, "stopped by SIGTERM"},
	    {"SIGHUP", SIGHUP, 30, true, false, 129, "stopped by SIGHUP"},
	    {"Ctrl-C at 240 fps", SIGINT, 240, false, false, 130, "interrupted"},
	    {"Ctrl-C twice", SIGINT, 240, false, true, -1, nullptr},
	    {"Ctrl-C in one process", SIGINT, 240, false, false, 130, "interrupted", true},
	    {"Ctrl-C at a terminal in one process", SIGINT, 240, true, false, 130, "interrupted", true},
	};
	const char *display = getenv("DISPLAY");
	// The text is copied because the pointer from getenv need not stay valid once the environment
	// changes. The variable is removed from the test's own environment since run_program is given
	// no changes to make for the child.
	std::string saved_display = display ? display : "";
	unsetenv("DISPLAY");
	for(const Case &c : cases) {
		fs::path dir = make_scratch_dir("interrupt");
		auto stop_once_going = [&](pid_t pid) {
			// the first plain progress line comes after a second of capturing
			auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
			// Waiting for the progress line means that frames exist when the signal comes; a fixed
			// sleep might strike while the world is still being built. After 60 s the signal is
			// sent anyway, so a stuck capture ends in a failed check and not in an endless wait.
			while(read_text(dir / "stderr.txt").find("fps") == std::string::npos &&
			      std::chrono::steady_clock::now() < deadline) {
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
			}
			// A negative number addresses a whole process group. setsid makes the started process
			// the leader of a new group and then becomes the capture, so pid names both the
			// capture and its group, and the test itself is not in that group.
			kill(c.to_group ? -pid : pid, c.sig);
			if(!c.twice) return;
			// Two signals of one kind that are pending together merge into one. The pause lets the
			// first be taken, so that the second arrives while the capture is already finishing.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
			kill(pid, c.sig);
		};
		// setsid: a session and process group of its own, as a shell gives a foreground job
		std::vector<std::string> argv = {
		    "/usr/bin/setsid", CAPTURE_BIN,           "--size", "160x90",
		    "--fps",           std::to_string(c.fps), "-o",     "cut.mp4"};
		if(c.one_process) argv.insert(argv.end(), {"--jobs", "1"});
		RunResult res = run_program(dir, argv, 120, stop_once_going);
		ASSERT_EQ(res.status, c.status) << c.name << "\n" << res.err;
		if(c.twice) {
			// A capture ended at once has no time to complete a video, so neither cut.mp4 nor a
			// half-written temporary may remain. In the line below, [0] is evaluated only when the
			// check fails, which is when the list has an entry.
			EXPECT_FALSE(fs::exists(dir / "cut.mp4")) << c.name;
			EXPECT_TRUE(hidden_files(dir).empty()) << c.name << ": " << hidden_files(dir)[0];
			// The rest reads c.said and the finished MP4, and this case has neither.
			continue;
		}
		std::smatch m;
		ASSERT_TRUE(
		    std::regex_search(res.err, m,
		                      std::regex("gourdfall-capture: " + std::string(c.said) +
		                                 ": cut.mp4 holds the (\\d+) frames captured before\n")))
		    << c.name << "\n"
		    << res.err;
		// The number the user is told, kept to be compared with what ffprobe counts in the file.
		int frames = std::stoi(m[1]);
		EXPECT_GT(frames, 0) << c.name;
		// The whole show is 108 s, 3240 frames at 30 fps. Fewer shows that the signal really cut
		// the capture short and did not arrive after its end.
		EXPECT_LT(frames, 108 * c.fps) << c.name;

		auto video = probe(dir / "cut.mp4", "v:0"), audio = probe(dir / "cut.mp4", "a:0");
		EXPECT_EQ(video["nb_read_frames"], std::to_string(frames)) << c.name;
		EXPECT_NEAR(number(video, "duration"), (double)frames / c.fps, 1e-3) << c.name;
		// equal to within half a frame: the sound of a frame dropped at the end is a whole one
		EXPECT_NEAR(number(audio, "duration"), number(video, "duration"), 0.5 / c.fps) << c.name;
		// ffmpeg may have received the signal too, through the group. Its end must not be reported
		// as a failure of ffmpeg when the user asked for the stop.
		EXPECT_EQ(res.err.find("its messages are above"), std::string::npos) << c.name;
	}
	// The GLUT fallback test needs the display and skips itself when the variable is not set.
	if(display) setenv("DISPLAY", saved_display.c_str(), 1);
}

TEST(Capture, WithoutEglAHiddenGlutWindowDrawsTheSameFrames)
{
	if(!getenv("DISPLAY")) GTEST_SKIP() << "no display for the GLUT fallback";
	fs::path dir = make_scratch_dir("fallback");
	const std::vector<std::string> args = {"--size", "96x54", "--fps", "4",
	                                       "--from", "30",    "--to",  "31"};
	auto with_dir = [&](const char *out) {
		std::vector<std::string> a = args;
		a.insert(a.end(), {"--png", out});
		return a;
	};
	RunResult egl = run_capture(dir, with_dir("egl"));
	ASSERT_EQ(egl.status, 0) << egl.err;
	// These changes leave DISPLAY as it is and point EGL's loader at a driver list that does not
	// exist, so eglInitialize fails while an X server can still be reached.
	RunResult glut = run_capture(dir, with_dir("glut"),
	                             {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json"}});
	ASSERT_EQ(glut.status, 0) << glut.err;
	// If the fallback had not happened, both runs would have used EGL and the comparison below
	// would prove nothing.
	EXPECT_NE(
	    glut.err.find("gourdfall-capture: EGL gave no context (eglInitialize failed (0x300c)): "
	                  "rendering in a hidden GLUT window on " +
	                  std::string(getenv("DISPLAY"))),
	    std::string::npos)
	    << glut.err;

	ASSERT_EQ(count_frames(dir / "egl"), 4);
	ASSERT_EQ(count_frames(dir / "glut"), 4);
	for(int k = 0; k < 4; k++) {
		Frame a, b;
		ASSERT_TRUE(load_frame(frame_path(dir / "egl", k), &a));
		ASSERT_TRUE(load_frame(frame_path(dir / "glut", k), &b));
		// The two ways must agree in every byte, with no tolerance: which of them is used must not
		// show in the output.
		EXPECT_TRUE(a.rgb == b.rgb) << "frame " << k;
	}
}

// On a terminal (script(1) gives it one) the line is redrawn in place.
TEST(Capture, ProgressIsRedrawnInPlaceOnATerminal)
{
	if(!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) for a terminal";
	fs::path dir = make_scratch_dir("progress_tty");
	// The command is run by a shell inside the terminal, so DISPLAY can be removed there and the
	// program's path is quoted against spaces. 64x36 at 10 fps up to 1 s makes the 10 frames named
	// in the check.
	std::string cmd =
	    "unset DISPLAY; '" + std::string(CAPTURE_BIN) + "' --size 64x36 --fps 10 --to 1 --png out";
	// the typescript stays in the scratch folder
	RunResult res = run_program(dir, {"/usr/bin/script", "-qec", cmd, "typescript"}, 120);
	// With -e, script ends with the status of the command it ran, so this is the capture's own
	// status. The terminal merges both of its streams, which is why res.out is searched for the
	// progress that otherwise goes to stderr.
	ASSERT_EQ(res.status, 0) << res.out;
	EXPECT_NE(res.out.find("\rframe 10/10 (100.0%)"), std::string::npos) << res.out;
	EXPECT_EQ(res.out.find("\nframe "), std::string::npos) << "a plain line on a terminal";
}

TEST(Capture, ProgressIsPlainLinesOffATerminalAndQuietSilencesIt)
{
	fs::path dir = make_scratch_dir("progress");
	const std::vector<std::string> args = {"--size", "64x36", "--fps", "10",
	                                       "--to",   "1",     "--png", "out"};
	RunResult loud = run_capture(dir, args);
	ASSERT_EQ(loud.status, 0) << loud.err;
	EXPECT_EQ(loud.err.find('\r'), std::string::npos);
	// The line is required to begin and end with a newline, so it must stand alone, and to have
	// reached the last frame with no time left. The speed varies by machine and is matched only in
	// form.
	EXPECT_TRUE(std::regex_search(
	    loud.err, std::regex("\nframe 10/10 \\(100\\.0%\\), [0-9.]+ fps, 0:00 left\n")))
	    << loud.err;
	EXPECT_NE(loud.err.find("gourdfall-capture: 10 frames of 64x36 at 10 fps written to out"),
	          std::string::npos);

	std::vector<std::string> quiet_args = args;
	// back() is the folder name only as long as nothing follows it, so it is changed before -q is
	// appended.
	quiet_args.back() = "quiet"; // a folder of its own: the first run's is not empty
	quiet_args.push_back("-q");
	RunResult quiet = run_capture(dir, quiet_args);
	ASSERT_EQ(quiet.status, 0) << quiet.err;
	EXPECT_EQ(quiet.out, "");
	EXPECT_EQ(quiet.err, "");
	EXPECT_EQ(quiet.err.find("frame "), std::string::npos) << quiet.err;
	EXPECT_EQ(quiet.err.find("gourdfall-capture:"), std::string::npos) << quiet.err;
	EXPECT_EQ(count_frames(dir / "quiet"), 10);

	// when it fails, the libraries' notes held back until then come out with the reason
	fs::remove(dir / "data/grass02.jpg");
	// With -q now last, the folder is the element before it. It gets a new name because the
	// previous folder holds frames and would be refused before the missing image was noticed.
	quiet_args[quiet_args.size() - 2] = "quiet_failed";
	RunResult failed = run_capture(dir, quiet_args);
	EXPECT_EQ(failed.status, 1);
	EXPECT_NE(failed.err.find("compiling vertex shader: sdr/default.v.glsl... done\n"),
	          std::string::npos)
	    << failed.err;
	EXPECT_NE(failed.err.find("failed to load image: data/grass02.jpg"), std::string::npos)
	    << failed.err;
	EXPECT_NE(failed.err.find("gourdfall-capture: the show's world could not be built"),
	          std::string::npos)
	    << failed.err;
	EXPECT_EQ(failed.out, "");
}

// Progress for programs, alone or from processes side by side: whole key=value blocks,
// the frame count never going back, the last the whole stretch; no line for people.
TEST(Capture, ProgressForProgramsEndsWithTheWholeStretch)
{
	fs::path dir = make_scratch_dir("progress_keys");
	// 33 frames at 30000/1001 before 1.1 s, their video 33 * 1001 / 30000 = 1.1011 s long
	const std::vector<std::string> stretch = {"--size",     "64x36", "--fps",
	                                          "30000/1001", "--to",  "1.1"};
	// A complete block in its fixed order of keys. Frame 32 falls at 1.0677 s and frame 33 would
	// fall at 1.1011 s, past the end at 1.1, so the total is 33 in every block. The speed must
	// have two decimals and the time six.
	const std::regex block("frame=([0-9]+)\ntotal_frames=33\nfps=[0-9]+\\.[0-9]{2}\n"
	                       "out_time=[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6}\n"
	                       "progress=(continue|end)\n");
	struct Case {
		std::vector<std::string> args;
		const char *file; // where the blocks go; null: standard output
	} cases[] = {
	    {{"--png", "alone", "--progress", "alone.txt"}, "alone.txt"},
	    {{"--png", "jobs", "--jobs", "2", "--progress", "-"}, nullptr},
	};
	for(const Case &c : cases) {
		std::vector<std::string> args = stretch;
		args.insert(args.end(), c.args.begin(), c.args.end());
		RunResult res = run_capture(dir, args);
		ASSERT_EQ(res.status, 0) << res.err;
		std::string text = c.file ? read_text(dir / c.file) : res.out;
		std::string what = testing::PrintToString(c.args);
		// nothing but blocks, each complete, counting up
		long last = -1;
		std::string rest = text;
		std::smatch m;
		// match_continuous makes each match begin exactly where the last one ended. A stray line
		// or a broken block therefore stops the loop and stays in rest, where the check for an
		// empty rest finds it; a free search would skip over it.
		while(std::regex_search(rest, m, block, std::regex_constants::match_continuous)) {
			long frame = std::stol(m[1]);
			// Equal counts are allowed, since the closing block may repeat the number of the one
			// before it; a smaller count would mean that reports of several processes were not
			// added up in order.
			EXPECT_GE(frame, last) << what;
			last = frame;
			// m points into rest, so the frame number had to be taken out first; once rest is
			// replaced, m may not be read until the next search.
			rest = m.suffix();
		}
		EXPECT_EQ(rest, "") << what << "\n" << text;
		// The last block starts at the last "frame=". The key total_frames= does not match, as an
		// s stands before its equals sign.
		size_t tail = text.rfind("frame=");
		ASSERT_NE(tail, std::string::npos) << what;
		std::string end = text.substr(tail);
		// 33 frames of 1001/30000 s are 1.1011 s: the time is where the last frame ends, not where
		// it begins, and not the 1.1 that was asked for.
		EXPECT_TRUE(std::regex_match(end, std::regex("frame=33\ntotal_frames=33\nfps=[0-9.]+\n"
		                                             "out_time=00:00:01\\.101100\nprogress=end\n")))
		    << what << "\n"
		    << end;
		EXPECT_EQ(res.err.find("\nframe "), std::string::npos) << res.err;
		// The folder is taken from the second argument, so each case has to begin with --png and
		// its folder.
		EXPECT_EQ(count_frames(dir / c.args[1]), 33) << what;
	}
}

TEST(Capture, NoRunWritesOverAnInputOrAnEarlierOutput)
{
	struct Case {
		const char *name;
		std::function<void(const fs::path &)> prepare;
		std::vector<std::string> args;
		const char *message, *kept; // the file that must stay as it was
		bool fake_ffmpeg = false;
	};
	auto file_named = [](const char *file, const char *text) {
		// The returned function runs long after file_named has ended, so it holds copies of both
		// pointers. They point to string literals, which last as long as the program.
		return [=](const fs::path &d) {
			fs::create_directories((d / file).parent_path());
			write_file(d / file, text);
		};
	};
	const std::vector<std::string> short_mp4 = {"--size", "64x36", "--fps", "10", "--to", "1"};
	auto with = [&](std::vector<std::string> extra) {
		std::vector<std::string> args = short_mp4;
		args.insert(args.end(), extra.begin(), extra.end());
		return args;
	};
	const Case cases[] = {
	    {"the soundtrack", nullptr, with({"-o", "data/duskmoor.ogg"}),
	     "will not write over data/duskmoor.ogg: it is the show's own data/duskmoor.ogg",
	     "data/duskmoor.ogg"},
	    {"the timeline", nullptr, with({"-o", "data/demo.script"}),
	     "will not write over data/demo.script: it is the show's own data/demo.script",
	     "data/demo.script"},
	    {"a shader, named another way", nullptr, with({"-o", "./sdr/default.v.glsl"}),
	     "will not write over ./sdr/default.v.glsl: it is the show's own sdr/default.v.glsl",
	     "sdr/default.v.glsl"},
	    {"a link to a shader",
	     [](const fs::path &d) { fs::create_symlink("sdr/spot.p.glsl", d / "link.mp4"); },
	     with({"-o", "link.mp4"}),
	     "will not write over link.mp4: it is the show's own sdr/spot.p.glsl", "sdr/spot.p.glsl"},
	    {"a hard link to an image",
	     [](const fs::path &d) { fs::create_hard_link(d / "data/grass02.jpg", d / "hard.mp4"); },
	     with({"-o", "hard.mp4", "--force"}),
	     "will not write over hard.mp4: it is the show's own data/grass02.jpg", "data/grass02.jpg"},
	    {"an image through ..", nullptr, with({"-o", "data/../data/pumpkin_mask_blured.png"}),
	     "will not write over data/../data/pumpkin_mask_blured.png: it is the show's own "
	     "data/pumpkin_mask_blured.png",
	     "data/pumpkin_mask_blured.png"},
	    {"an earlier capture", file_named("old.mp4", "an earlier capture"), with({"-o", "old.mp4"}),
	     "old.mp4 exists: add --force (or -y) to replace it", "old.mp4"},
	    {"an earlier capture, by a run that fails", file_named("old.mp4", "an earlier capture"),
	     with({"-o", "old.mp4", "--force"}),
	     "ffmpeg failed (exit status 3) (old.mp4 is left as it was)", "old.mp4", true},
	    {"frames of an earlier run",
	     file_named("out/frame_000000.png", "an earlier frame"),
	     {"--size", "64x36", "--to", "0.1", "--png", "out"},
	     "out is not empty: add --force (or -y) to replace the frames in it",
	     "out/frame_000000.png"},
	    {"a sound that is a link to the soundtrack",
	     [](const fs::path &d) {
		     fs::create_directories(d / "out");
		     // A relative link is resolved from the folder it lies in, so from out/ the leading
		     // ../ leads back to the scratch folder's own data/.
		     fs::create_symlink("../data/duskmoor.ogg", d / "out/audio.wav");
	     },
	     {"--size", "64x36", "--to", "0.1", "--png", "out"},
	     "out is not empty",
	     "data/duskmoor.ogg"},
	    {"a frame folder that is the timeline",
	     nullptr,
	     {"--size", "64x36", "--to", "0.1", "--png", "data/demo.script", "--force"},
	     "cannot make the folder data/demo.script: a file of that name is in the way",
	     "data/demo.script"},
	};
	for(const Case &c : cases) {
		fs::path dir = make_scratch_dir("no_overwrite");
		// The inputs are copied before prepare runs, so the links that some cases make lead to the
		// copies.
		copy_inputs(dir);
		if(c.prepare) c.prepare(dir);
		EnvChanges env = no_display;
		if(c.fake_ffmpeg) env["PATH"] = failing_ffmpeg(dir);
		// Read after prepare, since in some cases prepare is what makes the file.
		std::string before = read_text(dir / c.kept);

		RunResult res = run_capture(dir, c.args, env);
		EXPECT_EQ(res.status, 1) << c.name << "\n" << res.err;
		EXPECT_NE(res.err.find(std::string("gourdfall-capture: ") + c.message), std::string::npos)
		    << c.name << "\n"
		    << res.err;
		// Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the
		// contents of a whole soundtrack or image.
		EXPECT_TRUE(read_text(dir / c.kept) == before) << c.name << ": " << c.kept << " changed";
		EXPECT_TRUE(hidden_files(dir).empty()) << c.name << ": " << hidden_files(dir)[0];
	}
}

static fs::perms permissions(const fs::path &file)
{
	// status follows a symbolic link, so the permissions are those of the file it leads to.
	return fs::status(file).permissions() & fs::perms::mask;
}

TEST(Capture, ForceReplacesAFileWholeWithItsPermissions)
{
	using fs::perms;
	fs::path dir = make_scratch_dir("replace");
	write_file(dir / "old.mp4", "an earlier capture");
	// Reading for others but not for the group is a mode that common umasks do not produce (022
	// gives rw-r--r--), so finding it again afterwards means it was carried over from the old
	// file.
	fs::permissions(dir / "old.mp4", perms::owner_read | perms::owner_write | perms::others_read);
	fs::create_symlink("old.mp4", dir / "latest.mp4");
	const std::vector<std::string> args = {"--size", "64x36", "--fps", "10", "--to", "0.3", "-q"};
	auto with = [&](std::vector<std::string> extra) {
		std::vector<std::string> a = args;
		a.insert(a.end(), extra.begin(), extra.end());
		return a;
	};
	ASSERT_EQ(run_capture(dir, with({"-o", "old.mp4", "-y"})).status, 0);
	EXPECT_EQ(probe(dir / "old.mp4", "v:0")["nb_read_frames"], "3");
	EXPECT_EQ(permissions(dir / "old.mp4"),
	          perms::owner_read | perms::owner_write | perms::others_read); // rw----r--, as it was

	// a new file gets what the umask leaves of rw-rw-rw-
	mode_t mask = umask(027);
	RunResult made = run_capture(dir, with({"-o", "new.mp4"}));
	// Put back before the ASSERT, which leaves the test at once when it fails and would otherwise
	// let later tests run with this umask.
	umask(mask);
	ASSERT_EQ(made.status, 0) << made.err;
	// The mode is 0666 without the bits of 027, that is 0640. Output that was made under a private
	// temporary name must still end with this mode and not with a stricter one of the temporary's.
	EXPECT_EQ(permissions(dir / "new.mp4"),
	          perms::owner_read | perms::owner_write | perms::group_read); // rw-r-----
	EXPECT_TRUE(hidden_files(dir).empty()) << hidden_files(dir)[0];
}

TEST(Capture, ForceEmptiesAFrameFolderOfAnEarlierLongerRun)
{
	fs::path dir = make_scratch_dir("png_replace");
	copy_inputs(dir);
	fs::create_directories(dir / "out");
	// Frames 0 to 9 of the older run. The new one makes 0 to 2, so 3 to 9 would remain as a false
	// tail of the sequence if the folder were not emptied of frames.
	for(int k = 0; k < 10; k++)
		write_file(frame_path(dir / "out", k), "a frame of a longer run");
	// Opening audio.wav for writing would follow this link and destroy the soundtrack, so the link
	// itself has to be replaced.
	fs::create_symlink("../data/duskmoor.ogg", dir / "out/audio.wav");
	write_file(dir / "out/notes.txt", "the user's own");
	std::string soundtrack_before = read_text(dir / "data/duskmoor.ogg");

	RunResult res = run_capture(
	    dir, {"--size", "64x36", "--fps", "10", "--to", "0.3", "--png", "out", "--force"});
	ASSERT_EQ(res.status, 0) << res.err;
	EXPECT_EQ(count_frames(dir / "out"), 3);
	EXPECT_FALSE(fs::exists(frame_path(dir / "out", 3)));
	Frame first;
	EXPECT_TRUE(load_frame(frame_path(dir / "out", 0), &first));
	// symlink_status looks at the entry itself. A check that followed links would also pass if the
	// link to the soundtrack were still there.
	EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out/audio.wav")));
	WavFile wav;
	ASSERT_TRUE(read_wav((dir / "out/audio.wav").string(), &wav));
	EXPECT_EQ((long)wav.frames(), 13230); // 0.3 s at 44100 Hz
	EXPECT_TRUE(read_text(dir / "data/duskmoor.ogg") == soundtrack_before);
	EXPECT_EQ(read_text(dir / "out/notes.txt"), "the user's own");

	// a folder another capture is writing into is left to it, --force or not
	int held = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
	// The test plays the other capture by holding an exclusive lock on the folder itself. The lock
	// lasts until the descriptor is closed, after the refused run has ended.
	ASSERT_EQ(flock(held, LOCK_EX), 0);
	RunResult locked = run_capture(dir, {"--size", "64x36", "--to", "0.1", "--png", "out", "-y"});
	close(held);
	EXPECT_EQ(locked.status, 1);
	EXPECT_NE(locked.err.find("gourdfall-capture: another capture is writing into out"),
	          std::string::npos)
	    << locked.err;
	// The refused run must not have emptied the folder either. Had it gone ahead, its 0.1 s would
	// have made more than 3 frames, as 0.05 s already gives 3 at the default rate.
	EXPECT_EQ(count_frames(dir / "out"), 3);

	// a folder whose parents are missing is made with them
	RunResult deep = run_capture(dir, {"--size", "64x36", "--to", "0.05", "--png", "a/b/c"});
	ASSERT_EQ(deep.status, 0) << deep.err;
	EXPECT_EQ(count_frames(dir / "a/b/c"), 3);
}

// Two runs at once, each with its own working folder, to one MP4: each finishes whole,
// and the file is one run's, not a mixture.
TEST(Capture, TwoRunsToOneFileLeaveOneWholeFile)
{
	fs::path a = make_scratch_dir("two_runs_a"), b = make_scratch_dir("two_runs_b");
	// Both runs are given this one path from different working folders, so it has to mean the same
	// file from each.
	std::string shared = (a / "shared.mp4").string();
	auto run = [&](const fs::path &dir, const char *to, RunResult *res) {
		*res = run_program(dir,
		                   {CAPTURE_BIN, "--size", "64x36", "--fps", "20", "--to", to, "-o", shared,
		                    "--force", "-q"},
		                   120);
	};
	const char *display = getenv("DISPLAY");
	std::string saved = display ? display : "";
	// Changed before the threads start and restored after both are joined: the environment belongs
	// to the whole process, and changing it while another thread reads it or starts a child is a
	// race.
	unsetenv("DISPLAY");
	RunResult ra, rb;
	// The lengths differ, 1 s and 1.5 s at 20 fps, so the frame count tells whose file is in place
	// at the end: 20 or 30. Any other number would mean a mixture.
	std::thread first(run, a, "1", &ra), second(run, b, "1.5", &rb);
	first.join();
	second.join();
	if(display) setenv("DISPLAY", saved.c_str(), 1);
	ASSERT_EQ(ra.status, 0) << ra.err;
	ASSERT_EQ(rb.status, 0) << rb.err;

	std::string frames = probe(shared, "v:0")["nb_read_frames"];
	EXPECT_TRUE(frames == "20" || frames == "30") << frames;
	// Decoding the whole file to nowhere brings out damage that a right frame count can hide. 2>&1
	// sends ffmpeg's complaints into the pipe, where an intact file leaves nothing.
	FILE *p = popen(("ffmpeg -v error -i '" + shared + "' -f null - 2>&1").c_str(), "r");
	char line[256];
	std::string complaints;
	while(p && fgets(line, sizeof line, p))
		complaints += line;
	if(p) pclose(p);
	EXPECT_EQ(complaints, "");
	// Temporaries are made beside the output, and the output of both runs lies in folder a.
	EXPECT_TRUE(hidden_files(a).empty()) << hidden_files(a)[0];
}

// Without --force, a file that appears under the output's name while the capture runs is
// kept, and the capture says where its own output went.
TEST(Capture, AFileMadeWhileARunGoesOnIsKept)
{
	fs::path dir = make_scratch_dir("appears");
	auto make_it_meanwhile = [&](pid_t) {
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		// The capture checks at its start whether the output exists, and a file made before that
		// would bring the ordinary refusal. Shaders being linked shows that the check is past,
		// while the video is not finished yet. The deadline keeps a failed start from hanging the
		// test.
		while(read_text(dir / "stderr.txt").find("linking done") == std::string::npos &&
		      std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		write_file(dir / "out.mp4", "made meanwhile");
	};
	RunResult res =
	    run_capture(dir, {"--size", "64x36", "--fps", "10", "--to", "1", "-o", "out.mp4"},
	                no_display, 120, make_it_meanwhile);
	EXPECT_EQ(res.status, 1) << res.err;
	std::smatch m;
	// The name under which the finished video is kept ends in characters chosen by the run, so it
	// is captured from the message and used below to open the file.
	ASSERT_TRUE(std::regex_search(
	    res.err, m,
	    std::regex("gourdfall-capture: cannot put the capture in place as out.mp4 \\(File "
	               "exists\\); it is kept as (\\.out\\.mp4\\.\\w+)")))
	    << res.err;
	EXPECT_EQ(read_text(dir / "out.mp4"), "made meanwhile");
	// All 10 frames of the 1 s at 10 fps must be in the kept file: the work is complete, and only
	// the last step, giving it its name, was refused.
	EXPECT_EQ(probe(dir / m[1].str(), "v:0")["nb_read_frames"], "10");
}
