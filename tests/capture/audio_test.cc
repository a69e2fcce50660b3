// The soundtrack as the capture decodes it, against libvorbisfile read directly: the same
// samples from any point, across the loop back to the start, without an audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "capture_audio.h"
#include "soundtrack_pcm.h"

class Soundtrack : public testing::Test {
  protected:
	static void SetUpTestSuite() { pcm = decode_soundtrack(SOUNDTRACK); }
	static SoundtrackPcm pcm;
};
SoundtrackPcm Soundtrack::pcm;

TEST_F(Soundtrack, ReadsTheSameSamplesFromAnyPointAndAcrossTheLoop)
{
	ASSERT_EQ(pcm.channels, 2);
	const long length = pcm.frames();
	ASSERT_EQ(length, 108L * 44100);

	struct Case {
		long start, frames;
		std::vector<long> chunks; // read in these sizes, the last one repeated
	};
	const Case cases[] = {
	    {0, 20000, {1}},
	    {0, 20000, {1411, 1, 4096}}, // block sized, then off every block boundary
	    {123457, 30000, {735}},
	    {length - 3000, 6000, {1000}}, // over the loop point
	    {length - 1, 3, {3}},
	    {length * 2 + 77, 5000, {5000}},        // after two whole loops
	    {length * 100000 - 2500, 5000, {5000}}, // a hundred thousand loops, passed over at once
	};
	const volatile sig_atomic_t go_on = 0;
	for(const Case &c : cases) {
		SoundtrackReader reader;
		ASSERT_TRUE(reader.open(SOUNDTRACK));
		EXPECT_EQ(reader.channels(), 2);
		EXPECT_EQ(reader.rate(), 44100);
		ASSERT_TRUE(reader.skip(c.start, &go_on)) << c.start;

		std::vector<short> got(c.frames * pcm.channels);
		long done = 0;
		for(size_t i = 0; done < c.frames; i = std::min(i + 1, c.chunks.size() - 1)) {
			long n = std::min(c.chunks[i], c.frames - done);
			ASSERT_TRUE(reader.read(got.data() + done * pcm.channels, n));
			done += n;
		}
		EXPECT_TRUE(got == pcm.looped(c.start, c.frames)) << "from frame " << c.start;
	}
}

TEST_F(Soundtrack, SkippingStopsAtOnceWhenAskedTo)
{
	SoundtrackReader reader;
	ASSERT_TRUE(reader.open(SOUNDTRACK));
	const volatile sig_atomic_t stop = 1;
	EXPECT_FALSE(reader.skip(pcm.frames() * 3, &stop));
}

TEST_F(Soundtrack, MissingOrForeignFileDoesNotOpen)
{
	for(const char *path : {"no/such/file.ogg", SOUNDTRACK_DIR "/demo.script"}) {
		SoundtrackReader reader;
		EXPECT_FALSE(reader.open(path)) << path;
	}
}
