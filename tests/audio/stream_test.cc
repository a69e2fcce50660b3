// The playback thread of AudioStream, fed by a synthetic tone and heard through the
// wave-file backend: what it plays, when it ends, what it prints.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <chrono>
#include <future>
#include <memory>

#include "al.h"
#include "alc.h"
#include "audio.h"
#include "stream.h"
#include "timer.h"
#include "wave_capture.h"
#include "wave_clock.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

static const char *wav_name = "audio_stream_test.wav";

// A sine of known length, handed out block by block like a decoder would.
class ToneStream : public AudioStream {
  public:
	long total_frames;
	int channels = 2;
	int rate = 44100;
	float frequency = 440.0f;
	float amplitude = 0.5f;
	int stall_block = -1; // this block takes stall_msec to decode
	unsigned long stall_msec = 0;
	bool halt_at_end = false; // the source stops advancing when the stream runs out

	long cursor = 0;     // frames since the last rewind
	long frames_out = 0; // frames handed out in all
	int blocks_out = 0;

	explicit ToneStream(long frames) : total_frames(frames) {}
	~ToneStream() override { stop(); }

	bool more_samples(AudioStreamBuffer *buf) override
	{
		if(blocks_out == stall_block) sleep_msec(stall_msec);

		long n = AUDIO_BUFFER_BYTES / 2 / channels;
		if(n > total_frames - cursor) n = total_frames - cursor;
		int16_t *out = (int16_t *)buf->samples;
		for(long i = 0; i < n; i++) {
			double t = (double)(cursor + i) / rate;
			int16_t s = (int16_t)lrint(32767.0 * amplitude * sin(2.0 * M_PI * frequency * t));
			for(int c = 0; c < channels; c++)
				out[i * channels + c] = s;
		}
		buf->channels = channels;
		buf->sample_rate = rate;
		buf->num_samples = (int)n;
		cursor += n;
		frames_out += n;
		if(n > 0) blocks_out++;
		if(n == 0 && halt_at_end) alSourcef(alsrc, AL_PITCH, 0.0f);
		return n > 0;
	}

	void rewind() override { cursor = 0; }

	// Waits until the thread has queued its first eight blocks; false after 30 s.
	bool wait_primed()
	{
		for(int i = 0; i < 3000; i++) {
			pthread_mutex_lock(&mutex);
			bool primed = blocks_out >= AUDIO_NUM_BUFFERS;
			pthread_mutex_unlock(&mutex);
			if(primed) return true;
			sleep_msec(10);
		}
		return false;
	}

	// Frees a stop that hangs on a source that no longer advances; OpenAL locks its own calls.
	void unstick_unguarded()
	{
		if(alsrc) alSourcef(alsrc, AL_PITCH, 1.0f);
	}
};

class StreamPlayback : public CapturedPlayback {
  protected:
	StreamPlayback() : CapturedPlayback(wav_name) {}
};

TEST(StreamSettings, VolumeAndPitchAreClampedToUnitRange)
{
	const struct {
		float given, stored;
	} cases[] = {{1.5f, 1.0f},   {-2.0f, 0.0f}, {2.0f, 1.0f},
	             {0.25f, 0.25f}, {0.0f, 0.0f},  {NAN, 0.0f}};
	for(const auto &c : cases) {
		ToneStream stream(0);
		stream.set_volume(c.given);
		stream.set_pitch(c.given);
		EXPECT_EQ(stream.get_volume(), c.stored) << c.given;
		EXPECT_EQ(stream.get_pitch(), c.stored) << c.given;
	}
}

TEST(StreamWithoutDevice, StopOnAStreamNeverPlayedPrintsNothing)
{
	ToneStream stream(44100);
	CaptureStdout();
	stream.stop();
	EXPECT_EQ(GetCapturedStdout(), "");
}

// No context: OpenAL gives no source, and the thread must end on its own without a crash.
TEST(StreamWithoutDevice, PlaybackEndsInOrderWhenNoSourceIsGiven)
{
	destroy_audio();
	ToneStream stream(44100);
	CaptureStderr();
	stream.play(AUDIO_PLAYMODE_LOOP);
	ASSERT_TRUE(wait_until_finished(stream));
	EXPECT_NE(GetCapturedStderr().find("failed to create an OpenAL source"), std::string::npos);
	CaptureStdout();
	stream.stop();
	EXPECT_EQ(GetCapturedStdout(), "");
	EXPECT_EQ(stream.frames_out, 0);
}

struct PlaybackCase {
	const char *name;
	long frames;
	int channels;
	int rate;
	float volume;
	float pitch;
	double rms; // left output; OpenAL Soft pans a mono source to about 0.6 on each side
};

// Every block reaches the output once, in order and without a gap, at its rate, gain and pitch.
TEST_F(StreamPlayback, PlaysEveryFrameAtItsLevelAndPitch)
{
	const double full = 0.5 / sqrt(2.0);
	const PlaybackCase cases[] = {
	    {"shorter than the queue", 3 * 1411 + 500, 2, 44100, 1.0f, 1.0f, full},
	    {"refilled many times", 44100, 2, 44100, 1.0f, 1.0f, full},
	    {"mono at 22050 Hz", 11025, 1, 22050, 1.0f, 1.0f, 0.595 * full},
	    {"quarter volume", 22050, 2, 44100, 0.25f, 1.0f, 0.25 * full},
	    {"half pitch", 22050, 2, 44100, 1.0f, 0.5f, full},
	};
	for(const PlaybackCase &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(init_audio());
		ToneStream stream(c.frames);
		stream.channels = c.channels;
		stream.rate = c.rate;
		stream.set_volume(c.volume);
		stream.set_pitch(c.pitch);
		CaptureStdout();
		stream.play(AUDIO_PLAYMODE_ONCE);
		ASSERT_TRUE(wait_until_finished(stream));
		stream.stop();
		EXPECT_EQ(GetCapturedStdout(), "") << "a stream that ended by itself is reaped silently";

		ToneSpan span = captured();
		EXPECT_EQ(stream.frames_out, c.frames);
		EXPECT_NEAR(span.frames, c.frames * (44100.0 / c.rate) / c.pitch, 50);
		EXPECT_EQ(span.gap_frames, 0);
		EXPECT_NEAR(span.frequency, 440.0 * c.pitch, 1.0);
		EXPECT_NEAR(span.rms, c.rms, 0.1 * c.rms);
	}
}

TEST_F(StreamPlayback, StopPrintsOnceAndReturnsAfterTheQueuePlayedOut)
{
	ToneStream stream(10 * 44100);
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(wait_for_mix(wav_path, 0.3));
	CaptureStdout();
	stream.stop();
	EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");
	EXPECT_FALSE(stream.is_playing());

	ToneSpan span = captured();
	EXPECT_LT(stream.frames_out, stream.total_frames);
	EXPECT_NEAR(span.frames, stream.frames_out, 50) << "all that was queued has been heard";
	EXPECT_EQ(span.gap_frames, 0);
}

TEST_F(StreamPlayback, LoopPrintsOnEveryWrapAndPlaysOnWithoutAGap)
{
	ToneStream stream(11025); // a whole number of periods: the wrap keeps the phase
	CaptureStdout();
	stream.play(AUDIO_PLAYMODE_LOOP);
	ASSERT_TRUE(wait_for_mix(wav_path, 1.2));
	stream.stop();
	std::string out = GetCapturedStdout();

	std::string rest;
	long wraps = count_wraps(out, &rest);
	EXPECT_EQ(rest, "waiting for the music thread to stop\n");
	EXPECT_GE(wraps, 2);
	EXPECT_EQ(wraps, (stream.frames_out - 1) / stream.total_frames);

	ToneSpan span = captured();
	EXPECT_NEAR(span.frames, stream.frames_out, 50);
	EXPECT_EQ(span.gap_frames, 0);
	EXPECT_NEAR(span.frequency, 440.0, 1.0);
}

// A decoder that stalls longer than the queue lasts lets the source run dry; the thread
// must start it again, or the rest would never be heard and the stream never end.
TEST_F(StreamPlayback, SourceThatRanDryIsStartedAgain)
{
	ToneStream stream(44100);
	stream.stall_block = 12;
	stream.stall_msec = 600;
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(wait_until_finished(stream));

	ToneSpan span = captured();
	EXPECT_GT(span.longest_gap, 4410) << "the source did not run dry";
	EXPECT_NEAR(span.frames - span.gap_frames, stream.total_frames, 50);
}

// At normal pitch the full queue lasts about 256 ms; stop may add a poll cycle and a mixing
// period to that. A lowered pitch plays the queue slower, but must not hold stop up longer,
// nor may a source halted while a stream that ended by itself plays out its queue.
TEST_F(StreamPlayback, StopReturnsWithinTheQueueLengthAtAnyPitch)
{
	const unsigned long bound_msec = 700; // generous: pitch 0.05 used to take 5 s
	const struct {
		const char *what;
		float pitch;
		bool ended_first;
		bool by_destructor;
	} cases[] = {
	    {"pitch 0", 0, false, false},
	    {"pitch 0, destroyed", 0, false, true},
	    {"pitch 0.0001", 0.0001f, false, false},
	    {"pitch 0.05", 0.05f, false, false},
	    {"pitch 0.5, destroyed", 0.5f, false, true},
	    {"pitch 1", 1, false, false},
	    {"halted after the end", 0, true, false},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		auto stream = std::make_unique<ToneStream>(c.ended_first ? 10 * 1411 : 60 * 44100);
		stream->halt_at_end = c.ended_first;
		stream->play(c.ended_first ? AUDIO_PLAYMODE_ONCE : AUDIO_PLAYMODE_LOOP);
		ASSERT_TRUE(wait_for_mix(wav_path, 0.3));
		if(!c.ended_first) stream->set_pitch(c.pitch);
		ASSERT_TRUE(wait_for_mix(wav_path, 0.1));

		CaptureStdout();
		ToneStream *raw = stream.get();
		WaveClock mixed(wav_path); // stop waits on the mixer, so it is timed on the mixer's clock
		auto stopped = std::async(std::launch::async, [&] {
			if(c.by_destructor) {
				stream.reset();
			} else {
				stream->stop();
			}
		});
		bool in_time = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
		if(!in_time) raw->unstick_unguarded();
		stopped.wait();
		unsigned long elapsed = lrint(mixed.seconds() * 1000);
		EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");

		EXPECT_TRUE(in_time) << "stop hung";
		EXPECT_LT(elapsed, bound_msec);
		if(stream) {
			EXPECT_FALSE(stream->is_playing());
		}
	}
}

// A paused stream keeps its sound for the resume, so stop has nothing to wait for. The
// device is held while the stream plays and pauses: no frame is heard, the pause leaves no
// fade playing, and the queue it held lasts 22 s, which a stop that waited it out would show.
TEST_F(StreamPlayback, StopWhilePausedReturnsAtOnce)
{
	ALCdevice *device = alcGetContextsDevice(alcGetCurrentContext());
	if(!alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
		GTEST_SKIP() << "the device cannot be held";
	}
	auto hold = (void (*)(ALCdevice *))alcGetProcAddress(device, "alcDevicePauseSOFT");
	auto release = (void (*)(ALCdevice *))alcGetProcAddress(device, "alcDeviceResumeSOFT");
	ToneStream stream(600 * 1000);
	stream.channels = 1;
	stream.rate = 1000; // a block of 2822 frames lasts 2.8 s
	stream.frequency = 100.0f;
	hold(device);
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(stream.wait_primed());
	stream.pause();

	CaptureStdout();
	auto start = std::chrono::steady_clock::now();
	stream.stop();
	auto elapsed = std::chrono::steady_clock::now() - start;
	release(device);
	EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");
	EXPECT_FALSE(stream.is_playing());
	EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 3000)
	    << "at once is a poll cycle of 25 ms";
}

// Nothing is ever queued, so nothing is reported as played: only stop ends the thread.
TEST_F(StreamPlayback, EmptyStreamPollsUntilStopped)
{
	ToneStream stream(0);
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(wait_for_mix(wav_path, 0.2));
	EXPECT_TRUE(stream.is_playing());
	CaptureStdout();
	stream.stop();
	EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");
	EXPECT_FALSE(stream.is_playing());
	EXPECT_EQ(captured().start, -1);
}

// OpenAL refuses a rate of 0: each refused block is reported, queued anyway, and playback
// goes on to the end of the stream.
TEST_F(StreamPlayback, RefusedBlocksAreReportedAndPlaybackGoesOn)
{
	ToneStream stream(10 * 1411);
	stream.rate = 0;
	CaptureStderr();
	stream.play(AUDIO_PLAYMODE_ONCE);
	ASSERT_TRUE(wait_until_finished(stream));

	std::string expected;
	for(int i = 0; i < 8; i++)
		expected += "failed to load sample data into OpenAL buffer\n";
	for(int i = 0; i < 2; i++) {
		expected += "failed to load sample data into OpenAL buffer (error: a003)\n";
	}
	EXPECT_EQ(GetCapturedStderr(), expected);
	EXPECT_EQ(stream.frames_out, stream.total_frames);
}

// The transport on a stream whose decoder cannot seek: refused, and nothing moves.
TEST(StreamWithoutDevice, SeekIsRefusedWhereTheDecoderCannotSeek)
{
	ToneStream stream(44100);
	CaptureStderr();
	EXPECT_FALSE(stream.seek(0.5));
	EXPECT_EQ(GetCapturedStderr(), "this audio stream cannot seek\n");
	EXPECT_EQ(stream.position(), 0.0);
	EXPECT_FALSE(stream.is_paused());
	stream.pause();
	EXPECT_TRUE(stream.is_paused());
	stream.resume();
	EXPECT_FALSE(stream.is_paused());
}
