// audio: stream the first second of an Ogg Vorbis file through OpenAL.
#include <cstdio>
#include <unistd.h>
#include "audio.h"
#include "ovstream.h"

int main(int argc, char **argv)
{
	if(argc != 2 || !init_audio()) return 1;
	OggVorbisStream music;
	if(!music.open(argv[1])) return 1;
	music.play(AUDIO_PLAYMODE_ONCE); // decoding and queueing run on the stream's own thread
	sleep(1);
	music.stop();
	printf("played a second of %s\n", argv[1]);
	music.close();
	destroy_audio();
	return 0;
}
