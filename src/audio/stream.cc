// The playback thread of AudioStream: primes eight OpenAL buffers, then refills each one
// as soon as it has played. Uses OpenAL, POSIX threads and the timer module for pacing.
#include "stream.h"

#include <assert.h>
#include <sched.h>
#include <stdio.h>

#include "al.h"
#include "timer.h"

#define NUM_BUFFERS 8

// the mixer reports a source stopped only once it has mixed its last samples
static const long shutdown_slack_msec = 50;

static int find_buffer(unsigned int id, const unsigned int *bufs)
{
	for(int i = 0; i < NUM_BUFFERS; i++) {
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

static void queue_buffer(unsigned int src, unsigned int buf_id)
{
	alSourceQueueBuffers(src, 1, &buf_id);
	if(alGetError() != AL_NO_ERROR) {
		fprintf(stderr, "failed to start streaming audio buffers\n");
	}
}

static void refill_buffer(unsigned int src, unsigned int buf_id, const AudioStreamBuffer *block)
{
	ALenum err = upload_block(buf_id, block);
	if(err != AL_NO_ERROR) {
		fprintf(stderr, "failed to load sample data into OpenAL buffer (error: %x)\n",
		        (unsigned int)err);
	}
	queue_buffer(src, buf_id);
}

// How long the buffers' contents last at normal pitch: no queue of them outlasts that
// at pitch 1, whatever is still queued when playback is told to stop.
static long buffers_msec(const unsigned int *bufs)
{
	long msec = 0;
	for(int i = 0; i < NUM_BUFFERS; i++) {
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
	alGenBuffers(NUM_BUFFERS, bufs);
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
int AudioStream::refill_played(const unsigned int *albuf, AudioStreamBuffer *block, int count,
                               int *stale)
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
		if(*stale > 0) --*stale; // the head of a stopped source's queue is a heard buffer
		[[maybe_unused]] int bidx = find_buffer(buf_id, albuf);
		assert(bidx != -1);
		[[maybe_unused]] ALint looping = 0;
		alGetSourcei(alsrc, AL_LOOPING, &looping);
		assert(looping == 0);

		bool more = more_samples(block);
		if(!more && loop) {
			printf("audio stream looping...\n");
			rewind();
			more = more_samples(block);
		} else if(!more) {
			// what is still queued plays out; played buffers are not refilled
			done = true;
		}
		if(more) {
			// decoding may have taken long enough for the source to run dry
			if(*stale < 0) *stale = played_if_stopped();
			refill_buffer(alsrc, buf_id, block);
		}
	}
	return handled;
}

void AudioStream::poll_loop()
{
	unsigned int albuf[NUM_BUFFERS];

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

	AudioStreamBuffer *block = new AudioStreamBuffer;

	for(int i = 0; i < NUM_BUFFERS; i++) {
		if(!more_samples(block)) break;
		if(upload_block(albuf[i], block) != AL_NO_ERROR) {
			fprintf(stderr, "failed to load sample data into OpenAL buffer\n");
		}
		queue_buffer(alsrc, albuf[i]);
	}
	alSourcePlay(alsrc);

	long prev_msec = -1000;
	while(!done) {
		ALint processed = 0;
		alGetSourcei(alsrc, AL_BUFFERS_PROCESSED, &processed);

		int stale = -1;
		if(refill_played(albuf, block, processed, &stale) > 0) {
			if(stale < 0) stale = played_if_stopped();
			if(stale >= 0) {
				// It ran dry while the thread was late. Started again, it would begin at
				// the head of its queue, where the buffers already heard still sit: those
				// are refilled behind the fresh ones first.
				int heard = stale;
				refill_played(albuf, block, heard, &stale);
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

	// Let the queue play to its end. Once stop waits, that is for no longer than the queue
	// lasts at normal pitch (and one mixing period more): a lowered pitch would stretch the
	// wait, and a pitch of 0 would never end it. The lock is let go between the looks, so
	// that a stream which ended by itself can still be told to stop.
	long deadline = -1;
	for(;;) {
		ALint state = 0;
		alGetSourcei(alsrc, AL_SOURCE_STATE, &state);
		if(state != AL_PLAYING) break;
		if(stopping) {
			long now = (long)get_time_msec();
			if(deadline < 0) deadline = now + buffers_msec(albuf) + shutdown_slack_msec;
			if(now >= deadline) {
				alSourceStop(alsrc);
				break;
			}
		}
		pthread_mutex_unlock(&mutex);
		sched_yield();
		pthread_mutex_lock(&mutex);
	}

	// the source goes first: buffers still attached to it cannot be deleted
	alDeleteSources(1, &alsrc);
	alDeleteBuffers(NUM_BUFFERS, albuf);
	alsrc = 0;
	thread_running = false;
	pthread_mutex_unlock(&mutex);
	delete block;
}
