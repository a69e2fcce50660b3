// The built program, run as a user runs it: arguments, exit status, messages,
// its data files, the sound it plays and the Escape key.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdlib>
#include <regex>

#include "picta2.h"
#include "private_screen.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "wav_file.h"

// Times are in milliseconds. The order of the names is the order in which the "found event" lines
// are expected, and the last end time, 2000, leaves room for the more than one second of sound
// that the music test demands.
static const char *const ramps_script = "# two seconds, a ramp each\n"
                                        "0 600 ramp0\n"
                                        "600 1200 ramp1\n"
                                        "1200 2000 ramp2\n";

// Passes exactly one argument, so the default keeps the show in a window. while_running goes on to
// run_program and gets the pid of the running program, which lets a test act on it in mid-show.
static RunResult run_show(const fs::path &dir, const std::string &arg = "-w", int timeout_sec = 180,
                          std::function<void(pid_t)> while_running = nullptr)
{
	return run_program(dir, {GOURDFALL_BIN, arg}, timeout_sec, while_running);
}

TEST(Program, RejectsAnyOtherFirstArgument)
{
	fs::path dir = make_scratch_dir("bad_argument");
	// Near misses of the two accepted spellings: longer, shorter, without the dash, with two
	// dashes and in upper case. A prefix match or a case-blind match would let one of them
	// through.
	for(const char *arg : {"-x", "-ww", "-window", "w", "--windowed", "-W"}) {
		RunResult res = run_show(dir, arg);
		EXPECT_EQ(res.status, 1) << arg;
		EXPECT_EQ(res.err, std::string("unrecognized argument: ") + arg +
		                       "\nUse -w or -windowed to run in a window\n");
	}
}

// Mono mix of the first frames of an Ogg Vorbis file.
static std::vector<float> decode_start(const fs::path &path, size_t frames)
{
	OggVorbis_File vf;
	std::vector<float> mono;
	// An empty result is enough to report failure: no window fits into it, so best_correlation
	// returns 0 and the caller's threshold is missed.
	if(ov_fopen(path.c_str(), &vf) != 0) return mono;
	int channels = ov_info(&vf, -1)->channels;
	std::vector<short> block(4096);
	int section;
	while(mono.size() < frames) {
		// ov_read counts in bytes, both in the size it takes and in what it returns, hence the * 2
		// here and the / 2 below. The 0, 2, 1 ask for little-endian, 16-bit, signed samples. With
		// two channels, 4096 bytes are 2048 samples, or 1024 frames.
		long got = ov_read(&vf, (char *)block.data(), block.size() * 2, 0, 2, 1, &section);
		// Zero is the end of the stream and a negative value an error. Either way what was decoded
		// so far is returned, so the result can be shorter than asked; it can also be longer,
		// since whole blocks are added.
		if(got <= 0) break;
		for(long i = 0; i + channels <= got / 2; i += channels) {
			// The channels are summed without dividing by their number. The constant factor drops
			// out of the normalised correlation.
			float sum = 0;
			for(int c = 0; c < channels; c++)
				sum += block[i + c] / 32768.0f;
			mono.push_back(sum);
		}
	}
	// Also closes the file that ov_fopen opened.
	ov_clear(&vf);
	return mono;
}

// Index of the first sample of magnitude 0.001 or more, used to skip leading silence so that a
// delay before playback does not matter. If all is silent it returns the size, and then no window
// fits behind it.
static size_t first_sound(const std::vector<float> &s)
{
	size_t i = 0;
	while(i < s.size() && std::fabs(s[i]) < 1e-3f)
		i++;
	return i;
}

// Best normalised correlation of b against a, over small shifts of b.
static double best_correlation(const std::vector<float> &a, size_t a0, const std::vector<float> &b,
                               size_t b0, size_t len)
{
	// Starting from 0 means that a negative correlation, or no shift that fits, gives 0.
	double best = 0;
	for(int shift = -256; shift <= 256; shift++) {
		// The sign is tested first, in long, because the sums after it are unsigned and would
		// wrap: b0 = 100 with shift = -101 gives -1 here and is skipped.
		if((long)b0 + shift < 0 || b0 + shift + len > b.size() || a0 + len > a.size()) continue;
		double ab = 0, aa = 0, bb = 0;
		for(size_t i = 0; i < len; i++) {
			double x = a[a0 + i], y = b[b0 + shift + i];
			ab += x * y;
			aa += x * x;
			bb += y * y;
		}
		// Silence in either window would divide by zero. The normalisation makes loudness
		// irrelevant: if y is 2x, ab is 2aa and bb is 4aa, so the quotient is 1.
		if(aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
	}
	return best;
}

TEST(Program, RunsAShortScriptToItsEndWithMusic)
{
	fs::path dir = make_scratch_dir("short_script");
	write_file(dir / "data/demo.script", ramps_script);

	// The long spelling is used here and the short one in the other tests, so both are exercised.
	RunResult res = run_show(dir, "-windowed");
	ASSERT_FALSE(res.timed_out);
	EXPECT_EQ(res.status, 0) << res.err;
	EXPECT_NE(res.out.find("found event: ramp0\nfound event: ramp1\nfound event: ramp2\n"),
	          std::string::npos)
	    << res.out;
	EXPECT_TRUE(std::regex_search(res.out, std::regex("max lights: [0-9]+\n"))) << res.out;

	WavFile wav;
	ASSERT_TRUE(read_wav((dir / "out.wav").string(), &wav));
	ASSERT_GT(wav.frames(), (size_t)wav.rate) << "less than a second of sound";

	// Folded to mono by the same plain sum as in decode_start, so that the two signals can be
	// compared.
	std::vector<float> played;
	for(size_t i = 0; i + wav.channels <= wav.samples.size(); i += wav.channels) {
		float sum = 0;
		for(int c = 0; c < wav.channels; c++)
			sum += wav.samples[i + c];
		played.push_back(sum);
	}
	// Three seconds at 44100 frames a second, so the half-second window still fits after up to 2.5
	// seconds of leading silence. Nothing is resampled: the comparison relies on the recording and
	// the track having the same rate.
	std::vector<float> track = decode_start(dir / "data/duskmoor.ogg", 3 * 44100);
	size_t len = wav.rate / 2;
	EXPECT_GT(best_correlation(track, first_sound(track), played, first_sound(played), len), 0.9)
	    << "the sound played is not the start of the soundtrack";
}

TEST(Program, ScriptWithoutEventsEndsAtTheFirstFrame)
{
	fs::path dir = make_scratch_dir("no_events");
	// Comments and blank lines alone make a valid script of zero length, so a clean exit is
	// expected, not a load error.
	write_file(dir / "data/demo.script", "# nothing happens\n\n");

	RunResult res = run_show(dir);
	EXPECT_EQ(res.status, 0) << res.err;
	EXPECT_EQ(res.out.find("max lights"), std::string::npos) << "a frame was drawn";
}

TEST(Program, ScriptWithoutRampsRuns)
{
	fs::path dir = make_scratch_dir("no_ramps");
	// The name matches no ramp, so no event may be reported as found, yet the 1500 ms must still
	// be played and frames drawn.
	write_file(dir / "data/demo.script", "0 1500 other\n");

	RunResult res = run_show(dir);
	EXPECT_EQ(res.status, 0) << res.err;
	EXPECT_EQ(res.out.find("found event"), std::string::npos);
	EXPECT_NE(res.out.find("max lights"), std::string::npos);
}

TEST(Program, MissingOrBrokenDataFileStopsTheStart)
{
	// An empty message matches any ending. Those rows, the shader ones, check only the exit status
	// and that something was printed.
	struct Case {
		const char *file;
		const char *content; // null: the file is missing
		const char *message; // expected at the end of stderr
	} cases[] = {
	    {"data/demo.script", nullptr,
	     "failed to open demoscript: data/demo.script: No such file or directory\n"
	     "failed to load sequencing file\n"},
	    {"data/demo.script", "0 100 a\nabc\n",
	     "data/demo.script line: 2, error: expected timestamp t0\nfailed to load sequencing "
	     "file\n"},
	    {"sdr/default.v.glsl", nullptr, ""},
	    {"sdr/spot.p.glsl", "void main() { this is not glsl }\n", ""},
	    {"data/grass02.jpg", nullptr, "failed to load image: data/grass02.jpg: no such file\n"},
	    {"data/grass02.jpg", "not a picture\n",
	     "failed to load image: data/grass02.jpg: unrecognised format\n"},
	    {"data/pumpkin_mask_blured.png", nullptr,
	     "failed to load image: data/pumpkin_mask_blured.png: no such file\n"},
	    {"data/pumpkin_mask_blured.png", "\x89PNG\r\n\x1a\n truncated",
	     "libpng error: unexpected end of data\n"
	     "failed to load image: data/pumpkin_mask_blured.png: unexpected end of data\n"},
	    {"data/duskmoor.ogg", nullptr,
	     "failed to open ogg/vorbis stream: data/duskmoor.ogg\n"
	     "failed to open music\n"},
	    {"data/duskmoor.ogg", "OggS but not really\n",
	     "failed to open ogg/vorbis stream: data/duskmoor.ogg\n"
	     "failed to open music\n"},
	};
	for(const Case &c : cases) {
		// Requested again for each row, because a row expects every data file but its own to be
		// intact.
		fs::path dir = make_scratch_dir("bad_data");
		if(c.content) {
			write_file(dir / c.file, c.content);
		} else {
			fs::remove(dir / c.file);
		}
		RunResult res = run_show(dir);
		SCOPED_TRACE(std::string(c.file) + (c.content ? " broken" : " missing"));
		EXPECT_EQ(res.status, 1) << res.err;
		EXPECT_FALSE(res.err.empty());
		// Cuts stderr to the length of the message: 100 bytes against a message of 20 gives
		// substr(80). The min keeps the subtraction from wrapping when stderr is the shorter one.
		std::string tail =
		    res.err.substr(res.err.size() - std::min(res.err.size(), strlen(c.message)));
		EXPECT_EQ(tail, c.message) << res.err;
		// Images must be loaded before audio starts, so a failed picture leaves no sound file
		// behind.
		if(std::string(c.file) == "data/grass02.jpg") {
			EXPECT_FALSE(fs::exists(dir / "out.wav")) << "audio was initialised";
		}
	}
}

// wider than any texture the driver makes, though the image library reads it
static void save_wide_image(const fs::path &path)
{
	std::vector<unsigned char> pixels(16400 * 8 * 4, 200);
	fs::remove(path);
	ASSERT_EQ(img_save_pixels(path.c_str(), pixels.data(), 16400, 8, IMG_FMT_RGBA32), 0);
}

TEST(Program, UnusableDataFileIsNamedAndStopsTheStart)
{
	// The regular file has to go first, since create_directory does not replace it.
	auto make_dir = [](const fs::path &path) {
		fs::remove(path);
		fs::create_directory(path);
	};
	auto make_empty = [](const fs::path &path) { write_file(path, ""); };
	// Reads everything before writing, as the target is the same file. The start of the picture
	// survives, so its format is still recognised and the failure comes later, in the decoding.
	auto cut_to_a_third = [](const fs::path &path) {
		std::string bytes = read_text(path);
		write_file(path, bytes.substr(0, bytes.size() / 3));
	};
	// mkfifo fails on an existing path, hence the removal.
	auto make_fifo = [](const fs::path &path) {
		fs::remove(path);
		ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	};
	struct Case {
		const char *file;
		std::function<void(const fs::path &)> spoil;
		const char *message; // the end of stderr
	} cases[] = {
	    {"data/demo.script", make_dir,
	     "failed to open demoscript: data/demo.script: Is a directory\n"
	     "failed to load sequencing file\n"},
	    {"sdr/spot.p.glsl", make_dir, "failed to open shader sdr/spot.p.glsl: Is a directory\n"},
	    {"data/grass02.jpg", make_dir,
	     "failed to load image: data/grass02.jpg: not a regular file\n"},
	    // libjpeg only warns of it, but the rest of the picture would be grey
	    {"data/grass02.jpg", cut_to_a_third,
	     "Premature end of JPEG file\n"
	     "failed to load image: data/grass02.jpg: Premature end of JPEG file\n"},
	    {"data/pumpkin_mask_blured.png", make_empty,
	     "failed to load image: data/pumpkin_mask_blured.png: unrecognised format\n"},
	    // a FIFO nobody writes to, at each path that needs a regular file: opened without
	    // waiting, and refused (the script reads one as empty)
	    {"sdr/default.v.glsl", make_fifo,
	     "failed to open shader sdr/default.v.glsl: not a regular file\n"},
	    {"sdr/spot.p.glsl", make_fifo,
	     "failed to open shader sdr/spot.p.glsl: not a regular file\n"},
	    {"data/grass02.jpg", make_fifo,
	     "failed to load image: data/grass02.jpg: not a regular file\n"},
	    {"data/pumpkin_mask_blured.png", make_fifo,
	     "failed to load image: data/pumpkin_mask_blured.png: not a regular file\n"},
	    {"data/duskmoor.ogg", make_fifo,
	     "failed to open ogg/vorbis stream: data/duskmoor.ogg\n"
	     "failed to open music\n"},
	    {"data/grass02.jpg", save_wide_image,
	     "failed to load image: data/grass02.jpg: 16400 x 8 pixels, too large for a texture\n"},
	    {"data/pumpkin_mask_blured.png", save_wide_image,
	     "failed to load image: data/pumpkin_mask_blured.png: 16400 x 8 pixels, too large for a "
	     "texture\n"},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.file);
		fs::path dir = make_scratch_dir("unusable_data");
		c.spoil(dir / c.file);
		RunResult res = run_show(dir, "-w", 120); // the start takes seconds: longer is a hang
		EXPECT_FALSE(res.timed_out);
		EXPECT_EQ(res.status, 1) << res.err;
		std::string tail =
		    res.err.substr(res.err.size() - std::min(res.err.size(), strlen(c.message)));
		EXPECT_EQ(tail, c.message) << res.err;
	}
}

TEST(Program, EscapeEndsTheShow)
{
	// Declared before the run so that the screen is up when the program starts and stays until the
	// test ends.
	ScopedPrivateScreen screen;
	ASSERT_GT(screen.server, 0) << "no Xvfb";
	fs::path dir = make_scratch_dir("escape");
	RunResult res = run_show(dir, "-w", 180, [](pid_t pid) {
		// wait for the window, let a few frames pass, then press Escape in it
		std::string find = "xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
		                   " --name 'ZRQ Gourdfall' > /dev/null";
		// --sync waits until the window appears, and timeout bounds that wait to 30 seconds. A
		// failed ASSERT leaves only this callback, so no key is sent.
		ASSERT_EQ(system(("timeout 30 " + find).c_str()), 0);
		sleep(2);
		// The key goes to the focused window, so windowfocus has to wait with --sync for the focus
		// to arrive before key runs.
		std::string press = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
		                    " --name 'ZRQ Gourdfall' windowfocus --sync key Escape";
		EXPECT_EQ(system(press.c_str()), 0);
	});
	EXPECT_FALSE(res.timed_out);
	// Escape counts as a normal end, with the same status as a script that has run out.
	EXPECT_EQ(res.status, 0) << res.err;
}
