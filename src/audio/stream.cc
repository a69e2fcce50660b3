// The playback thread of AudioStream: primes eight OpenAL buffers, then refills each one
// as soon as it has played. Uses OpenAL, POSIX threads and the timer module for pacing.
#include "stream.h"

#include <assert.h>
#include <sched.h>
#include <stdio.h>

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

// The next block, with the place in the file it starts at.
bool AudioStream::decode(AudioStreamBuffer *buf, AudioBlockOrigin *from)
{
	if(!more_samples(buf)) return false;
	from->start = decoded_position();
	from->frames = buf->num_samples;
	from->rate = buf->sample_rate;
	if(buf->sample_rate != span_rate) {
		span_start = from->start;
		span_frames = 0;
		span_rate = buf->sample_rate;
	}
	span_frames += buf->num_samples;
	return true;
}

void AudioStream::forget_position()
{
	pthread_mutex_lock(&mutex);
	span_start = 0;
	span_frames = 0;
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
	if(!more && loop && !decoder_failed()) {
		wrap_around();
		more = decode(buf, from);
	} else if(!more) {
		// what is still queued plays out; played buffers are not refilled
		done = true;
	}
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
	queue(bidx, from);
}

bool AudioStream::seek(double seconds)
{
	pthread_mutex_lock(&mutex);
	bool ok = seek_decoder(seconds);
	if(ok) {
		span_start = seconds;
		span_frames = 0;
	}
	if(ok && alsrc && !stopping) refill_from_seek();
	pthread_mutex_unlock(&mutex);
	return ok;
}

// Swaps the whole queue for blocks from the decoder's new place. They are decoded first:
// the mixer goes on while the source is held, and a mixing period of silence would be heard.
void AudioStream::refill_from_seek()
{
	AudioStreamBuffer *ahead = new AudioStreamBuffer[AUDIO_NUM_BUFFERS];
	AudioBlockOrigin from[AUDIO_NUM_BUFFERS];
	done = false; // a stream playing out its end goes on from the new place
	int count = 0;
	while(count < AUDIO_NUM_BUFFERS && next_block(&ahead[count], &from[count]))
		count++;

	// a rewound source is in its initial state, where its whole queue may be taken off
	alSourceRewind(alsrc);
	alSourcei(alsrc, AL_BUFFER, 0);
	ALenum err = alGetError();
	if(err != AL_NO_ERROR) {
		fprintf(stderr, "failed to drop the queued audio buffers (error: %x)\n", (unsigned int)err);
	}
	queue_head = 0;
	queue_len = 0;
	for(int i = 0; i < count; i++)
		load_and_queue(i, &ahead[i], from[i], false);
	if(!paused) alSourcePlay(alsrc);
	delete[] ahead;
}

double AudioStream::position()
{
	pthread_mutex_lock(&mutex);
	double pos = decoded_position();
	if(alsrc && queue_len > 0) {
		ALint state = 0, offset = 0;
		alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
		alGetSourcei(alsrc, AL_SAMPLE_OFFSET, &offset);
		// the offset counts from the head of the queue, played buffers not yet taken off too;
		// a stopped source reports 0, having played all it holds
		long left = offset;
		for(int k = 0; k < queue_len; k++) {
			const AudioBlockOrigin &from =
			    origin[queue_order[(queue_head + k) % AUDIO_NUM_BUFFERS]];
			long at = state == AL_STOPPED || left > from.frames ? from.frames : left;
			pos = from.rate > 0 ? from.start + (double)at / from.rate : from.start;
			if(at < from.frames) break;
			left -= from.frames;
		}
	}
	pthread_mutex_unlock(&mutex);
	return pos;
}

void AudioStream::pause()
{
	pthread_mutex_lock(&mutex);
	paused = true;
	if(alsrc) {
		ALint state = 0;
		alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
		if(state == AL_PLAYING) alSourcePause(alsrc);
	}
	pthread_mutex_unlock(&mutex);
}

void AudioStream::resume()
{
	pthread_mutex_lock(&mutex);
	paused = false;
	if(alsrc) {
		// a stopped source is left to the thread: it may hold buffers already heard
		ALint state = 0;
		alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
		if(state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(alsrc);
	}
	pthread_mutex_unlock(&mutex);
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
		bool held = paused && state != AL_STOPPED;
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
	queue_head = 0;
	queue_len = 0;
	AudioBlockOrigin from;
	for(int i = 0; i < AUDIO_NUM_BUFFERS && decode(block, &from); i++)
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
	thread_running = false;
	pthread_mutex_unlock(&mutex);
}
