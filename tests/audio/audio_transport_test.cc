// Seek, pause and position of the Ogg Vorbis stream, heard through the wave-file backend and
// matched against the file as libvorbisfile decodes it on its own.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio.h"
#include "ogg_fixture.h"
#include "ovstream.h"
#include "wave_capture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// OpenAL Soft reads its configuration once a process: this binary's tests share one file
static const char *wav_name = "audio_ovstream_test.wav";
static const int rate = 44100;
static const long frame_60 = rate / 60; // 735: one picture frame of sound
static const long file_frames = 4 * rate;
static const float floor_level = 0.01f;
static const long window = 1024;
static const long mixing_step = 1024; // frames OpenAL Soft mixes at a time with its defaults
// a cut fades the sound out, then the new sound in, over 3 ms each: the sound follows the
// file exactly from this far past the cut; a pause's fade sounds on past the frame it holds
static const long fade = 132;
static const long splice = 3 * fade;

// The left channel of the whole file, decoded without the stream under test.
static std::vector<float> decode_left(const std::string &path)
{
	std::vector<float> left;
	OggVorbis_File vf;
	if(ov_fopen(path.c_str(), &vf) != 0) return left;
	int channels = ov_info(&vf, -1)->channels;
	short pcm[4096];
	int bitstream;
	long got;
	while((got = ov_read(&vf, (char *)pcm, sizeof pcm, 0, 2, 1, &bitstream)) > 0) {
		for(long i = 0; i < got / 2; i += channels)
			left.push_back(pcm[i] / 32768.0f);
	}
	ov_clear(&vf);
	return left;
}

static std::string noise_file()
{
	static std::string path;
	if(path.empty()) {
		path = "audio_transport_noise.ogg";
		OggSignal noise = {2, rate, file_frames, [](long i) { return noise_at(i, 0.4f); }};
		EXPECT_TRUE(write_ogg(path, noise));
	}
	return path;
}

// How far out[at, at + n) is from file[from, from + n), relative to the file's power there.
static double mismatch(const std::vector<float> &out, long at, const std::vector<float> &file,
                       long from, long n)
{
	double err = 0, power = 1e-9;
	for(long k = 0; k < n; k++) {
		float f = from + k >= 0 && from + k < (long)file.size() ? file[from + k] : 0.0f;
		float o = at + k < (long)out.size() ? out[at + k] : 0.0f;
		err += (o - f) * (o - f);
		power += f * f;
	}
	return err / power;
}

// The file frame that out[at] was heard from: the best match of a window, searched in
// file frames [lo, hi], up to the file's end. -1 when nothing matches well.
static long locate(const std::vector<float> &out, long at, const std::vector<float> &file, long lo,
                   long hi)
{
	long best = -1;
	double best_err = 0.05;
	if(lo < 0) lo = 0;
	for(long f = lo; f <= hi && f + 256 <= (long)file.size(); f++) {
		double err = mismatch(out, at, file, f, std::min(window, (long)file.size() - f));
		if(err < best_err) {
			best_err = err;
			best = f;
		}
	}
	return best;
}

static long first_sound(const std::vector<float> &out, long from)
{
	for(long i = from; i < (long)out.size(); i++) {
		if(fabsf(out[i]) > floor_level) return i;
	}
	return -1;
}

static long last_sound(const std::vector<float> &out)
{
	for(long i = (long)out.size() - 1; i >= 0; i--) {
		if(fabsf(out[i]) > floor_level) return i;
	}
	return -1;
}

// From `at`, where out follows the file with file frame = out index + lag, the first
// out index where it stops following (in steps of 32 frames).
static long end_of_run(const std::vector<float> &out, long at, const std::vector<float> &file,
                       long lag)
{
	const long step = 32;
	while(at + step < (long)out.size() && mismatch(out, at, file, at + lag, step) < 0.1)
		at += step;
	for(long k = 0; k < step; k++) { // to the frame
		float f = at + lag >= 0 && at + lag < (long)file.size() ? file[at + lag] : 0.0f;
		if(fabsf(out[at] - f) > 0.02f) break;
		at++;
	}
	return at;
}

// As end_of_run, across the short silences a playback thread leaves when it is late on a
// loaded machine: the sound goes on from the frame where it stopped. *lag ends as the last.
static long follow(const std::vector<float> &out, long at, const std::vector<float> &file,
                   long *lag)
{
	const long late = rate / 4; // longer than any such silence, shorter than the pauses
	for(;;) {
		long end = end_of_run(out, at, file, *lag);
		long next = first_sound(out, end);
		if(next < 0 || next == end || next - end > late) return end;
		long next_lag = end + *lag - next;
		if(mismatch(out, next, file, next + next_lag, 64) >= 0.1) return end;
		at = next;
		*lag = next_lag;
	}
}

class Transport : public CapturedPlayback {
  protected:
	Transport() : CapturedPlayback(wav_name) {}
};

TEST_F(Transport, SeekPlaysOnFromThePlaceAskedAtOnce)
{
	const struct {
		const char *name;
		AUDIO_PLAYMODE mode;
		double start;      // seconds; sought before play
		long before_msec;  // played before the seek
		double target;     // seconds
		bool while_paused; // paused for the seek, resumed after it
	} cases[] = {
	    {"forwards", AUDIO_PLAYMODE_ONCE, 0, 400, 2.5, false},
	    {"backwards from a start sought", AUDIO_PLAYMODE_ONCE, 3.0, 400, 1.0, false},
	    // all that is left fits in the queue: the first refill finds the end, and the queue
	    // plays out while the seek comes
	    {"once past the end, playing out", AUDIO_PLAYMODE_ONCE, 3.75, 150, 1.0, false},
	    {"while paused", AUDIO_PLAYMODE_LOOP, 0, 400, 2.0, true},
	    {"within a block of the end, looping", AUDIO_PLAYMODE_LOOP, 0, 300, 3.98, false},
	};
	std::vector<float> file = decode_left(noise_file());
	ASSERT_EQ((long)file.size(), file_frames);
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(init_audio());
		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(noise_file().c_str()));
		if(c.start > 0) {
			ASSERT_TRUE(stream.seek(c.start));
		}
		EXPECT_NEAR(stream.position(), c.start, 1e-9) << "a stopped stream starts there";
		CaptureStdout();
		stream.play(c.mode);
		ASSERT_TRUE(wait_for_mix(wav_name, c.before_msec / 1000.0));
		if(c.while_paused) stream.pause();
		double before = stream.position();
		bool sought = stream.seek(c.target);
		double just_after = stream.position(), held = c.target;
		if(c.while_paused) {
			ASSERT_TRUE(wait_for_mix(wav_name, 0.3));
			held = stream.position();
			stream.resume();
		}
		ASSERT_TRUE(wait_for_mix(wav_name, 0.5));
		stream.pause();
		double end = stream.position();
		bool still_playing = stream.is_playing();
		stream.stop();
		std::string out_text = GetCapturedStdout();
		std::vector<float> out = heard();
		ASSERT_TRUE(sought);
		EXPECT_NEAR(just_after, c.target, 1.0 / 60);
		EXPECT_NEAR(held, c.target, 1e-9) << "paused, it holds the place";
		EXPECT_TRUE(still_playing) << "it plays on from the place sought";

		long start = first_sound(out, 0);
		ASSERT_GE(start, 0);
		long start_frame = lrint(c.start * rate);
		long from =
		    locate(out, start, file, start_frame - 2 * frame_60, start_frame + 2 * frame_60);
		EXPECT_NEAR(from, start_frame, frame_60) << "the first sound comes from the start asked";
		long lag = from - start;
		long cut = follow(out, start + splice, file, &lag);
		// the seek took effect at once: at the frame position() told just before, or a mixing
		// step later if the mixer ran between the two calls; not a queue's length later
		EXPECT_GE(cut + lag, before * rate - frame_60);
		EXPECT_LE(cut + lag, before * rate + mixing_step + frame_60);

		long resumed = first_sound(out, cut + (c.while_paused ? splice : 0));
		long target_frame = lrint(c.target * rate);
		long after =
		    locate(out, resumed + splice, file, target_frame - rate / 2, target_frame + rate / 2) -
		    splice;
		EXPECT_NEAR(after, target_frame, frame_60) << "the sound after the seek comes from there";
		if(!c.while_paused) {
			EXPECT_LT(resumed - cut, 8) << "the seek leaves no gap";
		}

		long last = last_sound(out);
		lag = after - resumed;
		long run = follow(out, resumed + splice, file, &lag);
		std::string rest;
		long wraps = count_wraps(out_text, &rest);
		if(c.mode == AUDIO_PLAYMODE_LOOP && c.target > 3.5) {
			// the file's end, then its start again (a few frames: a quiet sample may pass
			// for either)
			EXPECT_NEAR(run + lag, file_frames, 8);
			long wrapped = first_sound(out, run);
			EXPECT_EQ(locate(out, wrapped, file, 0, frame_60), 0) << "looping goes on from 0";
			lag = -wrapped;
			run = follow(out, wrapped, file, &lag);
			EXPECT_EQ(wraps, 1);
		} else {
			EXPECT_EQ(wraps, 0);
		}
		// the rest follows the file into the pause's fade, and the fade is the last sound
		EXPECT_GE(run, last + 1 - fade - 8);
		EXPECT_LE(run, last + 1);
		EXPECT_NEAR(end * rate, last + 1 + lag, frame_60) << "position() at the pause";
		EXPECT_EQ(rest, "waiting for the music thread to stop\n");
	}
}

TEST(OggVorbisSeek, RefusesPlacesOutsideTheFile)
{
	const std::string file = noise_file();
	const struct {
		double seconds;
		const char *message;
	} cases[] = {
	    {-0.5, ": -0.5 s is not within its 4 s\n"},
	    {4.01, ": 4.01 s is not within its 4 s\n"},
	    {NAN, ": nan s is not within its 4 s\n"},
	};
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(file.c_str()));
	ASSERT_TRUE(stream.seek(1.5));
	for(const auto &c : cases) {
		SCOPED_TRACE(c.seconds);
		CaptureStderr();
		EXPECT_FALSE(stream.seek(c.seconds));
		EXPECT_EQ(GetCapturedStderr(), "failed to seek ogg/vorbis stream: " + file + c.message);
		EXPECT_EQ(stream.position(), 1.5) << "a refused seek moves nothing";
	}
	AudioStreamBuffer buf;
	ASSERT_TRUE(stream.more_samples(&buf));
	std::vector<float> decoded = decode_left(file);
	const short *pcm = (const short *)buf.samples;
	for(int i = 0; i < buf.num_samples; i += 97)
		ASSERT_EQ(pcm[2 * i] / 32768.0f, decoded[lrint(1.5 * rate) + i]) << i;

	stream.close();
	CaptureStderr();
	EXPECT_FALSE(stream.seek(1.0));
	EXPECT_EQ(GetCapturedStderr(), "failed to seek ogg/vorbis stream: no file open\n");
	ASSERT_TRUE(stream.open(file.c_str()));
	EXPECT_EQ(stream.position(), 0.0) << "a file opened anew starts at its beginning";
}

// Sought to its end, a stream played once has nothing left: it ends by itself.
TEST_F(Transport, SeekToTheEndEndsAStreamPlayedOnce)
{
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(noise_file().c_str()));
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(wait_for_mix(wav_name, 0.2));
	ASSERT_TRUE(stream.seek(4.0));
	EXPECT_TRUE(wait_until_finished(stream));
	EXPECT_NEAR(stream.position(), 4.0, 1e-9);
	CaptureStdout();
	stream.stop();
	EXPECT_EQ(GetCapturedStdout(), "");
}

// Paused, the source holds its place and nothing is heard; resumed, it goes on from that
// frame. A stream paused before it plays starts paused, at its beginning.
TEST_F(Transport, PauseIsSilentAndResumesWhereItHeld)
{
	const struct {
		const char *name;
		bool before_play;
	} cases[] = {{"while playing", false}, {"before play", true}};
	std::vector<float> file = decode_left(noise_file());
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(init_audio());
		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(noise_file().c_str()));
		CaptureStderr();
		CaptureStdout();
		if(c.before_play) stream.pause();
		stream.play(AUDIO_PLAYMODE_LOOP);
		ASSERT_TRUE(wait_for_mix(wav_name, 0.3));
		stream.pause();
		EXPECT_TRUE(stream.is_paused());
		double held = stream.position();
		ASSERT_TRUE(wait_for_mix(wav_name, 0.5));
		EXPECT_EQ(stream.position(), held);
		EXPECT_TRUE(stream.is_playing());
		stream.resume();
		EXPECT_FALSE(stream.is_paused());
		ASSERT_TRUE(wait_for_mix(wav_name, 0.3));
		stream.pause();
		double end = stream.position();
		stream.stop();
		EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");
		EXPECT_EQ(GetCapturedStderr(), "");
		std::vector<float> out = heard();

		long start = first_sound(out, 0);
		ASSERT_GE(start, 0);
		long resumed = start;
		if(c.before_play) {
			EXPECT_EQ(held, 0.0);
		} else {
			EXPECT_EQ(locate(out, start, file, 0, frame_60), 0);
			long lag = -start;
			long cut = follow(out, start + splice, file, &lag);
			EXPECT_NEAR(held * rate, cut + lag, frame_60) << "position() told the frame held";
			resumed = first_sound(out, cut + splice);
			EXPECT_NEAR(resumed - cut, 0.5 * rate, 0.15 * rate) << "silent while paused";
		}
		long held_frame = lrint(held * rate);
		long from = locate(out, resumed + splice, file, held_frame - frame_60 + splice,
		                   held_frame + frame_60 + splice) -
		            splice;
		EXPECT_NEAR(from, held_frame, 8) << "resumed from the frame it held";
		long last = last_sound(out);
		long lag = from - resumed;
		long run = follow(out, resumed + splice, file, &lag);
		EXPECT_GE(run, last + 1 - fade - 8);
		EXPECT_LE(run, last + 1);
		EXPECT_NEAR(end * rate, last + 1 + lag, frame_60);
	}
}
