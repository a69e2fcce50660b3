// The transport's moves against a sound that stands still until told, and the timeline
// kept at the transport's position: positions and ramp values worked out by hand from
// the show's own event layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsys/script_source.h"
#include "studio_edit_show.h"
#include "studio_grab.h"
#include "studio_handoff.h"
#include "studio_script_doc.h"
#include "studio_timeline.h"
#include "studio_transport.h"

namespace {

// A sound whose heard position the test sets; it records what the transport asks of it.
struct StillSound : TransportSound {
	double at = 0;
	bool paused = false;
	std::vector<double> seeks;
	bool looping = false;
	double in = 0, out = 0, factor = 1;

	double heard() override { return at; }
	void seek(double sec) override
	{
		at = sec;
		seeks.push_back(sec);
	}
	void pause() override { paused = true; }
	void resume() override { paused = false; }
	void loop_range(double t0, double t1) override
	{
		looping = true;
		in = t0;
		out = t1;
	}
	void no_loop() override { looping = false; }
	void speed(double f) override { factor = f; }
};

// The show's layout: steps at 0, 30, 40, 65, 85, 95; ramps 10-30, 50-65, 75-85, 100-108.
const char *const show_script = "0 intro\n10000 30000 ramp0\n30000 theme\n40000 break\n"
                                "50000 65000 ramp1\n65000 theme2\n75000 85000 ramp2\n"
                                "85000 climax\n95000 outro\n100000 108000 fade\n";

// The timeline the editor hands the show: its document's events, as they were read.
dsys_demo *edited_timeline(const char *script)
{
	ScriptDoc doc;
	std::string error;
	EXPECT_TRUE(doc.parse(script, &error)) << error;
	return timeline_of(doc);
}

struct Show {
	explicit Show(bool edited = false)
	    : demo(edited ? edited_timeline(show_script) : load_script(show_script))
	{
	}
	dsys_demo *demo;
	StillSound sound;
	Transport tr{&sound, dsys_duration(demo), timeline_events(demo)};
	~Show() { dsys_close(demo); }
};

TEST(Transport, MovesWhilePaused)
{
	enum Move { SEEK, SEEK_BY, STEP, PREVIOUS, NEXT };
	const struct {
		double from;
		Move move;
		double amount;
		double to;
	} cases[] = {
	    {0, SEEK_BY, 10, 10},       {10, SEEK_BY, -1, 9},
	    {5, SEEK_BY, -20, 0},       {100, SEEK_BY, 10, 108},
	    {3, SEEK, 200, 108},        {3, SEEK, -4, 0},
	    {10, STEP, 3, 10.05},       {10, STEP, -1, 10 - 1.0 / 60},
	    {0, STEP, -1, 0},           {0, NEXT, 0, 10},
	    {10, NEXT, 0, 30},          {29.9995, NEXT, 0, 40},
	    {100, NEXT, 0, 100},        {40, PREVIOUS, 0, 30},
	    {30.0005, PREVIOUS, 0, 10}, {30.5, PREVIOUS, 0, 30},
	    {0, PREVIOUS, 0, 0},        {108, PREVIOUS, 0, 100},
	};
	for(const auto &c : cases) {
		Show s;
		s.tr.seek(c.from);
		switch(c.move) {
		case SEEK:
			s.tr.seek(c.amount);
			break;
		case SEEK_BY:
			s.tr.seek_by(c.amount);
			break;
		case STEP:
			s.tr.step((int)c.amount);
			break;
		case PREVIOUS:
			s.tr.previous_event();
			break;
		case NEXT:
			s.tr.next_event();
			break;
		}
		EXPECT_NEAR(s.tr.position(), c.to, 1e-9) << "from " << c.from << ", move " << c.move;
		EXPECT_NEAR(s.sound.at, c.to, 1e-9) << "the sound goes along, from " << c.from;
		EXPECT_FALSE(s.tr.playing());
	}
}

TEST(Transport, LoopsTheEventUnderTheCursorOrTheStretchBetweenStarts)
{
	const struct {
		double at, t0, t1;
	} cases[] = {
	    {20, 10, 30},    // inside ramp0
	    {10, 10, 30},    // on its start
	    {35, 30, 40},    // after the step "theme": up to "break"
	    {96, 95, 100},   // "outro" to the start of "fade"
	    {104, 100, 108}, // inside "fade", to the end
	    {5, 0, 10},      // "intro" to ramp0
	};
	for(bool edited : {false, true}) { // the file's timeline, then the editor's
		for(const auto &c : cases) {
			SCOPED_TRACE(edited ? "from the editor" : "from the file");
			Show s(edited);
			s.tr.seek(c.at);
			s.tr.toggle_loop();
			ASSERT_TRUE(s.tr.looping()) << c.at;
			EXPECT_DOUBLE_EQ(s.tr.loop_start(), c.t0) << c.at;
			EXPECT_DOUBLE_EQ(s.tr.loop_end(), c.t1) << c.at;
			EXPECT_TRUE(s.sound.looping) << "the sound is told the range: it wraps by itself";
			EXPECT_EQ(s.sound.in, c.t0);
			EXPECT_EQ(s.sound.out, c.t1);
			s.tr.toggle_loop();
			EXPECT_FALSE(s.tr.looping());
			EXPECT_FALSE(s.sound.looping);
		}
	}
}

// i and o in either order, l off and on again; no length is refused, the loop kept.
TEST(Transport, SetsARangeAtTheCursorAndRefusesOneOfNoLength)
{
	Show s;
	s.tr.seek(20.5);
	s.tr.set_loop_out();
	EXPECT_FALSE(s.tr.looping()) << "one end alone is no range";
	s.tr.seek(12.25);
	s.tr.set_loop_in();
	ASSERT_TRUE(s.tr.looping());
	EXPECT_EQ(s.sound.in, 12.25);
	EXPECT_EQ(s.sound.out, 20.5);
	s.tr.toggle_loop();
	EXPECT_FALSE(s.sound.looping);
	s.tr.seek(15); // inside the range set: l brings it back, not ramp0's 10-30
	s.tr.toggle_loop();
	EXPECT_EQ(s.sound.in, 12.25);
	EXPECT_EQ(s.sound.out, 20.5);

	int before = s.tr.state().message_serial;
	s.tr.seek(12.25);
	s.tr.set_loop_out(); // in = out
	EXPECT_GT(s.tr.state().message_serial, before);
	EXPECT_EQ(s.tr.state().message, "a loop from 12.250 s to 12.250 s has no length: refused");
	EXPECT_TRUE(s.tr.looping());
	EXPECT_EQ(s.sound.in, 12.25);
	EXPECT_EQ(s.sound.out, 20.5);
}

// The capture command for a loop, a paused moment (on or off the frame grid) and the whole
// show, each runnable as printed.
TEST(Transport, CaptureCommandNamesTheLoopOrTheMomentWithAnOutput)
{
	Show s;
	const std::string prog = "build/src/capture/gourdfall-capture";
	s.tr.seek(23.456);
	EXPECT_EQ(capture_command(s.tr, prog),
	          prog + " --from 23.456 --to 23.457 -o frame_0023456.mp4");
	s.tr.seek(25);
	s.tr.toggle_loop();
	EXPECT_EQ(capture_command(s.tr, prog), prog + " --from 10 --to 30 -o loop_0010000-0030000.mp4");
	s.tr.toggle_loop();
	s.tr.play();
	s.sound.at = 25;
	EXPECT_EQ(capture_command(s.tr, prog), prog + " -o gourdfall.mp4");
	const struct {
		unsigned int msec;
		const char *text;
	} grid[] = {{20050, "frame 1203"},
	            {20033, "frame 1202"}, // 1202 / 60 s = 20.0333...
	            {23456, "between frames 1407 and 1408"},
	            {0, "frame 0"},
	            {17, "frame 1"},
	            {16, "between frames 0 and 1"}};
	for(const auto &g : grid)
		EXPECT_EQ(frame_text(g.msec), g.text) << g.msec;
}

TEST(Transport, BookmarksAndSpeeds)
{
	Show s;
	s.tr.seek(42.5);
	s.tr.set_bookmark(3);
	s.tr.seek(7);
	s.tr.go_to_bookmark(3);
	EXPECT_EQ(s.tr.position(), 42.5);
	EXPECT_EQ(s.sound.at, 42.5);
	s.tr.go_to_bookmark(4);
	EXPECT_EQ(s.tr.state().message, "no bookmark 4: Ctrl+4 sets it at the cursor");
	EXPECT_EQ(s.tr.position(), 42.5);

	const struct {
		bool faster;
		double speed;
	} presses[] = {{false, 0.5}, {false, 0.25}, {false, 0.25}, {true, 0.5}, {true, 1}, {true, 1}};
	for(const auto &p : presses) {
		p.faster ? s.tr.faster() : s.tr.slower();
		EXPECT_EQ(s.tr.state().speed, p.speed);
		EXPECT_EQ(s.sound.factor, p.speed) << "the music follows";
	}
}

TEST(Transport, FollowsTheSoundWhilePlaying)
{
	Show s;
	s.tr.seek(20);
	s.tr.play();
	EXPECT_FALSE(s.sound.paused);
	s.sound.at = 21.25;
	s.tr.update();
	EXPECT_DOUBLE_EQ(s.tr.position(), 21.25);
	s.tr.step(1); // frame steps only while paused
	EXPECT_DOUBLE_EQ(s.tr.position(), 21.25);
	// a jump counts from what is heard, though no frame has looked since
	s.sound.at = 21.75;
	s.tr.seek_by(1);
	EXPECT_DOUBLE_EQ(s.tr.position(), 22.75);
	s.sound.at = 29.5;
	s.tr.next_event();
	EXPECT_DOUBLE_EQ(s.tr.position(), 30);
	s.tr.seek(21.25);

	// pausing holds what was heard last, and resuming starts the sound there
	s.sound.at = 21.5;
	s.tr.pause();
	EXPECT_TRUE(s.sound.paused);
	EXPECT_DOUBLE_EQ(s.tr.position(), 21.5);
	EXPECT_DOUBLE_EQ(s.sound.seeks.back(), 21.5);
	s.sound.at = 99; // a paused transport does not look
	s.tr.update();
	EXPECT_DOUBLE_EQ(s.tr.position(), 21.5);
}

TEST(Transport, FollowsALoopsWrapAndPausesAtTheEnd)
{
	Show s;
	s.tr.seek(25);
	s.tr.toggle_loop(); // ramp0, 10 to 30
	s.tr.play();
	size_t seeks = s.sound.seeks.size();
	s.sound.at = 10.01; // the sound wrapped by itself
	s.tr.update();
	EXPECT_DOUBLE_EQ(s.tr.position(), 10.01) << "the picture follows the sound";
	EXPECT_EQ(s.sound.seeks.size(), seeks) << "and leaves it alone";
	EXPECT_TRUE(s.tr.playing());

	const double heard_at_end[] = {108.02, 0.05}; // past the end; wrapped to the start
	for(double heard : heard_at_end) {
		Show e;
		e.tr.seek(107.9);
		e.tr.play();
		e.sound.at = heard;
		e.tr.update();
		EXPECT_DOUBLE_EQ(e.tr.position(), 108) << heard;
		EXPECT_FALSE(e.tr.playing()) << heard;
		EXPECT_TRUE(e.sound.paused) << heard;
		e.tr.play(); // from the start again
		EXPECT_DOUBLE_EQ(e.tr.position(), 0) << heard;
		EXPECT_TRUE(e.tr.playing()) << heard;
	}
}

// A save in two halves, an empty save, then the whole with ramp1 moved: the position and
// the loop stay through them, and the loop made from ramp1 moves with it.
TEST(Transport, ANewScriptNeverMovesThePlayheadAndTheLoopFollowsItsEvent)
{
	Show s;
	s.tr.seek(55);
	s.tr.toggle_loop(); // ramp1, 50 to 65
	s.tr.play();
	s.sound.at = 58;
	s.tr.update();
	const char *half = "0 intro\n10000 30000 ramp0\n30000 theme\n";
	const char *moved = "0 intro\n10000 30000 ramp0\n30000 theme\n40000 break\n"
	                    "52000 70000 ramp1\n108000 end\n";
	const struct {
		const char *script;
		double length, shown, t0, t1;
		bool empty;
	} saves[] = {
	    {half, 30, 30, 50, 65, false},
	    {"", 30, 30, 50, 65, true},
	    {moved, 108, 58, 52, 70, false},
	};
	for(const auto &save : saves) {
		dsys_demo *script = load_script(save.script);
		s.tr.timeline_changed(dsys_duration(script), timeline_events(script));
		dsys_close(script);
		s.tr.update();
		EXPECT_EQ(s.tr.position(), 58) << save.script;
		EXPECT_TRUE(s.tr.playing()) << save.script;
		EXPECT_EQ(s.tr.duration(), save.length) << save.script;
		EXPECT_EQ(s.tr.shown_position(), save.shown) << save.script;
		EXPECT_EQ(s.tr.state().empty_timeline, save.empty) << save.script;
		ASSERT_TRUE(s.tr.looping()) << save.script;
		EXPECT_EQ(s.sound.in, save.t0) << save.script;
		EXPECT_EQ(s.sound.out, save.t1) << save.script;
	}
}

// The timeline's ramp at show times reached in every way the transport moves: playing on,
// seeking back, stepping while paused.
TEST(TimelineFollower, RampsAreThoseOfTheTimeAfterEveryMove)
{
	dsys_demo *demo = load_script("1000 3000 r\n5000 end\n");
	float value = -1;
	dsys_event_link(dsys_event(demo, "r"), &value);
	TimelineFollower timeline;

	const struct {
		float sec;
		bool playing;
		float ramp;
	} steps[] = {
	    {0.5f, true, -1}, // before the ramp nothing is evaluated
	    {2.0f, true, 0.5f},    {3.5f, true, 1.0f},  {1.5f, true, 0.25f},  // back over its end
	    {1.5f, false, 0.25f},  {4.0f, false, 1.0f}, {0.25f, false, 0.0f}, // paused moves
	    {1.75f, true, 0.375f}, {4.75f, true, 1.0f},
	};
	for(const auto &s : steps) {
		timeline.follow(demo, s.sec, s.playing);
		EXPECT_FLOAT_EQ(value, s.ramp) << s.sec;
		EXPECT_EQ(dsys_time(demo), s.sec) << "timeline time is show time, exactly";
		EXPECT_EQ(dsys_is_running(demo), s.playing) << s.sec;
	}
	dsys_close(demo);
}

} // namespace
