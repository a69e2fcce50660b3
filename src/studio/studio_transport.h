// The studio's transport: playing or paused, and a position in show time. While playing,
// the position is the soundtrack's as heard, so picture and sound stay together across
// pauses, seeks, loops and speeds. Knows the timeline's events for jumps and loops, not the
// timeline.
#ifndef STUDIO_TRANSPORT_H_
#define STUDIO_TRANSPORT_H_

#include <array>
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
	// The sound itself wraps from `out` to `in`, on the sample.
	virtual void loop_range(double /*in*/, double /*out*/) {}
	virtual void no_loop() {}
	virtual void speed(double /*factor*/) {} // 1 is normal speed
};

struct EventSpan {
	std::string name;
	double t0, t1; // seconds; equal for an event that steps
};

// What the UI shows of the transport besides its position: plain values, read each frame.
struct TransportState {
	double speed;        // 1, 1/2 or 1/4
	bool empty_timeline; // the script holds no events
	std::string message; // what the last key did, when it needs saying ("no bookmark 3")
	int message_serial;  // counts messages, so a reader sees a new one
};

std::string speed_text(double speed); // "1", "1/2", "1/4"

class Transport {
  public:
	static constexpr double frame_sec = 1.0 / 60.0; // one frame step
	static constexpr int bookmarks = 9;

	// Starts paused at 0 with the sound paused there.
	Transport(TransportSound *sound, double duration, std::vector<EventSpan> events);
	// The script changed (saved, or edited): the position and the loop stay, shown within
	// the new length only; a loop made from an event follows that event, found by its name
	// and its place among events of that name. An empty script keeps the last length.
	void timeline_changed(double duration, std::vector<EventSpan> events);

	// Once a frame: follows the sound while playing, pauses where playing crosses the end.
	void update();

	double position() const { return pos; }
	double shown_position() const; // within the timeline, for drawing
	double duration() const { return length; }
	bool playing() const { return is_playing; }
	bool looping() const { return loop_on; }
	double loop_start() const { return loop_t0; }
	double loop_end() const { return loop_t1; }
	const std::vector<EventSpan> &events() const { return spans; }
	const TransportState &state() const { return ui; }

	void play(); // at the end, from the start
	void pause();
	void toggle();
	void seek(double sec); // clamped to the timeline
	void seek_by(double sec);
	void step(int frames); // while paused only
	void previous_event(); // the latest event start before the position
	void next_event();     // the first event start after it

	// Loops: `i` and `o` set the range's ends at the position, and loop it once both are
	// set; l loops the event under the position (between events, or on one that steps, the
	// stretch from the last event start to the next), or the range set when the position is
	// in it; again, loop off. A loop of no length is refused with a message.
	void set_loop_in();
	void set_loop_out();
	void toggle_loop();

	void slower(); // half the speed, down to 1/4
	void faster(); // twice, up to 1

	void set_bookmark(int k); // 1 to 9, at the position
	void go_to_bookmark(int k);

  private:
	TransportSound *sound;
	double length;
	std::vector<EventSpan> spans;
	double pos = 0;
	bool is_playing = false;
	bool loop_on = false;
	double loop_t0 = 0, loop_t1 = 0;
	std::string loop_event; // the event the loop was made from, "" for none
	int loop_event_nth = 0; // which of the events of that name
	double mark_in = -1, mark_out = -1;
	std::array<double, bookmarks> marks;
	TransportState ui = {1, false, "", 0};

	void hold(double sec); // paused at sec, the sound paused already
	// Moves relative to the position take it from the sound, not from the last frame: a
	// slow frame must not make a jump land short of what was heard.
	void catch_up() { update(); }
	void say(const std::string &text);
	bool loop(double t0, double t1); // on, told to the sound; false for no length
	void loop_off();
};

#endif
