// The committed soundtrack and timeline: the format the player needs, a sane
// level, a show exactly as long as the music, and camera ramps that rise through
// the music's builds and peak where the music does.
#include "dsys.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string root = GOURDFALL_SOURCE_DIR;

struct Track {
	int channels = 0;
	long rate = 0;
	std::vector<float> mono; // channel mean, -1 to 1
	float peak = 0.0f;       // over both channels
};

Track decode(const std::string &fname)
{
	Track track;
	OggVorbis_File vf;
	if(ov_fopen(fname.c_str(), &vf) != 0) {
		ADD_FAILURE() << "not an Ogg Vorbis file: " << fname;
		return track;
	}
	vorbis_info *info = ov_info(&vf, -1);
	track.channels = info->channels;
	track.rate = info->rate;
	std::vector<short> block(4096);
	int section = 0;
	long got;
	while((got = ov_read(&vf, reinterpret_cast<char *>(block.data()), block.size() * 2, 0, 2, 1,
	                     &section)) > 0) {
		long samples = got / 2;
		for(long i = 0; i + track.channels <= samples; i += track.channels) {
			float sum = 0.0f;
			for(int c = 0; c < track.channels; c++) {
				float s = block[i + c] / 32768.0f;
				track.peak = std::max(track.peak, std::fabs(s));
				sum += s;
			}
			track.mono.push_back(sum / track.channels);
		}
	}
	ov_clear(&vf);
	return track;
}

const Track &soundtrack()
{
	static Track track = decode(root + "/data/duskmoor.ogg");
	return track;
}

double length_sec(const Track &t)
{
	return t.rate ? static_cast<double>(t.mono.size()) / t.rate : 0.0;
}

// RMS level in dBFS of [t, t + len) seconds.
double level_db(const Track &t, double from, double len)
{
	long a = std::max(0L, static_cast<long>(from * t.rate));
	long b = std::min(static_cast<long>(t.mono.size()), static_cast<long>((from + len) * t.rate));
	if(b <= a) return -120.0;
	double sum = 0.0;
	for(long i = a; i < b; i++)
		sum += static_cast<double>(t.mono[i]) * t.mono[i];
	return 10.0 * std::log10(sum / (b - a) + 1e-12);
}

struct Timeline {
	dsys_demo *demo;
	Timeline() : demo(dsys_open((root + "/data/demo.script").c_str())) {}
	~Timeline()
	{
		if(demo) dsys_close(demo);
	}
};

} // namespace

TEST(Soundtrack, StereoAt44100AndAMinuteToTwoLong)
{
	const Track &t = soundtrack();
	EXPECT_EQ(t.channels, 2);
	EXPECT_EQ(t.rate, 44100);
	EXPECT_GE(length_sec(t), 60.0);
	EXPECT_LE(length_sec(t), 120.0);
}

TEST(Soundtrack, LoudButUnclippedAndEndsInSilence)
{
	const Track &t = soundtrack();
	double peak_db = 20.0 * std::log10(t.peak);
	EXPECT_LT(peak_db, -0.1);
	EXPECT_GT(peak_db, -3.0);
	EXPECT_GT(level_db(t, 0.0, length_sec(t)), -24.0);
	// the loop restarts without a click
	EXPECT_LT(level_db(t, length_sec(t) - 0.05, 0.05), -60.0);
}

TEST(Timeline, LastsExactlyAsLongAsTheMusic)
{
	Timeline tl;
	ASSERT_NE(tl.demo, nullptr);
	EXPECT_NEAR(dsys_duration(tl.demo), length_sec(soundtrack()), 0.001);
}

// Each ramp spans a build: the music grows louder through it, and the loudest
// second around its end starts on the end.
TEST(Timeline, RampsRiseThroughTheBuildsIntoTheLoudnessPeaks)
{
	Timeline tl;
	ASSERT_NE(tl.demo, nullptr);
	const Track &t = soundtrack();
	double previous_end = 0.0;
	for(int i = 0; i < 3; i++) {
		std::string name = "ramp" + std::to_string(i);
		SCOPED_TRACE(name);
		struct dsys_event *ev = dsys_event(tl.demo, name.c_str());
		ASSERT_NE(ev, nullptr);
		ASSERT_GT(ev->t1, ev->t0) << "a ramp, not a step";
		EXPECT_GE(ev->t0, previous_end) << "ramps in order, not overlapping";
		previous_end = ev->t1;

		double span = ev->t1 - ev->t0;
		double early = level_db(t, ev->t0, span / 4.0);
		double late = level_db(t, ev->t1 - span / 4.0, span / 4.0);
		EXPECT_GT(late, early + 2.0);

		const double window = 1.0;
		double best_start = 0.0, best = -200.0;
		for(double s = ev->t1 - 3.0; s <= ev->t1 + 3.0; s += 0.05) {
			double db = level_db(t, s, window);
			if(db > best) best = db, best_start = s;
		}
		EXPECT_NEAR(best_start, ev->t1, 0.5);
	}
}
