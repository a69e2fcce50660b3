// Forwarding to the stream; a seek it refuses is reported, and the picture goes on.
#include "studio_music.h"

#include <cstdio>

#include "stream.h"

double SoundtrackSound::heard()
{
	return stream->position();
}

void SoundtrackSound::seek(double sec)
{
	if(!stream->seek(sec))
		fprintf(stderr, "gourdfall-studio: the soundtrack cannot seek to %.3f s\n", sec);
}

void SoundtrackSound::pause()
{
	stream->pause();
}

void SoundtrackSound::resume()
{
	stream->resume();
}

void SoundtrackSound::loop_range(double in, double out)
{
	stream->set_loop_range(in, out);
}

void SoundtrackSound::no_loop()
{
	stream->clear_loop_range();
}

void SoundtrackSound::speed(double factor)
{
	stream->set_pitch((float)factor);
}
