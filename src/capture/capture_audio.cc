// Offline decoding of the looping soundtrack.
#include "capture_audio.h"

#include <algorithm>
#include <cstring>

bool SoundtrackReader::open(const char *fname)
{
	used = 0;
	return stream.open(fname) && next_block();
}

std::string SoundtrackReader::failure_reason()
{
	std::string why = stream.failure_reason();
	return why.empty() ? "no sound in it" : why;
}

// As the playback thread refills a buffer: the next block, or the first after a rewind.
bool SoundtrackReader::next_block()
{
	if(!stream.more_samples(&block)) {
		stream.rewind();
		loop_frames = pass;
		pass = 0;
		if(!stream.more_samples(&block)) return false;
	}
	used = 0;
	return true;
}

long SoundtrackReader::take(short *out, long frames)
{
	long n = std::min(frames, (long)(block.num_samples - used));
	if(out) memcpy(out, block.samples + used * block.channels * 2, n * block.channels * 2);
	used += (int)n;
	pass += n;
	return n;
}

bool SoundtrackReader::read(short *out, long frames)
{
	while(frames > 0) {
		if(used == block.num_samples && !next_block()) return false;
		long n = take(out, frames);
		out += n * block.channels;
		frames -= n;
	}
	return true;
}

bool SoundtrackReader::skip(long frames, const volatile sig_atomic_t *stop)
{
	while(frames > 0 && !*stop) {
		if(loop_frames > 0) frames %= loop_frames; // the sound repeats after each loop
		if(used == block.num_samples && !next_block()) return false;
		frames -= take(nullptr, frames);
	}
	return !*stop;
}
