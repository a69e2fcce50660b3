// The writer thread and the frame buffers it shares with the GL thread.
#include "capture_writer.h"

#include <algorithm>

FrameWriter::FrameWriter(FrameSink *sink, SoundtrackReader *audio, const CaptureStretch &stretch,
                         size_t frame_bytes, int count)
    : sink(sink), audio(audio), stretch(stretch),
      buffers(count, std::vector<unsigned char>(frame_bytes)), end(stretch.frames)
{
	// whole frames of sound that cover the sink's lead in samples
	long per_frame = std::max(1L, stretch.samples_in(0, audio->rate()));
	lead = (sink->audio_lead() + per_frame - 1) / per_frame;

	for(auto &b : buffers)
		free_buffers.push_back(b.data());
	thread = std::thread(&FrameWriter::run, this);
}

FrameWriter::~FrameWriter()
{
	finish();
}

unsigned char *FrameWriter::acquire()
{
	std::unique_lock<std::mutex> guard(lock);
	changed.wait(guard, [this] { return failed || !free_buffers.empty(); });
	if(failed) return nullptr;
	unsigned char *pixels = free_buffers.back();
	free_buffers.pop_back();
	return pixels;
}

void FrameWriter::submit(unsigned char *pixels)
{
	std::lock_guard<std::mutex> guard(lock);
	queue.push_back(pixels);
	changed.notify_all();
}

void FrameWriter::set_end(long frames)
{
	std::lock_guard<std::mutex> guard(lock);
	end = std::min(end, frames);
}

void FrameWriter::fail(const std::string &why)
{
	std::lock_guard<std::mutex> guard(lock);
	failed = true;
	failure = why;
	changed.notify_all();
}

bool FrameWriter::send_audio(long frames)
{
	long last;
	{
		std::lock_guard<std::mutex> guard(lock);
		last = end;
		frames = std::min(frames, end);
	}
	if(frames <= audio_end) return true;

	long samples =
	    stretch.sample_at(frames, audio->rate()) - stretch.sample_at(audio_end, audio->rate());
	std::vector<short> pcm(samples * audio->channels());
	if(!audio->read(pcm.data(), samples)) {
		fail("the soundtrack gave no samples");
		return false;
	}
	if(!sink->write_audio(pcm.data(), samples)) {
		fail(sink->error());
		return false;
	}
	audio_end = frames;
	// an end set later never falls below the sound already out: it is the lead ahead
	if(audio_end == last) sink->sound_complete();
	return true;
}

void FrameWriter::run()
{
	for(;;) {
		unsigned char *pixels;
		long k;
		{
			std::unique_lock<std::mutex> guard(lock);
			changed.wait(guard, [this] { return closing || !queue.empty(); });
			if(queue.empty()) return;
			pixels = queue.front();
			queue.pop_front();
			k = written;
		}
		if(!send_audio(k + 1 + lead)) return;
		if(!sink->write_frame(pixels)) {
			fail(sink->error());
			return;
		}
		std::lock_guard<std::mutex> guard(lock);
		written++;
		free_buffers.push_back(pixels);
		changed.notify_all();
	}
}

bool FrameWriter::finish()
{
	{
		std::lock_guard<std::mutex> guard(lock);
		if(finished) return !failed;
		finished = closing = true;
		changed.notify_all();
	}
	thread.join();
	// the sink completes its file after a failure too: what was written stays playable
	bool complete = sink->finish();
	std::lock_guard<std::mutex> guard(lock);
	if(!complete || failed) {
		failed = true;
		// the sink knows best why, e.g. ffmpeg's exit status after a broken pipe
		if(!sink->error().empty()) failure = sink->error();
	}
	return !failed;
}

long FrameWriter::frames_written()
{
	std::lock_guard<std::mutex> guard(lock);
	return written;
}

std::string FrameWriter::error()
{
	std::lock_guard<std::mutex> guard(lock);
	return failure;
}
