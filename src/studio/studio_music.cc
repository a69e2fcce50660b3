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
