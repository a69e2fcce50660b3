// The stream's loop range, its fades and its pitch, heard through the wave-file backend:
// a range wraps on its sample, pause, resume, seeks and wraps step no further than the
// music itself does, and the position at half speed keeps to the sound heard.
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio.h"
#include "ogg_fixture.h"
#include "ovstream.h"
#include "wave_capture.h"
#include "wave_clock.h"

namespace {

const char *const wav_name = "audio_ovstream_test.wav"; // this binary's one WAV
const int rate = 44100;
const long file_frames = 4 * rate;
const long fade = 132;           // the stream's fades, 3 ms
const long clear = 2 * fade;     // past a fade, the sound is the file's again
const float same_sample = 1e-4f; // the mix at unit gain is the file sample for sample

// A sweep between 100 and 500 Hz and back every 4 s: smooth, never the same twice within
// the file, and seamless across its end, as a looping soundtrack is.
float sweep(long i)
{
	double t = (double)i / rate;
	double cycles = 300 * t + 400 / M_PI * (1 - cos(M_PI * t / 2));
	return 0.5f * (float)sin(2 * M_PI * cycles);
}

const std::string &sweep_file()
{
	static std::string path;
	if(path.empty()) {
		path = "audio_range_sweep.ogg";
		EXPECT_TRUE(write_ogg(path, {2, rate, file_frames, sweep}));
	}
	return path;
}

std::vector<float> decoded_left(const std::string &path)
{
	std::vector<float> left;
	OggVorbis_File vf;
	if(ov_fopen(path.c_str(), &vf) != 0) return left;
	short pcm[4096];
	int bitstream;
	long got;
	while((got = ov_read(&vf, (char *)pcm, sizeof pcm, 0, 2, 1, &bitstream)) > 0) {
		for(long i = 0; i < got / 2; i += 2)
			left.push_back(pcm[i] / 32768.0f);
	}
	ov_clear(&vf);
	return left;
}

float largest_step(const std::vector<float> &x, long from, long to)
{
	float worst = 0;
	for(long i = std::max(from, 1L); i < std::min(to, (long)x.size()); i++)
		worst = std::max(worst, fabsf(x[i] - x[i - 1]));
	return worst;
}

// The WAV frame where file frames [from, from + n) are heard sample for sample, from `at`
// on; -1 if nowhere.
long find_heard(const std::vector<float> &out, long at, const std::vector<float> &file, long from,
                long n)
{
	for(long w = at; w + n <= (long)out.size(); w++) {
		long k = 0;
		while(k < n && fabsf(out[w + k] - file[from + k]) <= same_sample)
			k++;
		if(k == n) return w;
	}
	return -1;
}

class StreamRange : public CapturedPlayback {
  protected:
	StreamRange() : CapturedPlayback(wav_name) {}

	// Waits on the wave backend's clock, however loaded the machine: `frames` more frames
	// written, or a minute.
	static void wait_heard(long frames) { wait_for_mix(wav_name, (double)frames / rate); }
};

// Three passes of each range: each pass the range's frames exactly, the file's sample for
// sample away from the fades, and no step across a wrap larger than the music's own.
TEST_F(StreamRange, WrapsOnTheSampleWithoutAStep)
{
	std::vector<float> file = decoded_left(sweep_file());
	ASSERT_EQ((long)file.size(), file_frames);
	float music_step = largest_step(file, 0, file_frames);
	const struct {
		const char *name;
		double start, in, out;
		bool while_playing; // set once the sound decoded ahead has passed `in`
	} cases[] = {
	    // played from before the range, into it; out and in chosen where the sweep is far
	    // apart, so a wrap without its fades would step by most of its height
	    {"within the file", 0.8, 1.0, 1.2503, false},
	    {"across the file's end", 3.2, 3.6, 0.3, false},
	    {"set while playing", 0.8, 0.85, 1.1003, true},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(init_audio());
		OggVorbisStream stream;
		ASSERT_TRUE(stream.open(sweep_file().c_str()));
		ASSERT_TRUE(stream.seek(c.start));
		if(!c.while_playing) {
			ASSERT_TRUE(stream.set_loop_range(c.in, c.out));
		}
		long in = lrint(c.in * rate), out_frame = lrint(c.out * rate);
		long pass = c.in < c.out ? out_frame - in : file_frames - in + out_frame;
		testing::internal::CaptureStdout();
		stream.play(AUDIO_PLAYMODE_LOOP);
		if(c.while_playing) {
			wait_heard(rate / 10);
			ASSERT_TRUE(stream.set_loop_range(c.in, c.out));
		}
		wait_heard(lrint((c.in - c.start) * rate) + 4 * pass);
		stream.stop();
		testing::internal::GetCapturedStdout();
		std::vector<float> wav = heard();

		// the first pass, found by its middle, sample for sample
		long mid = in + pass / 2 < file_frames ? in + pass / 2 : in + pass / 2 - file_frames;
		long at = find_heard(wav, 0, file, mid, 64);
		ASSERT_GE(at, 0) << "the range's middle is never heard";
		long first_in = at - pass / 2; // where the first pass began
		// from the first sound, into the range (and a range set on the way), no step either
		EXPECT_LE(largest_step(wav, 0, first_in + 3 * pass), music_step * 1.02f + same_sample);
		for(int k = 0; k < 3; k++) {
			long begin = first_in + k * pass;
			// the whole pass between its fades, each frame where it belongs
			long wrong = 0;
			for(long j = clear; j < pass - clear; j++) {
				long f = (in + j) % file_frames;
				wrong += fabsf(wav[begin + j] - file[f]) > same_sample;
			}
			EXPECT_EQ(wrong, 0) << "pass " << k;
			float step = largest_step(wav, begin + pass - clear, begin + pass + clear);
			EXPECT_LE(step, music_step * 1.02f + same_sample) << "wrap " << k;
			printf("%s: wrap %d at WAV frame %ld, from file frame %ld to %ld; largest step %.4f "
			       "(the music's %.4f)\n",
			       c.name, k, begin + pass, (in + pass - 1) % file_frames + 1, in, step,
			       music_step);
		}
	}
}

// Pause, resume, a seek while playing and a pause undone at once: what is heard steps no
// more than the music.
TEST_F(StreamRange, PauseResumeAndSeekFadeInsteadOfClicking)
{
	std::vector<float> file = decoded_left(sweep_file());
	float music_step = largest_step(file, 0, file_frames);
	ASSERT_TRUE(init_audio());
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(sweep_file().c_str()));
	testing::internal::CaptureStdout();
	stream.play(AUDIO_PLAYMODE_LOOP);
	wait_heard(rate / 2);
	stream.pause();
	wait_heard(rate / 4);
	stream.resume();
	wait_heard(rate / 2);
	ASSERT_TRUE(stream.seek(2.7));
	wait_heard(rate / 2);
	stream.pause(); // and at once again, before the pause's fade has played
	stream.resume();
	wait_heard(rate / 2);
	stream.pause();
	wait_heard(rate / 4);
	stream.stop();
	testing::internal::GetCapturedStdout();
	std::vector<float> wav = heard();
	ASSERT_GT((long)wav.size(), rate);
	float step = largest_step(wav, 0, (long)wav.size());
	printf("pause, resume, seek, pause: largest step %.4f (the music's %.4f)\n", step, music_step);
	EXPECT_LE(step, music_step * 1.02f + same_sample);
}

// At half speed the position runs at half the rate of the wave backend's clock.
TEST_F(StreamRange, HalfSpeedKeepsThePositionToTheSoundHeard)
{
	ASSERT_TRUE(init_audio());
	OggVorbisStream stream;
	ASSERT_TRUE(stream.open(sweep_file().c_str()));
	ASSERT_TRUE(stream.seek(1.0));
	stream.set_pitch(0.5f);
	testing::internal::CaptureStdout();
	stream.play(AUDIO_PLAYMODE_LOOP);
	wait_heard(rate / 4);
	WaveClock mixed(wav_name);
	double p0 = stream.position();
	wait_heard(rate * 3 / 2);
	double mixed_frames = mixed.seconds() * rate;
	double p1 = stream.position();
	stream.stop();
	testing::internal::GetCapturedStdout();
	heard();
	const long mixing_step = 1024; // the readings of both clocks move in such steps
	EXPECT_NEAR((p1 - p0) * rate, 0.5 * mixed_frames, mixing_step);
	EXPECT_GT(p1 - p0, 0.5);
}

} // namespace
