// The Ogg Vorbis stream on files made by the tests, and the audio device: blocks, failures,
// and what reaches the wave-file backend when the stream plays.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "al.h"
#include "alc.h"
#include "audio.h"
#include "matrix.h"
#include "ogg_fixture.h"
#include "ovstream.h"
#include "wave_capture.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Encodes small files into the working directory and checks OggVorbisStream on them at two levels.
// The decoding tests need no device: they call open and then pull blocks with more_samples until
// it returns false. The playback tests let play feed the same blocks to OpenAL, end the stream by
// waiting, stopping or deleting it, and only then measure the WAV with captured(). Playback and
// device tests share this one WAV name, so they must not run at the same time in one folder.
// Console output is part of what is checked, and each capture is closed before the next one of its
// kind begins.
static const char *wav_name = "audio_ovstream_test.wav";

// Returns the path even when encoding fails: the EXPECT marks the test as failed, and the caller's
// own open then stops it.
static std::string make_tone(const char *name, const ToneFile &tone)
{
	std::string path = std::string("audio_ovstream_") + name + ".ogg";
	EXPECT_TRUE(write_ogg_tone(path, tone)) << path;
	return path;
}

// Drains the stream from where it stands and returns the frame count of each block, leaving the
// final, empty answer in buf.
static std::vector<int> block_sizes(OggVorbisStream &stream, AudioStreamBuffer *buf)
{
	std::vector<int> sizes;
	while(stream.more_samples(buf)) {
		sizes.push_back(buf->num_samples);
		// A stream that never reports its end would otherwise fill memory; 10000 blocks is far
		// more than the files here hold.
		if(sizes.size() > 10000) break;
	}
	// The call that returns false must also set the count to 0, or a caller could play the
	// previous block again.
	EXPECT_EQ(buf->num_samples, 0);
	return sizes;
}

// A block holds the same number of samples whatever the layout: 1411 stereo frames or 2822 mono
// ones. So 10000 stereo frames make 7 * 1411 = 9877 and a last block of 123, and 5000 mono frames
// make 2822 and 2178.
TEST(OggVorbisStream, BlocksHoldWholeFramesAndAreFullExceptTheLast)
{
	const struct {
		const char *name;
		ToneFile tone;
		std::vector<int> sizes;
	} cases[] = {
	    {"stereo",
	     {2, 44100, 10000, 440.0f, 0.5f},
	     {1411, 1411, 1411, 1411, 1411, 1411, 1411, 123}},
	    {"mono", {1, 22050, 5000, 440.0f, 0.5f}, {2822, 2178}},
	};
	// One buffer serves both cases, so the mono case also shows that channels and rate are written
	// anew and not left over from the stereo one.
	AudioStreamBuffer buf;
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(make_tone(c.name, c.tone).c_str()));
		EXPECT_EQ(block_sizes(stream, &buf), c.sizes);
		EXPECT_EQ(buf.channels, c.tone.channels);
		EXPECT_EQ(buf.sample_rate, c.tone.rate);

		stream.rewind();
		ASSERT_TRUE(stream.more_samples(&buf));
		EXPECT_EQ(buf.num_samples, c.sizes[0]) << "rewind goes back to the start";
	}
}

// Opened on a thread, so that an open that blocks fails the test instead of hanging it.
static bool open_in_time(OggVorbisStream &stream, const char *fname)
{
	// The lambda holds references to the stream and the name, so this function must not return
	// before the thread is done.
	auto opened = std::async(std::launch::async, [&] { return stream.open(fname); });
	if(opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		// A non-fatal failure, because the blocked thread still has to be released below.
		ADD_FAILURE() << "open blocked";
		// a writer that comes and goes lets a reader waiting on a FIFO see its end
		int fd = ::open(fname, O_WRONLY | O_NONBLOCK);
		// Opening a FIFO for writing with O_NONBLOCK fails at once when nobody is reading, so this
		// step cannot block either.
		if(fd >= 0) ::close(fd);
	}
	// Waits for the thread even after a timeout; the result is the one open gave in the end.
	return opened.get();
}

TEST(OggVorbisStream, FailedOpenLeavesTheStreamClosed)
{
	FILE *fp = fopen("audio_ovstream_text.ogg", "w");
	ASSERT_TRUE(fp);
	fprintf(fp, "this is not an ogg vorbis file\n");
	fclose(fp);
	// mkfifo fails on a name that exists, so a FIFO left by an earlier run goes first. The folder
	// below may stay, which is why mkdir's result is not checked.
	unlink("audio_ovstream_fifo.ogg");
	ASSERT_EQ(mkfifo("audio_ovstream_fifo.ogg", 0600), 0);
	mkdir("audio_ovstream_folder.ogg", 0700);
	// These three channels are really encoded, unlike the six below, which only the header claims.
	std::string surround = make_tone("surround", {3, 44100, 4410, 440.0f, 0.5f});
	std::string good = make_tone("good", {2, 44100, 4410, 440.0f, 0.5f});
	// libvorbisenc leaks in its 6-channel set-up: a mono file's header says 6 instead
	auto tone = [](long i) { return 0.5f * sinf(0.06f * i); };
	std::string six = "audio_ovstream_six.ogg", fast = "audio_ovstream_fast.ogg";
	OggSignal six_tone = {1, 44100, 4410, tone}, fast_tone = {2, 44100, 4410, tone};
	six_tone.stated_channels = 6;
	fast_tone.stated_rate = 1000000;
	ASSERT_TRUE(write_ogg(six, six_tone));
	ASSERT_TRUE(write_ogg(fast, fast_tone));

	// The last three names point into the strings above, which must outlive this table.
	const struct {
		const char *fname;
		const char *reason;
	} cases[] = {
	    {nullptr, "no file name"},
	    {"audio_ovstream_missing.ogg", "No such file or directory"},
	    {"audio_ovstream_text.ogg", "not Ogg Vorbis"},
	    {"audio_ovstream_fifo.ogg", "not a regular file"},
	    {"audio_ovstream_folder.ogg", "not a regular file"},
	    {surround.c_str(), "3 channels not supported (1 or 2)"},
	    {six.c_str(), "6 channels not supported (1 or 2)"},
	    {fast.c_str(), "rate of 1000000 Hz not supported (8000 to 192000)"},
	};
	AudioStreamBuffer buf;
	for(const auto &c : cases) {
		SCOPED_TRACE(c.reason);
		OggVorbisStream stream;
		CaptureStderr();
		EXPECT_FALSE(open_in_time(stream, c.fname));
		// the one line a failed open prints, its reason only on request
		EXPECT_EQ(GetCapturedStderr(), std::string("failed to open ogg/vorbis stream: ") +
		                                   (c.fname ? c.fname : "<not found>") + "\n");
		EXPECT_EQ(stream.failure_reason(), c.reason);

		// Rewinding and reading must be harmless on a stream with no file behind it.
		stream.rewind();
		EXPECT_FALSE(stream.more_samples(&buf));
		EXPECT_EQ(buf.num_samples, 0);

		CaptureStderr();
		CaptureStdout();
		// With nothing open, play reports one line and starts no thread, so stop has nothing to
		// wait for and stdout stays empty.
		stream.play(AUDIO_PLAYMODE_LOOP);
		stream.stop();
		EXPECT_EQ(GetCapturedStdout(), "");
		EXPECT_EQ(GetCapturedStderr(), "failed to play audio track.\n");

		// The same object must be usable after a failure, not just a fresh one.
		ASSERT_TRUE(stream.open(good.c_str()));
		EXPECT_EQ(stream.failure_reason(), "") << "an open that works clears the reason";
	}
}

// The count includes "." and ".." and the descriptor opendir itself uses. These are the same in
// each call, so only the difference between two counts means anything.
static int open_descriptors()
{
	int count = 0;
	DIR *dir = opendir("/proc/self/fd");
	while(dir && readdir(dir))
		count++;
	if(dir) closedir(dir);
	return count;
}

TEST(OggVorbisStream, OpeningAnotherFileClosesTheFirst)
{
	std::string stereo = make_tone("reopen_stereo", {2, 44100, 4410, 440.0f, 0.5f});
	std::string mono = make_tone("reopen_mono", {1, 44100, 4410, 440.0f, 0.5f});
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(stereo.c_str()));
	// The baseline is taken with one file open, and the loop ends in the same state. Ten
	// reopenings that each kept the old file would leave ten descriptors more.
	int fds = open_descriptors();
	for(int i = 0; i < 5; i++) {
		ASSERT_TRUE(stream.open(mono.c_str()));
		ASSERT_TRUE(stream.open(stereo.c_str()));
	}
	EXPECT_EQ(open_descriptors(), fds);

	// The decoder must follow the file too: a mono block shows that nothing of the stereo stream
	// is left in use.
	ASSERT_TRUE(stream.open(mono.c_str()));
	AudioStreamBuffer buf;
	ASSERT_TRUE(stream.more_samples(&buf));
	EXPECT_EQ(buf.channels, 1);
}

// A lost page or a cut file: blocks stay within bounds and the stream simply ends sooner.
TEST(OggVorbisStream, DamagedFileDecodesWhatIsLeft)
{
	const long frames_in = 10 * 44100; // long enough for several pages
	std::string path = make_tone("intact", {2, 44100, frames_in, 440.0f, 0.5f});
	std::vector<char> bytes;
	FILE *fp = fopen(path.c_str(), "rb");
	ASSERT_TRUE(fp);
	int ch;
	// ch is an int so that a 0xff byte in the file is not mistaken for EOF.
	while((ch = fgetc(fp)) != EOF)
		bytes.push_back((char)ch);
	fclose(fp);

	// XOR with a non-zero value changes each of the 200 bytes, so the checksum of the Ogg page
	// they fall in no longer matches and the page is dropped.
	std::vector<char> scrambled = bytes;
	for(size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200; i++)
		scrambled[i] ^= 0x5a;
	// Keeps the first two thirds, most likely ending inside a page, with no end-of-stream page
	// after it.
	std::vector<char> cut(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3);

	const struct {
		const char *name;
		const std::vector<char> &data;
	} cases[] = {{"scrambled", scrambled}, {"cut", cut}};
	AudioStreamBuffer buf;
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::string damaged = std::string("audio_ovstream_") + c.name + ".ogg";
		fp = fopen(damaged.c_str(), "wb");
		ASSERT_TRUE(fp);
		fwrite(c.data.data(), 1, c.data.size(), fp);
		fclose(fp);

		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(damaged.c_str()));
		CaptureStderr();
		std::vector<int> sizes = block_sizes(stream, &buf);
		EXPECT_EQ(GetCapturedStderr(), "") << "neither a hole nor a cut end is an error";
		long frames = 0;
		// Only the last block may be short, damage or not.
		for(size_t i = 0; i < sizes.size(); i++) {
			// a hole is skipped: the block goes on filling from the next good page
			if(i + 1 < sizes.size()) {
				EXPECT_EQ(sizes[i], 1411) << "block " << i;
			}
			EXPECT_GT(sizes[i], 0);
			EXPECT_LE(sizes[i], 1411);
			frames += sizes[i];
		}
		// Bounds rather than an exact count, since the loss depends on where page limits fall:
		// more than 220500 of the 441000 frames must survive, and some must be missing.
		EXPECT_GT(frames, frames_in / 2);
		EXPECT_LT(frames, frames_in);
	}
}

class OggPlayback : public CapturedPlayback {
  protected:
	OggPlayback() : CapturedPlayback(wav_name) {}
};

// The soundtrack's own format and one the player passes through to OpenAL as it is.
TEST_F(OggPlayback, PlaysTheWholeFileOnceWithoutAGap)
{
	// The mono case lasts 11025 / 22050 = 0.5 s, so it should fill 22050 frames of the 44100 Hz
	// WAV. Its level is 0.595 * 0.354, about 0.21, against 0.354 for stereo.
	const struct {
		const char *name;
		ToneFile tone;
		double rms; // left output; OpenAL Soft pans a mono source to about 0.6 on each side
	} cases[] = {
	    {"stereo_44100", {2, 44100, 44100, 440.0f, 0.5f}, 0.5 / sqrt(2.0)},
	    {"mono_22050", {1, 22050, 11025, 440.0f, 0.5f}, 0.595 * 0.5 / sqrt(2.0)},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Harmless if the device is already open: init_audio then keeps it, as
		// OpeningTwiceKeepsTheFirstDevice checks.
		ASSERT_TRUE(init_audio());
		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(make_tone(c.name, c.tone).c_str()));
		CaptureStdout();
		stream.play(AUDIO_PLAYMODE_ONCE);
		ASSERT_TRUE(wait_until_finished(stream));
		stream.stop();
		EXPECT_EQ(GetCapturedStdout(), "");

		ToneSpan span = captured();
		EXPECT_NEAR(span.frames, c.tone.frames * 44100.0 / c.tone.rate, 50);
		EXPECT_EQ(span.gap_frames, 0);
		EXPECT_NEAR(span.frequency, 440.0, 1.0);
		EXPECT_NEAR(span.rms, c.rms, 0.05 * c.rms);
	}
}

TEST_F(OggPlayback, LoopRewindsTheFileOnEveryWrap)
{
	// 11025 frames are 0.25 s, or 110 periods of 440 Hz. The two waits add up to 1.2 s of sound,
	// enough for more than the two wraps asked for below.
	const long frames = 11025; // a whole number of periods: the wrap keeps the phase
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(make_tone("loop", {2, 44100, frames, 440.0f, 0.5f}).c_str()));
	CaptureStdout();
	stream.play(AUDIO_PLAYMODE_LOOP);
	ASSERT_TRUE(wait_for_mix(wav_name, 0.6));
	stream.set_volume(0.8f); // the caller's thread meets the playback thread on the source
	stream.set_pitch(1.0f);
	ASSERT_TRUE(wait_for_mix(wav_name, 0.6));
	stream.stop();
	// Read after stop, when the playback thread can print no more.
	std::string out = GetCapturedStdout();

	std::string rest;
	long wraps = count_wraps(out, &rest);
	EXPECT_EQ(rest, "waiting for the music thread to stop\n");
	EXPECT_GE(wraps, 2);

	ToneSpan span = captured();
	// Stop falls somewhere in the pass after the last wrap, so the length lies between wraps and
	// wraps + 1 passes. With 4 wraps that is 44050 to 55175 frames, the margins of 50 included.
	EXPECT_GT(span.frames, wraps * frames - 50);
	EXPECT_LT(span.frames, (wraps + 1) * frames + 50);
	EXPECT_EQ(span.gap_frames, 0);
	EXPECT_NEAR(span.frequency, 440.0, 1.0);
}

TEST_F(OggPlayback, DestroyingAPlayingStreamStopsItFirst)
{
	// On the heap, so that the destructor runs inside the capture and not at the end of the test.
	OggVorbisStream *stream = new OggVorbisStream;
	ASSERT_TRUE(stream->open(make_tone("destroyed", {2, 44100, 44100, 440.0f, 0.5f}).c_str()));
	stream->play(AUDIO_PLAYMODE_LOOP);
	// 0.1 s played plus a queue of about 0.26 s is well short of the 1 s file, so no wrap message
	// should mix with the line expected from the destructor.
	ASSERT_TRUE(wait_for_mix(wav_name, 0.1));
	CaptureStdout();
	delete stream;
	EXPECT_EQ(GetCapturedStdout(), "waiting for the music thread to stop\n");
	EXPECT_EQ(captured().gap_frames, 0);
}

// Compares the context and device handles before and after the second call; a device opened anew
// would replace the current context.
TEST(AudioDevice, OpeningTwiceKeepsTheFirstDevice)
{
	capture_audio_to(wav_name);
	ASSERT_TRUE(init_audio());
	ALCcontext *ctx = alcGetCurrentContext();
	ASSERT_TRUE(ctx);
	ALCdevice *dev = alcGetContextsDevice(ctx);
	EXPECT_TRUE(init_audio());
	EXPECT_EQ(alcGetCurrentContext(), ctx);
	EXPECT_EQ(alcGetContextsDevice(alcGetCurrentContext()), dev);

	// One call closes the device although init_audio succeeded twice: the calls are not counted.
	destroy_audio();
	EXPECT_EQ(alcGetCurrentContext(), nullptr);
	EXPECT_TRUE(init_audio()) << "the device opens again after it was closed";
	destroy_audio();
}

TEST(AudioDevice, ListenerFollowsTheTransform)
{
	// Distinct elements expose a swapped row and column. The position is the fourth value of each
	// row, 4, 8, 12, and the up vector, the last three of the six orientation values, is the
	// second: 2, 6, 10.
	const struct {
		const char *name;
		Matrix4x4 xform;
		float pos[3], orient[6];
	} cases[] = {
	    {"identity", Matrix4x4(), {0, 0, 0}, {0, 0, -1, 0, 1, 0}},
	    {"every element distinct",
	     Matrix4x4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 1),
	     {4, 8, 12},
	     {3, 7, -11, 2, 6, 10}},
	};
	capture_audio_to(wav_name);
	ASSERT_TRUE(init_audio());
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		set_audio_listener(c.xform);
		float pos[3], orient[6];
		alGetListenerfv(AL_POSITION, pos);
		alGetListenerfv(AL_ORIENTATION, orient);
		EXPECT_EQ(alGetError(), AL_NO_ERROR);
		// Exact comparison is fine here, as small whole numbers have exact float values.
		for(int i = 0; i < 3; i++)
			EXPECT_EQ(pos[i], c.pos[i]) << i;
		for(int i = 0; i < 6; i++)
			EXPECT_EQ(orient[i], c.orient[i]) << i;
	}
	destroy_audio();
}

// A chained file plays in the format of its first part: a part in another format ends the
// stream there, with one line naming the file, and the condition stays visible to the caller.
TEST_F(OggPlayback, ChainedFileEndsWhereItsFormatChanges)
{
	// noise fills several pages: libvorbisfile skips a first part that fits in one
	const long part = 22050;
	// heard is in WAV frames: both parts, 44100, when the formats match, and only the first,
	// 22050, when they do not.
	const struct {
		const char *name;
		int channels, rate; // of the second part
		AUDIO_PLAYMODE mode;
		long heard;
		const char *message;
	} cases[] = {
	    {"same format", 2, 44100, AUDIO_PLAYMODE_ONCE, 2 * part, ""},
	    {"mono at 22050 Hz", 1, 22050, AUDIO_PLAYMODE_ONCE, part,
	     "part 2 changes the format from 2 channels at 44100 Hz to 1 at 22050 Hz"},
	    {"stereo at 48000 Hz, looping", 2, 48000, AUDIO_PLAYMODE_LOOP, part,
	     "part 2 changes the format from 2 channels at 44100 Hz to 2 at 48000 Hz"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(init_audio());
		std::string path = std::string("audio_ovstream_chained_") + std::to_string(c.rate) + "_" +
		                   std::to_string(c.channels) + ".ogg";
		auto noise = [](long i) { return noise_at(i, 0.4f); };
		// The first write replaces any older file and the second appends to it. The serial numbers
		// 1 and 2 differ, as the parts of a chain require.
		ASSERT_TRUE(write_ogg(path, {2, 44100, part, noise, 1}));
		ASSERT_TRUE(write_ogg(path, {c.channels, c.rate, part, noise, 2}, true));
		std::string expected =
		    *c.message ? "failed to decode ogg/vorbis stream: " + path + ": " + c.message + "\n"
		               : "";

		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(path.c_str()));
		CaptureStdout();
		CaptureStderr();
		stream.play(c.mode);
		bool finished = wait_until_finished(stream);
		stream.stop();
		// Both captures end before the assertion, which could otherwise leave the test with output
		// still redirected.
		std::string err = GetCapturedStderr(), out = GetCapturedStdout();
		ASSERT_TRUE(finished);
		EXPECT_EQ(err, expected);
		EXPECT_EQ(out, "") << "it neither loops nor waits";
		// Tells an end caused by a format change from an ordinary one, which looks the same to a
		// caller that only waits.
		EXPECT_EQ(stream.format_changed(), *c.message != 0);

		AudioStreamBuffer buf;
		CaptureStderr();
		stream.rewind();
		// After the rewind the matching file decodes again, while the other stays ended and does
		// not print its message a second time.
		EXPECT_EQ(stream.more_samples(&buf), !*c.message) << "a rewind does not clear it";
		EXPECT_EQ(GetCapturedStderr(), "");
		ASSERT_TRUE(stream.seek(0.0));
		EXPECT_FALSE(stream.format_changed()) << "a seek does";

		// what is heard, leaving out any silence of a thread late on a loaded machine
		ToneSpan span = captured();
		EXPECT_NEAR(span.frames - span.gap_frames, c.heard, 50);
	}
}
