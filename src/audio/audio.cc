// Opens and closes the one OpenAL device and context the streams play through,
// and places the listener. Uses OpenAL and the linea matrix.
#include "audio.h"

#include <stdio.h>

#include "al.h"
#include "alc.h"
#include "matrix.h"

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

void set_audio_listener(const Matrix4x4 &xform)
{
	float pos[] = {xform[0][3], xform[1][3], xform[2][3]};
	float orient[] = {xform[0][2], xform[1][2], -xform[2][2],
	                  xform[0][1], xform[1][1], xform[2][1]};
	alListenerfv(AL_POSITION, pos);
	alListenerfv(AL_ORIENTATION, orient);
}
