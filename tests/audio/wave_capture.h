// Captures what OpenAL plays: OpenAL Soft's wave-file backend writes the mix, in real time,
// to a WAV file that the tests read back and measure.
#ifndef WAVE_CAPTURE_H_
#define WAVE_CAPTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AudioStream;

// Writes "<wav_path>.conf" and names it in ALSOFT_CONF; must run before the first device opens.
// The WAV is rewritten by every device opened afterwards and complete once it is closed.
void capture_audio_to(const std::string &wav_path);

// The left channel of the WAV the last device wrote; empty when it cannot be read.
std::vector<float> captured_left(const std::string &wav_path, int *rate);

// The sounding part of a capture: from its first to its last sample above the noise floor.
struct ToneSpan {
	long start = -1;
	long frames = 0;
	long gap_frames = 0; // silent runs inside the span, each longer than a zero crossing
	long longest_gap = 0;
	double frequency = 0; // from the rising zero crossings
	double rms = 0;       // over the span without its gaps
};

ToneSpan measure_tone(const std::vector<float> &x, int rate);

// The number of "audio stream looping..." lines that open out; the text after them in *rest.
long count_wraps(const std::string &out, std::string *rest);

// Waits until the device has mixed `secs` more of sound into the WAV, its clock however
// loaded the machine; false after a minute.
bool wait_for_mix(const std::string &wav_path, double secs);

// Waits for the playback thread to end by itself; false after 30 s.
bool wait_until_finished(AudioStream &stream);

// A fresh device playing into wav_path for each test.
class CapturedPlayback : public testing::Test {
  protected:
	explicit CapturedPlayback(const char *wav_path) : wav_path(wav_path) {}
	void SetUp() override;
	void TearDown() override;

	// Closes the device, which completes the WAV, and gives its left channel.
	std::vector<float> heard();
	// The same, measured.
	ToneSpan captured();

	const char *wav_path;
};

#endif
