// gourdfall-studio as a user runs it, on a private X server, its sound played by OpenAL
// Soft into a WAV: options and missing files, pause, seeks and frame steps against the
// capture's frames and the decoded soundtrack, hot reloads and the UI over the show.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <thread>

#include "capture/capture_run.h"
#include "demo/private_screen.h"
#include "heard_sound.h"
#include "studio_session.h"
#include "wave_clock.h"
#include "x_screen.h"

namespace {

const int rate = 44100;
const long frame_samples = rate / 60; // one picture frame of sound: 735 sample frames
// a seek fades the sound out, then in again, over 3 ms each: past this, it is the
// soundtrack's sample for sample
const long splice = 3 * 132;
const int window_w = 1280, window_h = 720, panel_h = 200; // the UI's timeline panel

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const long reload_limit_ms = 15000; // checked builds draw a frame in seconds, on one thread
#else
const long reload_limit_ms = 1000;
#endif

// The capture's frame tolerance: at most 1 level of 255 in at most 20 channel values.
const int max_difference = 1;
const long max_differing = 20;

class Studio : public testing::Test {
  protected:
	static pid_t server;
	static SoundtrackPcm pcm;

	static void SetUpTestSuite()
	{
		server = start_private_screen(window_w, window_h);
		ASSERT_GT(server, 0) << "Xvfb did not start";
		pcm = decode_soundtrack(GOURDFALL_SOURCE_DIR "/data/duskmoor.ogg");
	}
	static void TearDownTestSuite() { stop_private_screen(server); }
};
pid_t Studio::server = -1;
SoundtrackPcm Studio::pcm;

void sleep_ms(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The studio's window as it shows on the screen.
Screenshot screenshot(StudioSession &studio)
{
	int x0 = 0, y0 = 0;
	EXPECT_TRUE(studio.window_position(&x0, &y0));
	Screenshot shot;
	EXPECT_TRUE(take_screenshot(&shot));
	return window_part(shot, x0, y0, window_w, window_h);
}

// The milliseconds of show time in a "grabbed ... to grab_NNNNNNN.png" line; -1 if none.
long grab_msec(const std::string &line)
{
	size_t at = line.find("grab_");
	return at == std::string::npos ? -1 : atol(line.c_str() + at + 5);
}

Frame grabbed(const fs::path &dir, long msec)
{
	char name[32];
	snprintf(name, sizeof name, "grab_%07ld.png", msec);
	Frame frame;
	EXPECT_TRUE(load_frame(dir / name, &frame)) << name;
	return frame;
}

// The capture's frames from `from` seconds at 60 fps, before `to`, in the same folder.
std::vector<Frame> captured(const fs::path &dir, const std::string &from, const std::string &to)
{
	static int runs = 0;
	std::string out = "capture_" + std::to_string(runs++);
	RunResult res = run_capture(dir, {"--from", from, "--to", to, "--png", out, "-q"});
	EXPECT_EQ(res.status, 0) << res.err;
	std::vector<Frame> frames(count_frames(dir / out));
	for(size_t k = 0; k < frames.size(); k++) {
		EXPECT_TRUE(load_frame(frame_path(dir / out, (int)k), &frames[k]));
	}
	return frames;
}

void expect_same_frame(const Frame &a, const Frame &b, const std::string &what)
{
	ASSERT_EQ(a.rgb.size(), b.rgb.size()) << what;
	ASSERT_FALSE(a.rgb.empty()) << what;
	FrameDifference diff = frame_difference(a, b);
	EXPECT_LE(diff.worst, max_difference) << what;
	EXPECT_LE(diff.differing, max_differing) << what << ": " << diff.differing << " values differ";
}

bool same_picture(const Screenshot &a, const Screenshot &b)
{
	return a.rgb == b.rgb;
}

// Polls until the condition holds; false after 20 s.
bool eventually(const std::function<bool()> &condition)
{
	for(int i = 0; i < 400; i++) {
		if(condition()) return true;
		sleep_ms(50);
	}
	return false;
}

// The screen once the last key's frame is on it: three shots over 600 ms agree, longer
// than a frame takes even on a loaded machine.
Screenshot settled_screen(StudioSession &studio)
{
	Screenshot last = screenshot(studio);
	int same = 0;
	for(int i = 0; i < 50 && same < 2; i++) {
		sleep_ms(300);
		Screenshot next = screenshot(studio);
		same = same_picture(last, next) ? same + 1 : 0;
		last = next;
	}
	return last;
}

// Polls the screen until it differs from `before`: the milliseconds that took on the mixer's
// clock, which a loaded machine slows with the studio, or -1.
long ms_until_changed(StudioSession &studio, const Screenshot &before, int limit_ms)
{
	WaveClock mixed(studio.dir / "out.wav");
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	for(;;) {
		long ms = lrint(mixed.seconds() * 1000);
		if(!same_picture(before, screenshot(studio))) return ms;
		if(ms > limit_ms || std::chrono::steady_clock::now() > deadline) return -1;
		sleep_ms(20);
	}
}

// The soundtrack frame heard at the start of a run of sound, from a match a little later.
long origin_of(const WavFile &wav, const SoundRun &run, const SoundtrackPcm &pcm, long guess)
{
	const long into = rate / 10;
	long at = soundtrack_frame_at(wav, run.start + into, pcm, guess + into, rate);
	return at < 0 ? -1 : at - into;
}

WavFile heard(const fs::path &dir)
{
	WavFile wav;
	EXPECT_TRUE(read_wav((dir / "out.wav").string(), &wav));
	EXPECT_EQ(wav.rate, rate);
	return wav;
}

TEST_F(Studio, StartsOnlyWithGoodOptionsAndItsData)
{
	const struct {
		std::vector<std::string> args;
		const char *missing; // a data file taken away
		int status;
		const char *message; // in stderr, or in stdout for status 0
	} cases[] = {
	    {{"--at", "ten"},
	     nullptr,
	     2,
	     "gourdfall-studio: --at 'ten': not a time of the show (seconds, M:SS or H:MM:SS), 0 or "
	     "more\n"
	     "Try 'gourdfall-studio --help'.\n"},
	    {{"--loop"}, nullptr, 2, "gourdfall-studio: unknown option '--loop'\n"},
	    {{"--at", "200"}, nullptr, 2, "gourdfall-studio: --at 200: the show ends at 108 s\n"},
	    {{"--help"}, nullptr, 0, "Usage: gourdfall-studio [options]\n"},
	    {{"-w"},
	     "data/demo.script",
	     1,
	     "gourdfall-studio: cannot read the timeline data/demo.script\n"},
	    // the hint only where it helps: started away from the show's folders
	    {{"-w"},
	     "data",
	     1,
	     "gourdfall-studio: cannot read the timeline data/demo.script; run from the folder that "
	     "holds data/ and sdr/\n"},
	    {{"-w"}, "data/grass02.jpg", 1, "failed to load image: data/grass02.jpg: no such file\n"},
	    {{"-w"}, "sdr/spot.p.glsl", 1, "failed to open shader sdr/spot.p.glsl"},
	    {{"-w"},
	     "data/duskmoor.ogg",
	     1,
	     "failed to open ogg/vorbis stream: data/duskmoor.ogg\nfailed to open music\n"
	     "gourdfall-studio: cannot open the soundtrack data/duskmoor.ogg: No such file or "
	     "directory\n"},
	};
	for(const auto &c : cases) {
		fs::path dir = make_studio_dir("studio_start");
		if(c.missing) fs::remove_all(dir / c.missing);
		std::vector<std::string> argv = {STUDIO_BIN};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		RunResult res = run_program(dir, argv, 60);
		std::string what = c.args[0] + (c.missing ? std::string(" without ") + c.missing : "");
		EXPECT_EQ(res.status, c.status) << what << "\n" << res.err;
		EXPECT_NE((c.status ? res.err : res.out).find(c.message), std::string::npos) << what << "\n"
		                                                                             << res.err;
		if(c.missing) {
			EXPECT_NE(res.err.find("gourdfall-studio: "), std::string::npos) << what;
		}
	}
}

// Paused, the picture holds and the sound is silent; playing again starts the sound where
// the picture stopped.
TEST_F(Studio, PauseHoldsAndPlayResumesFromTheSameTime)
{
	fs::path dir = make_studio_dir("studio_pause");
	long played_msec = -1;
	{
		StudioSession studio(dir, {"-w", "--at", "30"});
		ASSERT_TRUE(studio.ready()) << studio.err();
		studio.keys("Tab"); // the UI's frame time changes every frame
		Screenshot a = settled_screen(studio);
		sleep_ms(500);
		EXPECT_TRUE(same_picture(a, screenshot(studio))) << "paused at start";

		WaveClock mixed(dir / "out.wav");
		studio.keys("space");
		ASSERT_GE(ms_until_changed(studio, a, 20000), 0) << "it never played";
		ASSERT_TRUE(mixed.wait(1.0));
		studio.keys("space p");
		played_msec = grab_msec(studio.wait_for("grabbed", 0));
		mixed.restart();
		Screenshot c = settled_screen(studio);
		sleep_ms(500);
		EXPECT_TRUE(same_picture(c, screenshot(studio))) << "paused after playing";
		EXPECT_FALSE(same_picture(a, c));
		ASSERT_TRUE(mixed.wait(1.1)) << "a second's silence, on the mixer's clock";

		studio.keys("space");
		mixed.restart();
		ASSERT_TRUE(mixed.wait(0.7));
		EXPECT_EQ(studio.quit(), 0) << studio.err();
	}
	ASSERT_GT(played_msec, 30050);
	ASSERT_LT(played_msec, 33000);

	WavFile wav = heard(dir);
	std::vector<SoundRun> runs = sound_runs(wav, rate / 10);
	ASSERT_EQ(runs.size(), 2u) << "sound, a pause, sound";
	long paused_at = played_msec * rate / 1000;
	EXPECT_NEAR(origin_of(wav, runs[0], pcm, 30 * rate), 30 * rate, frame_samples);
	EXPECT_NEAR(origin_of(wav, runs[1], pcm, paused_at), paused_at, frame_samples);
	// what played before the pause is what the picture had shown
	EXPECT_NEAR(runs[0].end - runs[0].start, paused_at - 30 * rate, frame_samples);
	EXPECT_GE(runs[1].start - runs[0].end, rate); // the second's silence
}

// A seek while paused and one while playing: the UI's time and the grab are those of
// the new position, the grab is the capture's frame there, and the sound goes on from it.
TEST_F(Studio, SeeksMoveThePictureAndTheSoundTogether)
{
	fs::path dir = make_studio_dir("studio_seek");
	long second_msec = -1;
	{
		StudioSession studio(dir, {"-w", "--paused"});
		ASSERT_TRUE(studio.ready()) << studio.err();
		studio.keys("shift+Right p");
		EXPECT_EQ(studio.wait_for("grabbed", 0),
		          "grabbed 0:10.000 (frame 600) to grab_0010000.png");
		WaveClock mixed(dir / "out.wav");
		studio.keys("space");
		ASSERT_TRUE(mixed.wait(1.0));
		studio.keys("shift+Right p");
		second_msec = grab_msec(studio.wait_for("grabbed", 1));
		mixed.restart();
		ASSERT_TRUE(mixed.wait(1.0));
		EXPECT_EQ(studio.quit(), 0) << studio.err();
	}
	expect_same_frame(grabbed(dir, 10000), captured(dir, "10", "10.01").at(0), "at 10 s");
	ASSERT_GT(second_msec, 20050); // it played a little, however loaded the machine
	ASSERT_LT(second_msec, 23000);

	WavFile wav = heard(dir);
	std::vector<SoundRun> runs = sound_runs(wav, rate / 10);
	ASSERT_EQ(runs.size(), 1u);
	long origin = origin_of(wav, runs[0], pcm, 10 * rate);
	EXPECT_NEAR(origin, 10 * rate, frame_samples) << "sound after the paused seek";

	// the sound is the soundtrack's from 10 s until the second seek, then goes on from the
	// second seek's position
	long shift = origin - runs[0].start;
	long switched = first_departure(wav, runs[0].start + splice, runs[0].end, pcm, shift);
	ASSERT_LT(switched, runs[0].end - rate / 2) << "no seek heard";
	long second_at = second_msec * rate / 1000;
	long after = soundtrack_frame_at(wav, switched + rate / 5, pcm, second_at + rate / 5, rate);
	ASSERT_GT(after, 0);
	long second_shift = after - (switched + rate / 5);
	EXPECT_GE(first_departure(wav, switched + splice, switched + rate / 5, pcm, second_shift),
	          switched + rate / 5)
	    << "the second stretch is the soundtrack's from where it starts";
	// the grab comes a key later than the seek (xdotool's 30 ms between keys), and the seek
	// is heard from the mixer's next step of 1024 frames: the show plays on meanwhile
	long grab_lag = second_at - (switched + second_shift);
	EXPECT_GE(grab_lag, -frame_samples) << "sound after the seek while playing";
	EXPECT_LE(grab_lag, rate * 30 / 1000 + 1024 + frame_samples)
	    << "sound after the seek while playing";
}

// Frame steps while paused land on the capture's frames: three forward, one back.
TEST_F(Studio, FrameStepsGiveTheCapturesFrames)
{
	fs::path dir = make_studio_dir("studio_steps");
	{
		StudioSession studio(dir, {"-w", "--at", "20"});
		ASSERT_TRUE(studio.ready()) << studio.err();
		studio.keys("period period period p");
		EXPECT_EQ(studio.wait_for("grabbed", 0),
		          "grabbed 0:20.050 (frame 1203) to grab_0020050.png");
		studio.keys("comma p");
		EXPECT_EQ(studio.wait_for("grabbed", 1),
		          "grabbed 0:20.033 (frame 1202) to grab_0020033.png");
		EXPECT_EQ(studio.quit(), 0) << studio.err();
	}
	std::vector<Frame> frames = captured(dir, "20", "20.06");
	ASSERT_EQ(frames.size(), 4u);
	expect_same_frame(grabbed(dir, 20050), frames[3], "three steps");
	expect_same_frame(grabbed(dir, 20033), frames[2], "three steps and one back");
	EXPECT_NE(frames[3].rgb, frames[2].rgb) << "the camera moves from frame to frame";
}

// Played to the end, the studio pauses there instead of ending; event jumps, Home, a loop
// and the capture command line for it, each told by the lines it prints.
TEST_F(Studio, PausesAtTheEndAndJumpsBetweenEvents)
{
	fs::path dir = make_studio_dir("studio_jumps");
	StudioSession studio(dir, {"-w", "--at", "107.5"});
	ASSERT_TRUE(studio.ready()) << studio.err();
	studio.keys("space");
	const std::string at_end = "grabbed 1:48.000 (frame 6480) to grab_0108000.png";
	int grabs = 0;
	std::string line;
	while(line != at_end && grabs < 20) { // however slowly the sound starts
		sleep_ms(500);
		studio.keys("p");
		line = studio.wait_for("grabbed", grabs++);
	}
	EXPECT_EQ(line, at_end);
	sleep_ms(500);
	studio.keys("p");
	EXPECT_EQ(studio.wait_for("grabbed", grabs++), at_end) << "held at the end";
	EXPECT_TRUE(studio.alive());

	const struct {
		const char *keys, *line;
	} steps[] = {
	    {"bracketleft p", "grabbed 1:40.000 (frame 6000) to grab_0100000.png"},
	    {"bracketleft bracketleft p", "grabbed 1:25.000 (frame 5100) to grab_0085000.png"},
	    {"Home p", "grabbed 0:00.000 (frame 0) to grab_0000000.png"},
	    {"bracketright bracketright p", "grabbed 0:30.000 (frame 1800) to grab_0030000.png"},
	};
	for(const auto &step : steps) {
		studio.keys(step.keys);
		EXPECT_EQ(studio.wait_for("grabbed", grabs++), step.line) << step.keys;
	}
	studio.keys("Left l c"); // 29 s, inside ramp0
	// run from a folder outside the build, the capture is named by its whole path
	const std::string capture = fs::weakly_canonical(CAPTURE_BIN).string();
	EXPECT_EQ(studio.wait_for("gourdfall-capture", 0),
	          capture + " --from 10 --to 30 -o loop_0010000-0030000.mp4");
	studio.keys("l c");
	EXPECT_EQ(studio.wait_for("gourdfall-capture", 1),
	          capture + " --from 29 --to 29.001 -o frame_0029000.mp4");
	// Ctrl+3 reaches the studio as Escape does: a bookmark all the same, not the end
	studio.keys("ctrl+3 Home 3 p");
	EXPECT_EQ(studio.wait_for("grabbed", grabs++),
	          "grabbed 0:29.000 (frame 1740) to grab_0029000.png");
	studio.keys("4");
	EXPECT_EQ(studio.wait_for("no bookmark", 0), "no bookmark 4: Ctrl+4 sets it at the cursor");
	EXPECT_EQ(studio.quit(), 0) << studio.err();
}

// The pixel shader with the spot's light turned green, shown within a second.
std::string green_spot()
{
	std::string src = read_text(GOURDFALL_SOURCE_DIR "/sdr/spot.p.glsl");
	size_t at = src.rfind("gl_FragColor");
	return src.substr(0, at) + "gl_FragColor = vec4(0.0, 0.8, 0.1, 1.0);\n}\n";
}

// Pixels of the UI's error colour in its panel at the top left.
long error_pixels(const Screenshot &shot)
{
	long n = 0;
	for(int y = 0; y < 200; y++) {
		for(int x = 0; x < 1000; x++) {
			const unsigned char *p = shot.at(x, y);
			n += p[0] > 230 && p[1] > 70 && p[1] < 110 && p[2] > 55 && p[2] < 95;
		}
	}
	return n;
}

// A JPEG of one flat colour in place of the grass.
std::string flat_jpeg(const fs::path &dir)
{
	std::vector<unsigned char> rgb(64 * 64 * 3);
	for(size_t i = 0; i < rgb.size(); i += 3) {
		rgb[i] = 200;
		rgb[i + 1] = 40;
		rgb[i + 2] = 200;
	}
	fs::path path = dir / "flat.jpg";
	EXPECT_EQ(img_save_pixels(path.c_str(), rgb.data(), 64, 64, IMG_FMT_RGB24), 0);
	return read_text(path);
}

// Saves of a shader, a broken shader, the script and the grass, each shown without a
// restart and as the capture then draws the same moment from the same files.
TEST_F(Studio, SavedFilesAreReloadedAndBrokenOnesKeepTheLastGood)
{
	fs::path dir = make_studio_dir("studio_reload");
	{
		StudioSession studio(dir, {"-w", "--at", "20.1"});
		ASSERT_TRUE(studio.ready()) << studio.err();
		studio.keys("Tab p");
		studio.wait_for("grabbed", 0);

		Screenshot before = settled_screen(studio);
		save_by_rename(dir / "sdr/spot.p.glsl", green_spot());
		long ms = ms_until_changed(studio, before, 2 * reload_limit_ms);
		EXPECT_GE(ms, 0) << "the green shader never showed";
		EXPECT_LT(ms, reload_limit_ms) << "the green shader took too long";
		studio.wait_for("reloaded sdr/spot.p.glsl", 0);
		studio.keys("p");
		studio.wait_for("grabbed", 1);
		expect_same_frame(grabbed(dir, 20100), captured(dir, "20.1", "20.11").at(0), "green");

		// a syntax error: the green picture stays, the error is printed and shown
		Screenshot green = settled_screen(studio);
		save_by_rename(dir / "sdr/spot.p.glsl", "#version 120\nvoid main() { gl_FragColor = ; }\n");
		const char *failed = "compiling pixel shader: sdr/spot.p.glsl... failed";
		EXPECT_TRUE(eventually([&] { return studio.err().find(failed) != std::string::npos; }))
		    << studio.err();
		EXPECT_TRUE(same_picture(green, settled_screen(studio))) << "the last good shader stays";
		EXPECT_TRUE(studio.alive());
		studio.keys("Tab");
		EXPECT_TRUE(eventually([&] { return error_pixels(screenshot(studio)) > 100; }))
		    << "the error in the UI";
		save_by_rename(dir / "sdr/spot.p.glsl", read_text(GOURDFALL_SOURCE_DIR "/sdr/spot.p.glsl"));
		studio.wait_for("reloaded sdr/spot.p.glsl", 1);
		EXPECT_TRUE(eventually([&] { return error_pixels(screenshot(studio)) == 0; }))
		    << "a good save clears the error";
		studio.keys("Tab");

		// ramp0 moved from 10-30 s to 60-80 s: at 20.1 s the shake is back at its base
		// strength (at whole seconds the shake's noise is 0, whatever its strength)
		studio.keys("p");
		studio.wait_for("grabbed", 2);
		Frame unmoved = grabbed(dir, 20100);
		std::string script = read_text(dir / "data/demo.script");
		size_t at = script.find("10000 30000 ramp0");
		ASSERT_NE(at, std::string::npos);
		save_by_rename(dir / "data/demo.script", script.replace(at, 17, "60000 80000 ramp0"));
		studio.wait_for("reloaded data/demo.script", 0);
		studio.keys("p");
		studio.wait_for("grabbed", 3);
		Frame moved = grabbed(dir, 20100);
		EXPECT_NE(moved.rgb, unmoved.rgb);
		expect_same_frame(moved, captured(dir, "20.1", "20.11").at(0), "ramp moved");

		save_by_rename(dir / "data/grass02.jpg", flat_jpeg(dir));
		studio.wait_for("reloaded data/grass02.jpg", 0);
		studio.keys("p");
		studio.wait_for("grabbed", 4);
		Frame regrassed = grabbed(dir, 20100);
		EXPECT_NE(regrassed.rgb, moved.rgb);
		expect_same_frame(regrassed, captured(dir, "20.1", "20.11").at(0), "new grass");
		EXPECT_EQ(studio.quit(), 0) << studio.err();
	}
}

// A script saved in place in two parts, 50 ms apart, is loaded once, whole; a script that
// is shorter for a while, then whole again, is drawn within its length but keeps the
// playhead and the loop, which come back with the events.
TEST_F(Studio, ScriptSavesNeverMoveThePlayheadOrTheLoop)
{
	fs::path dir = make_studio_dir("studio_script_saves");
	StudioSession studio(dir, {"-w", "--at", "55"});
	ASSERT_TRUE(studio.ready()) << studio.err();
	studio.keys("l");
	const std::string script = read_text(dir / "data/demo.script");
	const std::string shorter = script.substr(0, script.find("40000 break"));
	const std::string loop = " --from 50 --to 65 -o loop_0050000-0065000.mp4";

	std::ofstream(dir / "data/demo.script", std::ios::trunc) << shorter;
	sleep_ms(50); // the editor between its two writes
	std::ofstream(dir / "data/demo.script", std::ios::trunc) << script;
	ASSERT_FALSE(studio.wait_for("reloaded data/demo.script", 0).empty()) << studio.err();
	studio.keys("p c");
	EXPECT_EQ(studio.wait_for("grabbed", 0), "grabbed 0:55.000 (frame 3300) to grab_0055000.png");
	EXPECT_NE(studio.wait_for("gourdfall-capture", 0).find(loop), std::string::npos);

	save_by_rename(dir / "data/demo.script", shorter); // 30 s long
	ASSERT_FALSE(studio.wait_for("reloaded data/demo.script", 1).empty()) << studio.err();
	studio.keys("p c");
	EXPECT_EQ(studio.wait_for("grabbed", 1), "grabbed 0:30.000 (frame 1800) to grab_0030000.png")
	    << "drawn within the shorter show";
	EXPECT_NE(studio.wait_for("gourdfall-capture", 1).find(loop), std::string::npos);

	save_by_rename(dir / "data/demo.script", script);
	ASSERT_FALSE(studio.wait_for("reloaded data/demo.script", 2).empty()) << studio.err();
	studio.keys("p");
	EXPECT_EQ(studio.wait_for("grabbed", 2), "grabbed 0:55.000 (frame 3300) to grab_0055000.png");
	EXPECT_EQ(studio.out().find("reloaded data/demo.script", 0),
	          studio.out().rfind("reloaded data/demo.script", studio.out().find("grabbed")))
	    << "the save in two parts was loaded once";
	// three saves, three reloads: the reloads' own reads of the file are no saves
	EXPECT_EQ(studio.wait_for("reloaded data/demo.script", 3, 500), "") << studio.out();
	EXPECT_EQ(studio.quit(), 0) << studio.err();
}

// A hundred saves in a row, of every kind: the GL objects and the resident memory stay flat.
TEST_F(Studio, AHundredSavesLeakNothing)
{
	fs::path dir = make_studio_dir("studio_saves");
	StudioSession studio(dir, {"-w", "--at", "20"});
	ASSERT_TRUE(studio.ready()) << studio.err();
	const char *const files[] = {"sdr/spot.p.glsl", "data/grass02.jpg", "data/demo.script",
	                             "data/pumpkin_mask_blured.png", "sdr/default.v.glsl"};
	// five saves, one of each file, then the five reloads, twenty times over
	std::string counts, first_counts;
	long first_kb = 0, first_heap_kb = LONG_MAX, heap_kb = LONG_MAX;
	for(int round = 0; round < 20; round++) {
		for(const char *file : files) {
			save_by_rename(dir / file, read_text(fs::path(GOURDFALL_SOURCE_DIR) / file));
		}
		for(const char *file : files) {
			std::string line = studio.wait_for(std::string("reloaded ") + file, round);
			ASSERT_FALSE(line.empty()) << "round " << round << ", " << file << "\n" << studio.err();
			size_t gl = line.find("GL holds"), heap = line.find("; heap ");
			ASSERT_NE(heap, std::string::npos) << line;
			counts = line.substr(gl, heap - gl);
			// the least of the last rounds': the driver holds a frame's worth (about 30 MB
			// at this size) at some reloads and not at others, as the frames fall
			if(round >= 17) heap_kb = std::min(heap_kb, atol(line.c_str() + heap + 7));
			if(round >= 5 && round < 8)
				first_heap_kb = std::min(first_heap_kb, atol(line.c_str() + heap + 7));
		}
		// the allocator keeps what the first reloads freed, for the later ones to reuse
		if(round == 5) {
			first_counts = counts;
			first_kb = studio.resident_kb();
		}
	}
	EXPECT_EQ(counts, first_counts);
	// the show's three textures and the UI's font
	EXPECT_EQ(counts, "GL holds 1 programs, 2 shaders, 4 textures");
	// the grass alone, pixels and texture levels, is about 5 MB, so ten rounds of a leaked
	// one would be 50
	EXPECT_LT(heap_kb - first_heap_kb, 16 * 1024)
	    << first_heap_kb << " kB, then " << heap_kb << " kB";
	long last_kb = studio.resident_kb();
	EXPECT_LT(last_kb - first_kb, 32 * 1024) << first_kb << " kB, then " << last_kb << " kB";
	EXPECT_EQ(studio.quit(), 0);
}

// The UI on and off, told by the cursor, a white line down its timeline panel; the show
// around the UI is the same either way, and without it the window shows the grab's picture.
TEST_F(Studio, UiComesAndGoesOverAnUnchangedShow)
{
	fs::path dir = make_studio_dir("studio_ui");
	StudioSession studio(dir, {"-w", "--at", "20"});
	ASSERT_TRUE(studio.ready()) << studio.err();
	auto cursor_shown = [&](const Screenshot &shot) {
		for(int x = 0; x < window_w; x++) {
			bool white = true;
			for(int y = window_h - panel_h + 10; y < window_h - 10 && white; y++) {
				const unsigned char *p = shot.at(x, y);
				white = p[0] == 255 && p[1] == 255 && p[2] == 255;
			}
			if(white) return true;
		}
		return false;
	};
	// the screen as soon as it shows the cursor, or not, as wanted
	auto shot_with_cursor = [&](bool shown) {
		Screenshot shot;
		for(int i = 0; i < 100; i++) {
			shot = screenshot(studio);
			if(cursor_shown(shot) == shown) break;
			sleep_ms(50);
		}
		return shot;
	};
	Screenshot on = settled_screen(studio); // as started, paused, before any input
	EXPECT_TRUE(cursor_shown(on));
	studio.keys("Tab p");
	studio.wait_for("grabbed", 0);
	Screenshot off = shot_with_cursor(false);
	EXPECT_FALSE(cursor_shown(off));
	studio.keys("Tab");
	EXPECT_TRUE(cursor_shown(shot_with_cursor(true))) << "on again";
	EXPECT_EQ(studio.quit(), 0);

	// between the panels at the top and the timeline at the bottom, nothing of the UI
	long differing = 0;
	for(int y = 160; y < window_h - panel_h; y++) {
		for(int x = 0; x < window_w; x++) {
			differing += memcmp(on.at(x, y), off.at(x, y), 3) != 0;
		}
	}
	EXPECT_EQ(differing, 0);

	// the transport panel in the top left corner shows from the start, not at the first key
	long panel = 0;
	for(int y = 8; y < 60; y++) {
		for(int x = 8; x < 200; x++)
			panel += memcmp(on.at(x, y), off.at(x, y), 3) != 0;
	}
	EXPECT_GT(panel, 2000);

	// a window is drawn through a flipped viewport, the grab offscreen flipped the same way:
	// the capture test's tolerance, scaled to the larger frame; the window's first row and
	// column lie off the screen
	Frame grab = grabbed(dir, 20000);
	ASSERT_EQ(grab.rgb.size(), off.rgb.size());
	long worst = 0, values = 0;
	for(int y = 1; y < window_h; y++) {
		for(int x = 1; x < window_w; x++) {
			for(int c = 0; c < 3; c++) {
				int d = std::abs(grab.rgb[((size_t)y * window_w + x) * 3 + c] - off.at(x, y)[c]);
				worst = std::max<long>(worst, d);
				values += d != 0;
			}
		}
	}
	EXPECT_LE(worst, max_difference);
	EXPECT_LE(values, max_differing * 16);
}

} // namespace
