// Ogg Vorbis decoding into the player's blocks; libvorbisfile is only used under vflock.
#include "ovstream.h"

#include <stdio.h>

OggVorbisStream::OggVorbisStream()
{
	vfopen = false;
	pthread_mutex_init(&vflock, 0);
}

OggVorbisStream::~OggVorbisStream()
{
	stop();
	close();
	pthread_mutex_destroy(&vflock);
}

// The player uploads blocks as mono or stereo only; every link of a chained file must fit.
static bool has_playable_channels(OggVorbis_File *vf)
{
	long links = ov_streams(vf);
	for(long i = 0; i < links; i++) {
		vorbis_info *info = ov_info(vf, (int)i);
		if(!info || info->channels < 1 || info->channels > 2) return false;
	}
	return true;
}

bool OggVorbisStream::open(const char *fname)
{
	close();

	pthread_mutex_lock(&vflock);
	bool ok = fname && ov_fopen(fname, &vf) == 0;
	if(ok && !has_playable_channels(&vf)) {
		ov_clear(&vf);
		ok = false;
	}
	vfopen = ok;
	pthread_mutex_unlock(&vflock);

	if(!ok) {
		fprintf(stderr, "failed to open ogg/vorbis stream: %s\n", fname ? fname : "<not found>");
	}
	return ok;
}

void OggVorbisStream::close()
{
	pthread_mutex_lock(&vflock);
	if(vfopen) {
		ov_clear(&vf);
		vfopen = false;
	}
	pthread_mutex_unlock(&vflock);
}

void OggVorbisStream::play(AUDIO_PLAYMODE mode)
{
	pthread_mutex_lock(&vflock);
	bool is_open = vfopen;
	pthread_mutex_unlock(&vflock);

	if(!is_open) {
		fprintf(stderr, "failed to play audio track.\n");
		return;
	}
	AudioStream::play(mode);
}

void OggVorbisStream::rewind()
{
	pthread_mutex_lock(&vflock);
	if(vfopen) ov_raw_seek(&vf, 0);
	pthread_mutex_unlock(&vflock);
}

bool OggVorbisStream::more_samples(AudioStreamBuffer *buf)
{
	pthread_mutex_lock(&vflock);
	if(!vfopen) {
		buf->num_samples = 0;
		pthread_mutex_unlock(&vflock);
		return false;
	}

	vorbis_info *info = ov_info(&vf, -1);
	buf->channels = info->channels;
	buf->sample_rate = (int)info->rate;

	int total_read = 0;
	while(total_read < AUDIO_BUFFER_BYTES) {
		int bitstream;
		long res = ov_read(&vf, buf->samples + total_read, AUDIO_BUFFER_BYTES - total_read, 0, 2, 1,
		                   &bitstream);
		if(res == OV_HOLE) continue; // lost or damaged pages: decoding goes on after them
		if(res < 0) {
			fprintf(stderr, "failed to decode ogg/vorbis stream (error: %ld)\n", res);
			break;
		}
		if(res == 0) break;
		total_read += (int)res;
	}
	buf->num_samples = total_read / buf->channels / 2;

	pthread_mutex_unlock(&vflock);
	return buf->num_samples > 0;
}
