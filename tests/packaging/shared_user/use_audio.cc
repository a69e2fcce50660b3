// The soundtrack opens as an Ogg Vorbis stream; no audio device is needed for that.
#include "ovstream.h"

extern "C" int use_audio(const char *ogg_file)
{
	OggVorbisStream music;
	if(!music.open(ogg_file)) return 1;
	music.close();
	return 0;
}
