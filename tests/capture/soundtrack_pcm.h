// The soundtrack read straight through libvorbisfile, for comparison with what the
// capture decodes: every interleaved 16-bit sample of the file, in order.
#ifndef TESTS_CAPTURE_SOUNDTRACK_PCM_H_
#define TESTS_CAPTURE_SOUNDTRACK_PCM_H_

#include <vorbis/vorbisfile.h>

#include <vector>

struct SoundtrackPcm {
	int channels = 0;
	std::vector<short> samples;

	long frames() const { return channels ? (long)samples.size() / channels : 0; }

	// frames of the endlessly looping soundtrack from frame start on
	std::vector<short> looped(long start, long count) const
	{
		std::vector<short> out;
		for(long n = 0; n < count; n++) {
			long at = (start + n) % frames();
			out.insert(out.end(), samples.begin() + at * channels,
			           samples.begin() + (at + 1) * channels);
		}
		return out;
	}
};

inline SoundtrackPcm decode_soundtrack(const char *path)
{
	SoundtrackPcm pcm;
	OggVorbis_File vf;
	if(ov_fopen(path, &vf) != 0) return pcm;
	pcm.channels = ov_info(&vf, -1)->channels;
	char block[8192];
	int section;
	long got;
	while((got = ov_read(&vf, block, sizeof block, 0, 2, 1, &section)) != 0) {
		if(got < 0) continue;
		const short *s = (const short *)block;
		pcm.samples.insert(pcm.samples.end(), s, s + got / 2);
	}
	ov_clear(&vf);
	return pcm;
}

#endif
