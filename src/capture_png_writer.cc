// PNG frames through picta and the WAV through libsndfile.
#include "capture_png_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "picta2.h"

PngFrameWriter::~PngFrameWriter()
{
	// The handle is still set here only if finish did not run after start opened the WAV, as
	// finish nulls it.
	if(wav) sf_close(wav);
}

bool PngFrameWriter::start(const std::string &dir_name, int w, int h, int channels, int rate)
{
	dir = dir_name;
	width = w;
	height = h;
	rgb.resize((size_t)w * h * 3);

	// An existing folder is accepted, and frames of the same name in it are overwritten. Missing
	// parent folders are not made, so they end in the error.
	if(mkdir(dir.c_str(), 0777) == -1 && errno != EEXIST) {
		error_ = "cannot make the folder " + dir + ": " + strerror(errno);
		return false;
	}
	std::string path = dir + "/audio.wav";
	SF_INFO info = {};
	info.samplerate = rate;
	info.channels = channels;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	if(!(wav = sf_open(path.c_str(), SFM_WRITE, &info))) {
		error_ = "cannot write " + path + ": " + sf_strerror(nullptr);
		return false;
	}
	return true;
}

static size_t write_to_file(void *buf, size_t bytes, void *fp)
{
	return fwrite(buf, 1, bytes, (FILE *)fp);
}

bool PngFrameWriter::save_png(const std::string &path)
{
	FILE *fp = fopen(path.c_str(), "wb");
	if(!fp) {
		error_ = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	static char png_name[] = "frame.png"; // the suffix picks picta's PNG writer
	img_pixmap img = {rgb.data(), width, height, IMG_FMT_RGB24, 3, png_name};
	img_io io = {fp, nullptr, write_to_file, nullptr};

	bool encoded = img_write(&img, &io) == 0;
	// a full disk often shows only when the last buffered bytes are flushed
	bool written = !ferror(fp);
	// Taken before fclose, which may change errno; a failing fclose then replaces it with its own
	// reason.
	int saved_errno = errno;
	if(fclose(fp) != 0) {
		written = false;
		saved_errno = errno;
	}
	if(!encoded || !written) {
		error_ = "cannot write " + path + ": " +
		         (written ? "the PNG encoder failed" : strerror(saved_errno));
		return false;
	}
	return true;
}

bool PngFrameWriter::write_frame(const unsigned char *rgba)
{
	// Copies three of every four bytes: pixel 2 goes from bytes 8-10 of rgba to bytes 6-8 of rgb.
	for(size_t i = 0; i < (size_t)width * height; i++) {
		memcpy(&rgb[i * 3], rgba + i * 4, 3);
	}
	char name[32];
	// Frame 12 becomes /frame_000012.png. The buffer holds even a 64-bit long of 20 characters: 7
	// + 20 + 4 and the terminator make 32.
	snprintf(name, sizeof name, "/frame_%06ld.png", frames);
	if(!save_png(dir + name)) return false;
	// Counted only once saved, so a failed frame leaves no gap in the numbering.
	frames++;
	return true;
}

bool PngFrameWriter::write_audio(const short *pcm, long pcm_frames)
{
	// Counts are in frames, not samples: 100 stereo frames read 200 shorts from pcm.
	if(sf_writef_short(wav, pcm, pcm_frames) != pcm_frames) {
		error_ = "cannot write " + dir + "/audio.wav: " + sf_strerror(wav);
		return false;
	}
	return true;
}

bool PngFrameWriter::finish()
{
	// Reached on a repeated call or without an open WAV; the result then repeats whether an error
	// was recorded.
	if(!wav) return error_.empty();
	int err = sf_close(wav); // writes the final sizes into the header
	wav = nullptr;
	// An earlier error is kept, since it came first.
	if(err != SF_ERR_NO_ERROR && error_.empty()) {
		error_ = "cannot write " + dir + "/audio.wav: " + sf_error_number(err);
	}
	return error_.empty();
}
