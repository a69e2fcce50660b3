// Opens and closes the one OpenAL device and context the streams play through.
#include "audio.h"

#include <stdio.h>

#include "al.h"
#include "alc.h"

static ALCdevice *dev;
static ALCcontext *ctx;

bool init_audio()
{
	if(dev) return true;

	if(!(dev = alcOpenDevice(0))) {
		fprintf(stderr, "failed to open OpenAL device\n");
		return false;
	}
	if(ctx) return true;

	if(!(ctx = alcCreateContext(dev, 0))) {
		fprintf(stderr, "failed to create context\n");
		alcCloseDevice(dev);
		dev = 0;
		return false;
	}
	alcMakeContextCurrent(ctx);
	alGetError();
	return true;
}

void destroy_audio()
{
	alcMakeContextCurrent(0);
	if(ctx) alcDestroyContext(ctx);
	if(dev) alcCloseDevice(dev);
	ctx = 0;
	dev = 0;
}
