// PNG frames through picta and the WAV through libsndfile.
#include "capture_png_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "picta2.h"

PngFrameWriter::~PngFrameWriter()
{
	finish();
}

// zlib's fastest level: a quarter of the default's time for files about a fifth larger,
// still lossless; encoding at the default cost as much as drawing the frame
static const int png_level = 1;

bool PngFrameWriter::start(const std::string &dir, bool replace, int w, int h, int channels,
                           int rate, long first)
{
	if(img_set_png_compression(png_level) == -1) {
		error_ = std::string("the PNG encoder: ") + img_failure_reason();
		return false;
	}
	width = w;
	height = h;
	frames = first_frame = first;

	if(!folder.open(dir, replace, &error_)) return false;
	if(channels) {
		int wav_fd = folder.create("audio.wav", &error_);
		if(wav_fd == -1) return false;
		SF_INFO info = {};
		info.samplerate = rate;
		info.channels = channels;
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		if(!(wav = sf_open_fd(wav_fd, SFM_WRITE, &info, SF_TRUE))) {
			error_ = "cannot write " + dir + "/audio.wav: " + sf_strerror(nullptr);
			return false;
		}
	}
	// the show's drawing keeps llvmpipe's threads busy too: half the cores, from 2 to 8
	unsigned count = std::min(8u, std::max(2u, std::thread::hardware_concurrency() / 2));
	for(unsigned i = 0; i < count; i++) {
		encoders.emplace_back(&PngFrameWriter::encode_frames, this);
	}
	return true;
}

static size_t write_to_file(void *buf, size_t bytes, void *fp)
{
	return fwrite(buf, 1, bytes, (FILE *)fp);
}

bool PngFrameWriter::save_png(const Frame &frame, std::string *error)
{
	std::string path = folder.name() + "/" + frame.name;
	int fd = folder.create(frame.name, error);
	FILE *fp = fd == -1 ? nullptr : fdopen(fd, "wb");
	if(!fp) {
		if(fd != -1) {
			*error = "cannot write " + path + ": " + strerror(errno);
			close(fd);
		}
		return false;
	}
	static char png_name[] = "frame.png"; // the suffix picks picta's PNG writer
	img_pixmap img = {(void *)frame.rgb.data(), width, height, IMG_FMT_RGB24, 3, png_name};
	img_io io = {fp, nullptr, write_to_file, nullptr};

	bool encoded = img_write(&img, &io) == 0;
	// a full disk often shows only when the last buffered bytes are flushed
	bool written = !ferror(fp);
	int saved_errno = errno;
	if(fclose(fp) != 0) {
		written = false;
		saved_errno = errno;
	}
	if(!encoded || !written) {
		*error = "cannot write " + path + ": " +
		         (written ? "the PNG encoder failed" : strerror(saved_errno));
		return false;
	}
	return true;
}

void PngFrameWriter::encode_frames()
{
	for(;;) {
		Frame frame;
		{
			std::unique_lock<std::mutex> guard(lock);
			changed.wait(guard, [this] { return closing || !waiting.empty(); });
			if(waiting.empty()) return;
			frame = std::move(waiting.front());
			waiting.pop_front();
			changed.notify_all();
		}
		std::string error;
		if(!save_png(frame, &error)) {
			std::lock_guard<std::mutex> guard(lock);
			// the earliest frame's, whichever thread fails first: zero-padded names sort
			if(encode_error.empty() || frame.name < failed_frame) {
				encode_error = error;
				failed_frame = frame.name;
			}
		}
	}
}

bool PngFrameWriter::write_frame(const unsigned char *rgba)
{
	char name[32];
	snprintf(name, sizeof name, "frame_%06ld.png", frames++);
	Frame frame = {name, std::vector<unsigned char>((size_t)width * height * 3)};
	for(size_t i = 0; i < (size_t)width * height; i++) {
		memcpy(&frame.rgb[i * 3], rgba + i * 4, 3);
	}

	std::unique_lock<std::mutex> guard(lock);
	changed.wait(guard,
	             [this] { return !encode_error.empty() || waiting.size() < encoders.size(); });
	if(!encode_error.empty()) {
		error_ = encode_error;
		return false;
	}
	waiting.push_back(std::move(frame));
	changed.notify_all();
	return true;
}

bool PngFrameWriter::write_audio(const short *pcm, long pcm_frames)
{
	if(!wav) return true; // a segment's frames: the sound is written once, for the whole
	if(sf_writef_short(wav, pcm, pcm_frames) != pcm_frames) {
		error_ = "cannot write " + folder.name() + "/audio.wav: " + sf_strerror(wav);
		return false;
	}
	return true;
}

void PngFrameWriter::remove_output()
{
	finish();
	folder.remove_made();
}

bool PngFrameWriter::finish()
{
	{
		std::lock_guard<std::mutex> guard(lock);
		closing = true;
		changed.notify_all();
	}
	for(std::thread &encoder : encoders)
		encoder.join();
	encoders.clear();
	if(!encode_error.empty()) error_ = encode_error;

	if(!wav) return error_.empty();
	int err = sf_close(wav); // writes the final sizes into the header
	wav = nullptr;
	if(err != SF_ERR_NO_ERROR && error_.empty()) {
		error_ = "cannot write " + folder.name() + "/audio.wav: " + sf_error_number(err);
	}
	return error_.empty();
}
