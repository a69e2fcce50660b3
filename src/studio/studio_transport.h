// The studio's transport: playing or paused, and a position in show time. While playing,
// the position is the soundtrack's as heard, so picture and sound stay together across
// pauses and seeks. Knows the timeline's events for jumps and loops, not the timeline.
#ifndef STUDIO_TRANSPORT_H_
#define STUDIO_TRANSPORT_H_

#include <string>
#include <vector>

// The sound the transport follows and steers: the soundtrack, in seconds of show time.
class TransportSound {
  public:
	virtual ~TransportSound() = default;
	virtual double heard() = 0; // the position being heard now
	virtual void seek(double sec) = 0;
	virtual void pause() = 0;
	virtual void resume() = 0;
};

struct EventSpan {
	std::string name;
	double t0, t1; // seconds; equal for an event that steps
};

class Transport {
  public:
	static constexpr double frame_sec = 1.0 / 60.0; // one frame step

	// Starts paused at 0 with the sound paused there.
	Transport(TransportSound *sound, double duration, std::vector<EventSpan> events);
	// After the script changed: the position stays, clamped to the new length; a loop
	// whose stretch no longer fits is dropped.
	void set_timeline(double duration, std::vector<EventSpan> events);

	// Once a frame: follows the sound while playing, wraps a loop, pauses at the end.
	void update();

	double position() const { return pos; }
	double duration() const { return length; }
	bool playing() const { return is_playing; }
	bool looping() const { return loop_on; }
	double loop_start() const { return loop_t0; }
	double loop_end() const { return loop_t1; }
	const std::vector<EventSpan> &events() const { return spans; }

	void play(); // at the end, from the start
	void pause();
	void toggle();
	void seek(double sec); // clamped to the timeline
	void seek_by(double sec);
	void step(int frames); // while paused only
	void previous_event(); // the latest event start before the position
	void next_event();     // the first event start after it
	// Loops the event under the position; between events (or on one that steps), the stretch
	// from the last event start to the next. Again: loop off.
	void toggle_loop();

  private:
	TransportSound *sound;
	double length;
	std::vector<EventSpan> spans;
	double pos = 0;
	bool is_playing = false;
	bool loop_on = false;
	double loop_t0 = 0, loop_t1 = 0;

	void hold(double sec); // paused at sec, the sound paused already
	// Moves relative to the position take it from the sound, not from the last frame: a
	// slow frame must not make a jump land short of what was heard.
	void catch_up();
};

#endif
