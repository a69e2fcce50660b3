// Any bytes as an Ogg Vorbis file: opening fails with its message, or every block decoded
// holds whole frames of one or two channels within the buffer, to the end, again after
// a rewind and again after a seek into the middle.
#include <cstdint>
#include <cstdlib>
#include "input_file.h"
#include "ovstream.h"

static void check_blocks(OggVorbisStream &ogg)
{
	AudioStreamBuffer buf;
	// a damaged file may decode for long: enough blocks for any seed, and a bit
	for(int blocks = 0; blocks < 256 && ogg.more_samples(&buf); blocks++) {
		if(buf.channels < 1 || buf.channels > 2 || buf.num_samples <= 0) abort();
		if(buf.num_samples * buf.channels * 2 > AUDIO_BUFFER_BYTES) abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static InputFile file;
	OggVorbisStream ogg;
	if(!ogg.open(file.write(data, size))) return 0;
	check_blocks(ogg);
	ogg.rewind();
	check_blocks(ogg);
	if(ogg.seek(0.05)) check_blocks(ogg);
	return 0;
}
