// Streaming playback through one OpenAL source fed by a background thread.
// Subclasses decode blocks of 16-bit PCM on demand; the thread keeps eight buffers queued.
// Words: a sample is one channel's value; a frame is one sample of every channel, and
// counts (num_samples, sample_rate, positions) are in frames, as in OpenAL and Vorbis.
#ifndef AUDIO_STREAM_H_
#define AUDIO_STREAM_H_

#include <pthread.h>

enum AUDIO_PLAYMODE { AUDIO_PLAYMODE_ONCE, AUDIO_PLAYMODE_LOOP };

#define AUDIO_BUFFER_BYTES 5644 // 1411 stereo frames, about 32 ms at 44100 Hz

// One decoded block, handed from the decoder to the player.
struct AudioStreamBuffer {
	char samples[AUDIO_BUFFER_BYTES]; // interleaved signed 16-bit little-endian PCM
	int num_samples;                  // frames, one sample per channel each
	int channels;                     // 1 or 2
	int sample_rate;                  // frames per second
};

class AudioStream {
  protected:
	pthread_t play_thread;
	pthread_mutex_t mutex; // guards alsrc, done, the thread flags and every call on the source

	float volume, pitch;
	bool done;
	bool loop;
	unsigned int poll_interval; // milliseconds per cycle of the playback thread
	unsigned int alsrc;         // non-zero only while the playback thread holds a source

	bool thread_started; // play created a thread that nobody has joined yet
	bool thread_running; // that thread has not finished its shutdown
	bool stopping;       // stop waits for that thread, which cuts the rest of the queue short

	void poll_loop();
	int refill_played(const unsigned int *albuf, AudioStreamBuffer *block, int count, int *stale);
	int played_if_stopped();
	static void *thread_func(void *arg);

  public:
	// Decoding, called only from the playback thread with mutex held.
	virtual bool more_samples(AudioStreamBuffer *buf) = 0; // false at the end, num_samples 0

	AudioStream();
	virtual ~AudioStream(); // stops playback first

	virtual bool open(const char *fname);
	virtual void close();

	// Both clamped to [0, 1]; stored values apply to the source the thread creates.
	virtual void set_volume(float vol);
	virtual float get_volume() const;
	virtual void set_pitch(float pitch);
	virtual float get_pitch() const;

	virtual void play(AUDIO_PLAYMODE mode);
	virtual void stop(); // returns once the queued audio has played out, at most as long as
	                     // it lasts at normal pitch

	virtual void rewind() = 0; // playback thread, mutex held

	bool is_playing(); // the playback thread has not finished yet
};

#endif
