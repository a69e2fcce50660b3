// Streaming playback through one OpenAL source fed by a background thread.
// Subclasses decode blocks of 16-bit PCM on demand; the thread keeps eight buffers queued.
// Words: a sample is one channel's value; a frame is one sample of every channel, and
// counts (num_samples, sample_rate, positions) are in frames, as in OpenAL and Vorbis;
// times in the interface are seconds into the file.
#ifndef AUDIO_STREAM_H_
#define AUDIO_STREAM_H_

#include <pthread.h>
#include "audio_api.h"

AUDIO_API_BEGIN

enum AUDIO_PLAYMODE { AUDIO_PLAYMODE_ONCE, AUDIO_PLAYMODE_LOOP };

#define AUDIO_BUFFER_BYTES 5644 // 1411 stereo frames, about 32 ms at 44100 Hz
#define AUDIO_NUM_BUFFERS 8     // blocks in flight, about 256 ms

// One decoded block, handed from the decoder to the player.
struct AudioStreamBuffer {
	char samples[AUDIO_BUFFER_BYTES]; // interleaved signed 16-bit little-endian PCM
	int num_samples;                  // frames, one sample per channel each
	int channels;                     // 1 or 2
	int sample_rate;                  // frames per second
};

// Where a queued block came from, so the heard sample can be placed in the file.
struct AudioBlockOrigin {
	double start; // seconds into the file of its first frame
	int frames;
	int rate;
	bool fading = false; // the fade-out before a cut: it counts as where the sound goes next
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

	// The rest is guarded by mutex too. The buffers and the block belong to the thread's
	// source; a seek refills them from the caller's thread.
	bool paused;
	unsigned int albuf[AUDIO_NUM_BUFFERS];
	AudioStreamBuffer *block;
	AudioBlockOrigin origin[AUDIO_NUM_BUFFERS]; // by buffer index
	int queue_order[AUDIO_NUM_BUFFERS]; // buffer indices, oldest first, as OpenAL queues them
	int queue_head, queue_len;
	double span_start; // seconds: where the decoder was last put (0 by a rewind)
	long span_frames;  // frames decoded since then
	int span_rate;     // rate of the last block decoded, 0 before the first

	// The loop range, the fades and the sound held over a pause; guarded by mutex too.
	bool range_on;
	double range_in, range_out; // seconds; in after out: the range runs across the file's end
	bool wrap_next;             // the last block decoded ended at range_out
	bool fade_in_next;          // the next block decoded starts a fade-in
	long fade_in_left;          // frames of the next blocks still to fade in
	AudioStreamBuffer *shadow;  // what each buffer holds, by buffer index, for the fades
	AudioStreamBuffer *held;    // what the source had yet to play when it paused
	AudioBlockOrigin held_from[AUDIO_NUM_BUFFERS];
	int held_count;
	double resume_at; // seconds: where a paused stream goes on
	bool unheard;     // nothing queued has been played since the queue was made

	void poll_loop();
	int refill_played(int count, int *stale);
	int played_if_stopped();
	bool play_out();
	bool decode(AudioStreamBuffer *buf, AudioBlockOrigin *from);
	bool next_block(AudioStreamBuffer *buf, AudioBlockOrigin *from);
	void load_and_queue(int bidx, const AudioStreamBuffer *buf, const AudioBlockOrigin &from,
	                    bool in_cycle);
	int decode_ahead(AudioStreamBuffer *ahead, AudioBlockOrigin *from, int most);
	long heard_offset();
	double time_at_offset(long offset) const;
	double position_now();
	void respool(AudioStreamBuffer *fresh, AudioBlockOrigin *from, int count, long join_at,
	             bool keep_rest);
	int copy_queued(long offset, long most, AudioStreamBuffer *out, AudioBlockOrigin *from,
	                int blocks) const;
	void fade_in(AudioStreamBuffer *buf);
	void move_decoder(double seconds);
	void wrap_to_range();
	void rejoin_range();
	void wrap_around();
	bool queue(int bidx, const AudioBlockOrigin &from);
	void forget_head();
	double decoded_position() const;
	static void *thread_func(void *arg);

	void forget_position(); // for a decoder that starts again at 0; takes mutex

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
	                     // it lasts at normal pitch; while paused, at once

	virtual void rewind() = 0; // playback thread, mutex held

	bool is_playing(); // the playback thread has not finished yet

	// Transport, from any thread at any time (playing, paused or stopped).
	// seek: the queued audio is dropped and playback goes on from `seconds`, or a later play
	// starts there; false, with a message, where the stream cannot go.
	bool seek(double seconds);
	// Seconds into the file of the frame being heard now; back near 0 after a loop's wrap.
	// Stopped, where the next play starts.
	double position();
	// The source holds still with its buffers; a play while paused starts paused.
	void pause();
	void resume();
	bool is_paused();

	// A loop range: once the sound reaches `out` it goes on from `in`, on the sample, inside
	// the stream, whatever the caller is doing; with `in` after `out` the range runs across
	// the file's end (for a looping stream). Played from outside, the sound plays into it.
	// Set or cleared while playing, it takes effect at once. False, with a message, for a
	// range of no length. Needs a decoder that can seek.
	bool set_loop_range(double in, double out);
	void clear_loop_range();
	bool get_loop_range(double *in, double *out);

	// Pause, resume, seeks and the range's wrap fade the sound out and in over this long,
	// so that none of them clicks.
	static constexpr double fade_sec = 0.003;

  protected:
	// Decoder hooks, after the other virtual calls so that their slots stay where they were.
	// Both are called with mutex held.
	// Moves the decoder to the frame at `seconds`; false, with a message, where it cannot go.
	// The base stream cannot seek.
	virtual bool seek_decoder(double seconds);
	// True once the decoder can go no further for a fault of the file: the end it reported
	// is not the stream's end, so a looping stream ends there instead of rewinding.
	virtual bool decoder_failed();
};

AUDIO_API_END

#endif
