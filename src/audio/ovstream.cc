// Ogg Vorbis decoding into the player's blocks; libvorbisfile is only used under vflock.
#include "ovstream.h"

#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// the rates encoders make; a header beyond them is damaged or made up
static const long min_rate = 8000, max_rate = 192000;

OggVorbisStream::OggVorbisStream()
{
	vfopen = false;
	pthread_mutex_init(&vflock, 0);
	format_change = false;
}

OggVorbisStream::~OggVorbisStream()
{
	stop();
	close();
	pthread_mutex_destroy(&vflock);
}

static size_t read_file(void *ptr, size_t size, size_t count, void *fp)
{
	return fread(ptr, size, count, (FILE *)fp);
}

static int seek_file(void *fp, ogg_int64_t offset, int whence)
{
	return fseeko((FILE *)fp, (off_t)offset, whence);
}

static int close_file(void *fp)
{
	return fclose((FILE *)fp);
}

static long tell_file(void *fp)
{
	return (long)ftello((FILE *)fp);
}

static const ov_callbacks file_callbacks = {read_file, seek_file, close_file, tell_file};

// Opened without blocking, so that a FIFO or a device is refused instead of waited on. The
// flag stays: it changes nothing for a regular file.
static FILE *open_regular(const char *fname, std::string *why)
{
	int fd = ::open(fname, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if(fd < 0) {
		*why = strerror(errno);
		return 0;
	}
	struct stat st;
	if(fstat(fd, &st) != 0) {
		*why = strerror(errno);
	} else if(!S_ISREG(st.st_mode)) {
		*why = "not a regular file";
	}
	if(!why->empty()) {
		::close(fd);
		return 0;
	}
	FILE *fp = fdopen(fd, "rb");
	if(!fp) {
		*why = strerror(errno);
		::close(fd);
	}
	return fp;
}

static const char *open_error(int err)
{
	switch(err) {
	case OV_EREAD:
		return "read error";
	case OV_EVERSION:
		return "Vorbis version not supported";
	case OV_EBADHEADER:
		return "damaged Vorbis header";
	default:
		return "not Ogg Vorbis";
	}
}

// The player uploads blocks as mono or stereo only; every part of a chained file must fit.
static bool playable(OggVorbis_File *vf, std::string *why)
{
	long links = ov_streams(vf);
	for(long i = 0; i < links; i++) {
		vorbis_info *info = ov_info(vf, (int)i);
		if(!info) {
			*why = "damaged Vorbis header";
			return false;
		}
		char text[80];
		if(info->channels < 1 || info->channels > 2) {
			snprintf(text, sizeof text, "%d channels not supported (1 or 2)", info->channels);
		} else if(info->rate < min_rate || info->rate > max_rate) {
			snprintf(text, sizeof text, "rate of %ld Hz not supported (%ld to %ld)", info->rate,
			         min_rate, max_rate);
		} else {
			continue;
		}
		*why = text;
		return false;
	}
	return true;
}

bool OggVorbisStream::open(const char *name)
{
	close();

	forget_position(); // before vflock: the stream's mutex comes first

	std::string why;
	FILE *fp = name ? open_regular(name, &why) : 0;

	pthread_mutex_lock(&vflock);
	bool ok = false;
	if(fp) {
		int err = ov_open_callbacks(fp, &vf, 0, 0, file_callbacks);
		if(err != 0) {
			why = open_error(err);
			fclose(fp); // a failed open leaves the file to its caller
		} else if(!playable(&vf, &why)) {
			ov_clear(&vf);
		} else {
			ok = true;
		}
	}
	vfopen = ok;
	fname = ok ? name : "";
	format_change = false;
	open_failure = ok ? "" : name ? why : "no file name";
	pthread_mutex_unlock(&vflock);

	if(!ok) fprintf(stderr, "failed to open ogg/vorbis stream: %s\n", name ? name : "<not found>");
	return ok;
}

std::string OggVorbisStream::failure_reason()
{
	pthread_mutex_lock(&vflock);
	std::string why = open_failure;
	pthread_mutex_unlock(&vflock);
	return why;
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

bool OggVorbisStream::seek_decoder(double seconds)
{
	pthread_mutex_lock(&vflock);
	bool ok = false;
	if(!vfopen) {
		fprintf(stderr, "failed to seek ogg/vorbis stream: no file open\n");
	} else {
		long rate = ov_info(&vf, 0)->rate;
		ogg_int64_t frames = ov_pcm_total(&vf, -1);
		double length = (double)frames / rate;
		int err = 0;
		if(!(seconds >= 0 && seconds <= length)) {
			fprintf(stderr, "failed to seek ogg/vorbis stream: %s: %g s is not within its %g s\n",
			        fname.c_str(), seconds, length);
		} else if((err = ov_pcm_seek(&vf, llround(seconds * rate))) != 0) {
			fprintf(stderr, "failed to seek ogg/vorbis stream: %s: error %d\n", fname.c_str(), err);
		} else {
			format_change = false;
			ok = true;
		}
	}
	pthread_mutex_unlock(&vflock);
	return ok;
}

bool OggVorbisStream::decoder_failed()
{
	return format_changed();
}

bool OggVorbisStream::format_changed()
{
	pthread_mutex_lock(&vflock);
	bool res = format_change;
	pthread_mutex_unlock(&vflock);
	return res;
}

bool OggVorbisStream::more_samples(AudioStreamBuffer *buf)
{
	pthread_mutex_lock(&vflock);
	if(!vfopen || format_change) {
		buf->num_samples = 0;
		pthread_mutex_unlock(&vflock);
		return false;
	}

	// the first part's format is the stream's: the source's queue holds one format only
	vorbis_info *info = ov_info(&vf, 0);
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
		vorbis_info *part = ov_info(&vf, bitstream);
		if(part->channels != buf->channels || part->rate != buf->sample_rate) {
			// what was just read is in the new format: it is dropped with the rest
			fprintf(stderr,
			        "failed to decode ogg/vorbis stream: %s: part %d changes the format from %d "
			        "channels at %d Hz to %d at %ld Hz\n",
			        fname.c_str(), bitstream + 1, buf->channels, buf->sample_rate, part->channels,
			        part->rate);
			format_change = true;
			break;
		}
		total_read += (int)res;
	}
	buf->num_samples = total_read / buf->channels / 2;

	pthread_mutex_unlock(&vflock);
	return buf->num_samples > 0;
}
