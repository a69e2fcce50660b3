// The playback thread of AudioStream: primes eight OpenAL buffers, then refills each one
// as soon as it has played. Uses OpenAL, POSIX threads and the timer module for pacing.
#include "stream.h"

#include <assert.h>
#include <math.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "al.h"
#include "timer.h"

// the mixer reports a source stopped only once it has mixed its last samples
static const long shutdown_slack_msec = 50;

static int find_buffer(unsigned int id, const unsigned int *bufs)
{
	for(int i = 0; i < AUDIO_NUM_BUFFERS; i++) {
		if(bufs[i] == id) return i;
	}
	return -1;
}

static long fade_frames(int rate)
{
	return std::max(1L, lround(AudioStream::fade_sec * rate));
}

static long frame_of(double seconds, int rate)
{
	return llround(seconds * rate);
}

// Scales the block's frames [first, first + count) by gain(k), k counted from first.
template <class Gain>
static void scale_frames(AudioStreamBuffer *buf, long first, long count, Gain gain)
{
	for(long k = 0; k < count; k++) {
		float g = gain(k);
		for(int c = 0; c < buf->channels; c++) {
			char *at = buf->samples + ((first + k) * buf->channels + c) * 2;
			short v;
			memcpy(&v, at, 2);
			v = (short)lrintf(v * g);
			memcpy(at, &v, 2);
		}
	}
}

// NaN counts as below the range, so OpenAL never sees a value it rejects.
static float clamp_unit(float x)
{
	if(!(x > 0.0f)) return 0.0f;
	return x > 1.0f ? 1.0f : x;
}

// Returns the OpenAL error the upload raised, if any.
static ALenum upload_block(unsigned int buf_id, const AudioStreamBuffer *block)
{
	ALenum fmt = block->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
	alBufferData(buf_id, fmt, block->samples, block->num_samples * block->channels * 2,
	             block->sample_rate);
	return alGetError();
}

// How long the buffers' contents last at normal pitch: no queue of them outlasts that
// at pitch 1, whatever is still queued when playback is told to stop.
static long buffers_msec(const unsigned int *bufs)
{
	long msec = 0;
	for(int i = 0; i < AUDIO_NUM_BUFFERS; i++) {
		ALint size = 0, channels = 0, bits = 0, freq = 0;
		alGetBufferi(bufs[i], AL_SIZE, &size);
		alGetBufferi(bufs[i], AL_CHANNELS, &channels);
		alGetBufferi(bufs[i], AL_BITS, &bits);
		alGetBufferi(bufs[i], AL_FREQUENCY, &freq);
		if(channels > 0 && bits > 0 && freq > 0) {
			msec += (long)size * 8 * 1000 / (channels * bits) / freq;
		}
	}
	return msec;
}

// Without a context, or with every source taken, playback ends in order instead of aborting.
static bool create_source_and_buffers(unsigned int *src, unsigned int *bufs)
{
	alGenSources(1, src);
	ALenum err = alGetError();
	if(err != AL_NO_ERROR) {
		fprintf(stderr, "failed to create an OpenAL source for streaming (error: %x)\n",
		        (unsigned int)err);
		return false;
	}
	alGenBuffers(AUDIO_NUM_BUFFERS, bufs);
	if((err = alGetError()) != AL_NO_ERROR) {
		fprintf(stderr, "failed to create OpenAL buffers for streaming (error: %x)\n",
		        (unsigned int)err);
		alDeleteSources(1, src);
		return false;
	}
	return true;
}

AudioStream::AudioStream()
{
	pthread_mutex_init(&mutex, 0);
	volume = 1.0f;
	pitch = 1.0f;
	done = true;
	loop = false;
	poll_interval = 25;
	alsrc = 0;
	thread_started = false;
	thread_running = false;
	stopping = false;
	paused = false;
	block = 0;
	queue_head = 0;
	queue_len = 0;
	span_start = 0;
	span_frames = 0;
	span_rate = 0;
	range_on = false;
	range_in = range_out = 0;
	wrap_next = false;
	fade_in_next = false;
	fade_in_left = 0;
	shadow = 0;
	held = 0;
	held_count = 0;
	resume_at = 0;
	unheard = true;
}

AudioStream::~AudioStream()
{
	stop();
	pthread_mutex_destroy(&mutex);
}

bool AudioStream::open(const char *)
{
	return false;
}

void AudioStream::close() {}

void AudioStream::set_volume(float vol)
{
	pthread_mutex_lock(&mutex);
	volume = clamp_unit(vol);
	if(alsrc) alSourcef(alsrc, AL_GAIN, volume);
	pthread_mutex_unlock(&mutex);
}

float AudioStream::get_volume() const
{
	return volume;
}

void AudioStream::set_pitch(float p)
{
	pthread_mutex_lock(&mutex);
	pitch = clamp_unit(p);
	if(alsrc) alSourcef(alsrc, AL_PITCH, pitch);
	pthread_mutex_unlock(&mutex);
}

float AudioStream::get_pitch() const
{
	return pitch;
}

void AudioStream::play(AUDIO_PLAYMODE mode)
{
	// a thread that ended by itself is reaped here, so its handle is not lost
	stop();
	// the clock sets its origin on its first reading, unguarded: take that one here,
	// before the thread exists, so the thread's readings never race with another first one
	get_time_msec();

	done = false;
	loop = mode == AUDIO_PLAYMODE_LOOP;
	stopping = false;
	thread_running = true;
	if(pthread_create(&play_thread, 0, thread_func, this) != 0) {
		fprintf(stderr, "failed to create music playback thread\n");
		done = true;
		thread_running = false;
		return;
	}
	thread_started = true;
}

void AudioStream::stop()
{
	pthread_mutex_lock(&mutex);
	if(!thread_started) {
		pthread_mutex_unlock(&mutex);
		return;
	}
	if(thread_running) {
		done = true;
		stopping = true;
		printf("waiting for the music thread to stop\n");
	}
	pthread_mutex_unlock(&mutex);

	pthread_join(play_thread, 0);
	thread_started = false;
}

bool AudioStream::is_playing()
{
	pthread_mutex_lock(&mutex);
	bool res = thread_running;
	pthread_mutex_unlock(&mutex);
	return res;
}

void *AudioStream::thread_func(void *arg)
{
	static_cast<AudioStream *>(arg)->poll_loop();
	return 0;
}

bool AudioStream::seek_decoder(double)
{
	fprintf(stderr, "this audio stream cannot seek\n");
	return false;
}

bool AudioStream::decoder_failed()
{
	return false;
}

// Seconds into the file where the decoder stands.
double AudioStream::decoded_position() const
{
	return span_rate > 0 ? span_start + (double)span_frames / span_rate : span_start;
}

// Puts the decoder at `seconds`, where the sound fades in; false where it cannot go.
void AudioStream::move_decoder(double seconds)
{
	span_start = seconds;
	span_frames = 0;
	wrap_next = false;
	fade_in_next = true;
}

void AudioStream::wrap_to_range()
{
	wrap_next = false;
	if(!seek_decoder(range_in)) {
		range_on = false; // it would wrap for ever on the spot
		return;
	}
	move_decoder(range_in);
}

void AudioStream::fade_in(AudioStreamBuffer *buf)
{
	long fade = fade_frames(buf->sample_rate);
	if(fade_in_next) {
		fade_in_next = false;
		fade_in_left = fade;
	}
	long n = std::min(fade_in_left, (long)buf->num_samples);
	long done_before = fade - fade_in_left;
	scale_frames(buf, 0, n, [&](long k) { return (float)(done_before + k + 1) / (fade + 1); });
	fade_in_left -= n;
}

// The next block, with the place in the file it starts at. A block that reaches the loop
// range's end is cut there, faded out before it, and the next one starts at the range's
// start.
bool AudioStream::decode(AudioStreamBuffer *buf, AudioBlockOrigin *from)
{
	long to_end;
	for(;;) {
		if(wrap_next) wrap_to_range();
		if(!more_samples(buf)) return false;
		if(buf->sample_rate != span_rate) {
			span_start = decoded_position();
			span_frames = 0;
			span_rate = buf->sample_rate;
		}
		long at = frame_of(span_start, span_rate) + span_frames;
		long out = range_on ? frame_of(range_out, span_rate) : -1;
		to_end = at < out ? out - at : -1;
		if(!range_on || at != out) break;
		wrap_next = true; // sitting on the end: this block belongs after the start
	}
	from->start = decoded_position();
	if(to_end >= 0 && to_end <= buf->num_samples) {
		buf->num_samples = (int)to_end;
		wrap_next = true;
	}
	from->frames = buf->num_samples;
	from->rate = buf->sample_rate;
	if(to_end >= 0) {
		long fade = fade_frames(buf->sample_rate);
		long first = std::max(0L, to_end - fade);
		long n = std::min((long)buf->num_samples, to_end) - first;
		if(n > 0) {
			scale_frames(buf, first, n,
			             [&](long k) { return (float)(to_end - first - k) / (fade + 1); });
		}
	}
	fade_in(buf);
	span_frames += buf->num_samples;
	return true;
}

void AudioStream::forget_position()
{
	pthread_mutex_lock(&mutex);
	span_start = 0;
	span_frames = 0;
	resume_at = 0;
	held_count = 0;
	wrap_next = false;
	pthread_mutex_unlock(&mutex);
}

void AudioStream::wrap_around()
{
	printf("audio stream looping...\n");
	rewind();
	span_start = 0;
	span_frames = 0;
}

// Queues buffer bidx on the source and remembers where its block came from.
bool AudioStream::queue(int bidx, const AudioBlockOrigin &from)
{
	alSourceQueueBuffers(alsrc, 1, &albuf[bidx]);
	if(alGetError() != AL_NO_ERROR) {
		fprintf(stderr, "failed to start streaming audio buffers\n");
		return false;
	}
	origin[bidx] = from;
	queue_order[(queue_head + queue_len) % AUDIO_NUM_BUFFERS] = bidx;
	queue_len++;
	return true;
}

// OpenAL hands played buffers back oldest first, so the head of the queue is the one gone.
void AudioStream::forget_head()
{
	queue_head = (queue_head + 1) % AUDIO_NUM_BUFFERS;
	queue_len--;
}

// The next block for a played buffer: at the end of the stream a loop rewinds, else playback
// finishes. A refill and a seek meet the end alike.
bool AudioStream::next_block(AudioStreamBuffer *buf, AudioBlockOrigin *from)
{
	bool more = decode(buf, from);
	// a range that ends past the file's end wraps at the file's end
	bool to_range = range_on && range_in < range_out && span_rate > 0 &&
	                frame_of(decoded_position(), span_rate) < frame_of(range_out, span_rate);
	if(!more && to_range && !decoder_failed()) {
		wrap_to_range();
		more = range_on && decode(buf, from);
	} else if(!more && loop && !decoder_failed()) {
		wrap_around();
		more = decode(buf, from);
	}
	// what is still queued plays out; played buffers are not refilled
	if(!more) done = true;
	return more;
}

// Uploads into buffer bidx and queues it; the upload error is reported as the moment asks.
void AudioStream::load_and_queue(int bidx, const AudioStreamBuffer *buf,
                                 const AudioBlockOrigin &from, bool in_cycle)
{
	ALenum err = upload_block(albuf[bidx], buf);
	if(err != AL_NO_ERROR && in_cycle) {
		fprintf(stderr, "failed to load sample data into OpenAL buffer (error: %x)\n",
		        (unsigned int)err);
	} else if(err != AL_NO_ERROR) {
		fprintf(stderr, "failed to load sample data into OpenAL buffer\n");
	}
	if(shadow) memcpy(&shadow[bidx], buf, sizeof *buf);
	queue(bidx, from);
}

bool AudioStream::seek(double seconds)
{
	pthread_mutex_lock(&mutex);
	bool ok = seek_decoder(seconds);
	if(ok) {
		move_decoder(seconds);
		resume_at = seconds;
		held_count = 0; // a paused stream goes on from the new place
	}
	if(ok && alsrc && !stopping) {
		done = false; // a stream playing out its end goes on from the new place
		if(!paused) {
			AudioStreamBuffer *ahead = new AudioStreamBuffer[AUDIO_NUM_BUFFERS - 1];
			AudioBlockOrigin from[AUDIO_NUM_BUFFERS - 1];
			int count = decode_ahead(ahead, from, AUDIO_NUM_BUFFERS - 1);
			respool(ahead, from, count, -1, false);
			delete[] ahead;
		}
	}
	pthread_mutex_unlock(&mutex);
	return ok;
}

int AudioStream::decode_ahead(AudioStreamBuffer *ahead, AudioBlockOrigin *from, int most)
{
	int count = 0;
	while(count < most && next_block(&ahead[count], &from[count]))
		count++;
	return count;
}

// Frames of the queue the source has played, from its head; all of them once it stopped.
long AudioStream::heard_offset()
{
	ALint state = 0, offset = 0;
	alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
	alGetSourcei(alsrc, AL_SAMPLE_OFFSET, &offset);
	if(state != AL_STOPPED) return offset;
	long all = 0;
	for(int k = 0; k < queue_len; k++)
		all += origin[queue_order[(queue_head + k) % AUDIO_NUM_BUFFERS]].frames;
	return all;
}

// Seconds into the file of the frame `offset` frames from the head of the queue; past the
// queue, the end of its last block.
double AudioStream::time_at_offset(long offset) const
{
	double pos = decoded_position();
	long left = offset;
	for(int k = 0; k < queue_len; k++) {
		const AudioBlockOrigin &from = origin[queue_order[(queue_head + k) % AUDIO_NUM_BUFFERS]];
		long at = std::min(left, (long)from.frames);
		pos = from.rate > 0 ? from.start + (double)at / from.rate : from.start;
		if(from.fading && at < from.frames) {
			// a seek's target from the moment it is made, not a few milliseconds later
			if(k + 1 < queue_len)
				pos = origin[queue_order[(queue_head + k + 1) % AUDIO_NUM_BUFFERS]].start;
			break;
		}
		if(at < from.frames) break;
		left -= from.frames;
	}
	return pos;
}

// Copies up to `most` frames of what the queue holds from `offset` on into at most `blocks`
// blocks, with their origins; returns the blocks filled.
int AudioStream::copy_queued(long offset, long most, AudioStreamBuffer *out, AudioBlockOrigin *from,
                             int blocks) const
{
	int filled = 0;
	long left = offset;
	for(int k = 0; k < queue_len && filled < blocks && most > 0; k++) {
		int bidx = queue_order[(queue_head + k) % AUDIO_NUM_BUFFERS];
		const AudioBlockOrigin &o = origin[bidx];
		if(left >= o.frames) {
			left -= o.frames;
			continue;
		}
		const AudioStreamBuffer &src = shadow[bidx];
		long n = std::min((long)o.frames - left, most);
		AudioStreamBuffer *dst = &out[filled];
		dst->channels = src.channels;
		dst->sample_rate = src.sample_rate;
		dst->num_samples = (int)n;
		memcpy(dst->samples, src.samples + left * src.channels * 2, n * src.channels * 2);
		from[filled] = {o.start + (double)left / o.rate, (int)n, o.rate, o.fading};
		filled++;
		most -= n;
		left = 0;
	}
	return filled;
}

// Swaps what the source is to play for `fresh`, from the very frame it has reached. The
// new blocks come decoded: the mixer goes on while the source is held, and a mixing period
// of silence would be heard. A cut (join_at below 0) first fades out what the source was
// about to play; a join drops the frames heard since join_at from the front of `fresh`,
// which was decoded from there. keep_rest keeps what the source had yet to play, for a
// resume.
void AudioStream::respool(AudioStreamBuffer *fresh, AudioBlockOrigin *from, int count, long join_at,
                          bool keep_rest)
{
	ALint state = 0;
	alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
	if(state == AL_PLAYING) alSourcePause(alsrc); // the source's frame is exact from here on
	long offset = heard_offset();

	AudioStreamBuffer *tail = new AudioStreamBuffer;
	AudioBlockOrigin tail_from;
	int tails = 0;
	// a source not heard yet stops in silence: it needs no fade
	if(join_at < 0 && state == AL_PLAYING && !(unheard && offset == 0)) {
		long fade = fade_frames(span_rate > 0 ? span_rate : 44100);
		tails =
		    copy_queued(offset, std::min(fade, (long)AUDIO_BUFFER_BYTES / 4), tail, &tail_from, 1);
		long n = tails ? tail->num_samples : 0;
		scale_frames(tail, 0, n, [&](long k) { return (float)(n - k) / (n + 1); });
		tail_from.fading = true;
	}
	if(keep_rest) {
		held_count = copy_queued(offset, 1L << 30, held, held_from, AUDIO_NUM_BUFFERS);
		resume_at = held_count ? held_from[0].start : time_at_offset(offset);
	}
	long skip = join_at >= 0 ? offset - join_at : 0;
	for(int i = 0; i < count && skip > 0;) {
		long n = std::min(skip, (long)fresh[i].num_samples);
		int bytes = fresh[i].channels * 2;
		memmove(fresh[i].samples, fresh[i].samples + n * bytes, (fresh[i].num_samples - n) * bytes);
		fresh[i].num_samples -= (int)n;
		from[i].start += (double)n / from[i].rate;
		from[i].frames -= (int)n;
		skip -= n;
		if(fresh[i].num_samples == 0) {
			fresh++;
			from++;
			count--;
		}
	}

	// a rewound source is in its initial state, where its whole queue may be taken off
	alSourceRewind(alsrc);
	alSourcei(alsrc, AL_BUFFER, 0);
	ALenum err = alGetError();
	if(err != AL_NO_ERROR) {
		fprintf(stderr, "failed to drop the queued audio buffers (error: %x)\n", (unsigned int)err);
	}
	queue_head = 0;
	queue_len = 0;
	int b = 0, queued = 0;
	if(tails) load_and_queue(b++, tail, tail_from, false);
	for(; queued < count && b < AUDIO_NUM_BUFFERS; queued++)
		load_and_queue(b++, &fresh[queued], from[queued], false);
	if(queue_len > 0) alSourcePlay(alsrc);
	// the new queue starts from silence unless it follows sound, faded or joined on
	unheard = !tails && (state != AL_PLAYING || (unheard && offset == 0));
	delete tail;
	// what the fade left no buffer for is decoded again
	if(queued < count && seek_decoder(from[queued].start)) {
		span_start = from[queued].start;
		span_frames = 0;
		wrap_next = false;
	}
}

double AudioStream::position_now()
{
	if(paused) return resume_at;
	return alsrc && queue_len > 0 ? time_at_offset(heard_offset()) : decoded_position();
}

double AudioStream::position()
{
	pthread_mutex_lock(&mutex);
	double pos = position_now();
	pthread_mutex_unlock(&mutex);
	return pos;
}

// The source plays out a fade of what it was playing, and keeps the rest for the resume.
void AudioStream::pause()
{
	pthread_mutex_lock(&mutex);
	if(!paused) {
		resume_at = position_now();
		held_count = 0;
		paused = true;
		if(alsrc && !stopping) respool(0, 0, 0, -1, true);
	}
	pthread_mutex_unlock(&mutex);
}

// What the pause kept, or the blocks from where a seek put the decoder, faded in.
void AudioStream::resume()
{
	pthread_mutex_lock(&mutex);
	if(paused) {
		paused = false;
		if(alsrc && !stopping) {
			AudioStreamBuffer *ahead = held;
			AudioBlockOrigin *from = held_from;
			int count = held_count;
			held_count = 0;
			if(count > 0) {
				fade_in_next = true;
				for(int i = 0; i < count; i++)
					fade_in(&held[i]);
			} else {
				ahead = new AudioStreamBuffer[AUDIO_NUM_BUFFERS - 1];
				from = new AudioBlockOrigin[AUDIO_NUM_BUFFERS - 1];
				count = decode_ahead(ahead, from, AUDIO_NUM_BUFFERS - 1);
			}
			respool(ahead, from, count, -1, false);
			if(ahead != held) {
				delete[] ahead;
				delete[] from;
			}
		}
	}
	pthread_mutex_unlock(&mutex);
}

bool AudioStream::set_loop_range(double in, double out)
{
	pthread_mutex_lock(&mutex);
	int rate = span_rate > 0 ? span_rate : 44100;
	if(!(in >= 0 && out >= 0) || frame_of(in, rate) == frame_of(out, rate)) {
		pthread_mutex_unlock(&mutex);
		fprintf(stderr, "cannot loop from %.3f s to %.3f s: the range has no length\n", in, out);
		return false;
	}
	range_on = true;
	range_in = in;
	range_out = out;
	rejoin_range();
	pthread_mutex_unlock(&mutex);
	return true;
}

void AudioStream::clear_loop_range()
{
	pthread_mutex_lock(&mutex);
	if(range_on) {
		range_on = false;
		rejoin_range();
	}
	pthread_mutex_unlock(&mutex);
}

bool AudioStream::get_loop_range(double *in, double *out)
{
	pthread_mutex_lock(&mutex);
	bool on = range_on;
	*in = range_in;
	*out = range_out;
	pthread_mutex_unlock(&mutex);
	return on;
}

// What was decoded ahead followed the old range: it is decoded again from the frame being
// heard, and joined on there without a seam.
void AudioStream::rejoin_range()
{
	wrap_next = false;
	if(!alsrc || stopping) return;
	if(paused) {
		held_count = 0;
		if(seek_decoder(resume_at)) move_decoder(resume_at);
		return;
	}
	long offset = heard_offset();
	double at = time_at_offset(offset);
	if(!seek_decoder(at)) return;
	span_start = at;
	span_frames = 0;
	done = false;
	AudioStreamBuffer *ahead = new AudioStreamBuffer[AUDIO_NUM_BUFFERS];
	AudioBlockOrigin from[AUDIO_NUM_BUFFERS];
	int count = decode_ahead(ahead, from, AUDIO_NUM_BUFFERS);
	respool(ahead, from, count, offset, false);
	delete[] ahead;
}

bool AudioStream::is_paused()
{
	pthread_mutex_lock(&mutex);
	bool res = paused;
	pthread_mutex_unlock(&mutex);
	return res;
}

// A source that ran dry has played every buffer it holds at that moment; one that still
// plays will play whatever is queued behind its current buffer. So the queue length read the
// first time the source is seen stopped counts the buffers already heard. -1 while it plays.
int AudioStream::played_if_stopped()
{
	ALint state = 0, queued = 0;
	alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
	if(state == AL_PLAYING) return -1;
	alGetSourcei(alsrc, AL_BUFFERS_QUEUED, &queued);
	return queued;
}

// Takes count played buffers off the head of the queue and queues each one again with the
// next block; at the end of the stream it rewinds or finishes. Returns the buffers taken off.
// *stale counts the heard buffers still queued once the source is seen stopped (else -1).
int AudioStream::refill_played(int count, int *stale)
{
	int handled = 0;
	for(; handled < count; handled++) {
		ALuint buf_id = 0;
		alSourceUnqueueBuffers(alsrc, 1, &buf_id);
		ALenum err = alGetError();
		if(err != AL_NO_ERROR) {
			// the rest waits for the next cycle
			fprintf(stderr, "failed to unqueue used buffer (error: %x)\n", (unsigned int)err);
			break;
		}
		forget_head();
		unheard = false;
		if(*stale > 0) --*stale; // the head of a stopped source's queue is a heard buffer
		int bidx = find_buffer(buf_id, albuf);
		assert(bidx != -1);
		[[maybe_unused]] ALint looping = 0;
		alGetSourcei(alsrc, AL_LOOPING, &looping);
		assert(looping == 0);

		AudioBlockOrigin from;
		if(next_block(block, &from)) {
			// decoding may have taken long enough for the source to run dry
			if(*stale < 0) *stale = played_if_stopped();
			load_and_queue(bidx, block, from, true);
		}
	}
	return handled;
}

// Lets the queue play to its end. Once stop waits, that is for no longer than the queue
// lasts at normal pitch (and one mixing period more): a lowered pitch would stretch the
// wait, and a pitch of 0 would never end it. The lock is let go between the looks, so
// that a stream which ended by itself can still be told to stop, or sought elsewhere:
// false then, and the thread goes back to refilling.
bool AudioStream::play_out()
{
	long deadline = -1;
	for(;;) {
		if(!done) return false;
		ALint state = 0;
		alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
		// a paused source plays out the fade of its pause, then holds
		bool held = paused && state != AL_STOPPED && state != AL_PLAYING;
		if(state != AL_PLAYING && !held) return true;
		if(stopping && held) return true;
		if(stopping) {
			long now = (long)get_time_msec();
			if(deadline < 0) deadline = now + buffers_msec(albuf) + shutdown_slack_msec;
			if(now >= deadline) {
				alSourceStop(alsrc);
				return true;
			}
		}
		pthread_mutex_unlock(&mutex);
		if(held) {
			sleep_msec(poll_interval);
		} else {
			sched_yield();
		}
		pthread_mutex_lock(&mutex);
	}
}

void AudioStream::poll_loop()
{
	pthread_mutex_lock(&mutex);
	unsigned int src = 0;
	if(!create_source_and_buffers(&src, albuf)) {
		done = true;
		thread_running = false;
		pthread_mutex_unlock(&mutex);
		return;
	}
	alsrc = src;
	alSourcei(alsrc, AL_LOOPING, AL_FALSE);
	alSourcef(alsrc, AL_GAIN, volume);
	alSourcef(alsrc, AL_PITCH, pitch);
	[[maybe_unused]] ALenum setup_err = alGetError();
	assert(setup_err == 0);

	block = new AudioStreamBuffer;
	shadow = new AudioStreamBuffer[AUDIO_NUM_BUFFERS];
	held = new AudioStreamBuffer[AUDIO_NUM_BUFFERS];
	held_count = 0;
	queue_head = 0;
	queue_len = 0;
	unheard = true;
	// a paused stream is primed by its resume, from where it is then
	AudioBlockOrigin from;
	for(int i = 0; i < AUDIO_NUM_BUFFERS && !paused && decode(block, &from); i++)
		load_and_queue(i, block, from, false);
	if(!paused) alSourcePlay(alsrc);

	do {
		long prev_msec = -1000;
		while(!done) {
			// a paused source keeps what it holds; refills wait until it plays again
			ALint processed = 0;
			if(!paused) alGetSourcei(alsrc, AL_BUFFERS_PROCESSED, &processed);

			int stale = -1;
			if(refill_played(processed, &stale) > 0) {
				if(stale < 0) stale = played_if_stopped();
				if(stale >= 0) {
					// It ran dry while the thread was late. Started again, it would begin at
					// the head of its queue, where the buffers already heard still sit: those
					// are refilled behind the fresh ones first.
					int heard = stale;
					refill_played(heard, &stale);
					alSourcePlay(alsrc);
				}
			}

			pthread_mutex_unlock(&mutex);
			long msec = (long)get_time_msec();
			long dt = msec - prev_msec;
			if(dt < (long)poll_interval) {
				sleep_msec(poll_interval - dt);
			} else {
				sched_yield();
			}
			pthread_mutex_lock(&mutex);
			prev_msec = msec;
		}
	} while(!play_out());

	// the source goes first: buffers still attached to it cannot be deleted
	alDeleteSources(1, &alsrc);
	alDeleteBuffers(AUDIO_NUM_BUFFERS, albuf);
	alsrc = 0;
	queue_len = 0;
	delete block;
	block = 0;
	delete[] shadow;
	shadow = 0;
	delete[] held;
	held = 0;
	held_count = 0;
	thread_running = false;
	pthread_mutex_unlock(&mutex);
}
