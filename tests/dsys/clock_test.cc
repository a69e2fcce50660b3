// The timeline clock: start, stop, seek and finish, event values and their callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dsys.h"
#include "script_source.h"

namespace {

// Owns a loaded timeline and counts the callbacks of every event.
class Timeline {
  public:
	struct dsys_demo *demo;
	std::vector<std::string> calls; // event names, in callback order

	// Each event gets `this` as its callback argument, so the object must stay at the same address
	// while the demo is open.
	explicit Timeline(const std::string &script) : demo(load_script(script))
	{
		EXPECT_NE(demo, nullptr);
		for(struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
			dsys_event_callback(ev, record, this);
		}
	}
	~Timeline() { dsys_close(demo); }

	struct dsys_event *event(const char *name) { return dsys_event(demo, name); }
	int calls_of(const char *name) const
	{
		return (int)std::count(calls.begin(), calls.end(), name);
	}

  private:
	static void record(struct dsys_event *ev, void *cls)
	{
		((Timeline *)cls)->calls.push_back(ev->name);
	}
};

TEST(DsysClock, EmptyTimelineStopsOnFirstUpdate)
{
	Timeline tl("# nothing\n");
	dsys_update(tl.demo, 3);
	EXPECT_EQ(dsys_is_running(tl.demo), 0);
	EXPECT_EQ(dsys_time(tl.demo), 0);
	EXPECT_EQ(dsys_duration(tl.demo), 0);
}

// Rows are in update order, and each builds on the state left by those before it. The call count
// runs from the construction of the Timeline, not from the previous row.
struct Step {
	float src_tm; // given to dsys_update
	float tm;     // timeline time after it
	float val;    // value of the watched event
	int calls;    // callbacks of that event so far
	bool running;
};

// Can be called several times on one Timeline: clock state and call counts carry over. A failed
// ASSERT leaves only this function, not the test that called it.
void run_steps(Timeline &tl, const char *watched, const std::vector<Step> &steps)
{
	struct dsys_event *ev = tl.event(watched);
	ASSERT_NE(ev, nullptr);
	for(const Step &s : steps) {
		SCOPED_TRACE(testing::Message() << "update at " << s.src_tm);
		dsys_update(tl.demo, s.src_tm);
		EXPECT_FLOAT_EQ(dsys_time(tl.demo), s.tm);
		EXPECT_FLOAT_EQ(dsys_event_value(ev), s.val);
		EXPECT_EQ(tl.calls_of(watched), s.calls);
		EXPECT_EQ(dsys_is_running(tl.demo) != 0, s.running);
	}
}

TEST(DsysClock, RampFollowsTimeAndCallsOnChange)
{
	// Inside the ramp the value is (t - 1) / 2, so 2.0 s gives 0.5. The end event at 10 s
	// lengthens the timeline, so that time can pass the ramp before the clock stops.
	Timeline tl("1000 3000 ramp\n10000 end\n");
	run_steps(tl, "ramp",
	          {
	              {100.0f, 0, 0, 0, true}, // first update starts the timeline
	              {100.5f, 0.5f, 0, 0, true},
	              {102.0f, 2.0f, 0.5f, 1, true},
	              {103.5f, 3.5f, 1, 2, true},
	              {104.0f, 4.0f, 1, 2, true},
	              {99.0f, 0, 1, 2, true}, // before the start: time 0, finished stays final
	              {200.0f, 10, 1, 2, false},
	              {201.0f, 10, 1, 2, false},
	          });
}

TEST(DsysClock, StepJumpsOnceAtItsTime)
{
	// The jump includes its own time: 0 at 1.9 s, 1 at exactly 2.0 s. The last update, at 9 s, is
	// cut to the duration of 5 s and stops the clock.
	Timeline tl("2000 flash\n5000 end\n");
	run_steps(tl, "flash",
	          {
	              {0, 0, 0, 0, true},
	              {1.9f, 1.9f, 0, 0, true},
	              {2.0f, 2.0f, 1, 1, true},
	              {2.5f, 2.5f, 1, 1, true},
	              {9.0f, 5, 1, 1, false},
	          });
}

TEST(DsysClock, StopPausesAndStartResumes)
{
	Timeline tl("0 20000 ramp\n");
	run_steps(tl, "ramp",
	          {
	              {0, 0, 0, 0, true},
	              {10, 10, 0.5f, 1, true},
	          });
	dsys_stop(tl.demo);
	// Updates still matter while stopped: time stays at 10, but the source time 15 is noted, and
	// the resume measures the pause up to it.
	run_steps(tl, "ramp", {{15, 10, 0.5f, 1, false}});
	dsys_start(tl.demo);
	// The pause is 15 - 10 = 5 s. Source time 16 then gives 16 - 5 = 11 and the value 11 / 20 =
	// 0.55; 30 gives 25, which is cut to 20.
	EXPECT_FLOAT_EQ(tl.demo->stoppage_tm, 5);
	run_steps(tl, "ramp",
	          {
	              {16, 11, 0.55f, 2, true},
	              {30, 20, 1, 3, false},
	          });

	// a finished timeline resumes at its end and the next update stops it again
	dsys_start(tl.demo);
	EXPECT_EQ(dsys_is_running(tl.demo), 1);
	run_steps(tl, "ramp", {{31, 20, 1, 3, false}});
}

TEST(DsysClock, PausesAddUpAndASeekForgetsThem)
{
	Timeline tl("0 40000 ramp\n");
	run_steps(tl, "ramp", {{0, 0, 0, 0, true}, {10, 10, 0.25f, 1, true}});

	// two pauses of 5 s and 3 s: timeline time lags the source by 8 s
	dsys_stop(tl.demo);
	run_steps(tl, "ramp", {{15, 10, 0.25f, 1, false}});
	dsys_start(tl.demo);
	run_steps(tl, "ramp", {{20, 15, 0.375f, 2, true}});
	dsys_stop(tl.demo);
	run_steps(tl, "ramp", {{23, 15, 0.375f, 2, false}});
	dsys_start(tl.demo);
	run_steps(tl, "ramp", {{24, 16, 0.4f, 3, true}});

	// a seek starts the count of stopped time afresh
	dsys_seek(tl.demo, 4);
	// The seek at source time 24 put the timeline at 4, so 26 gives 4 + 2 = 6 and 6 / 40 = 0.15.
	// Calls go from 3 to 5: one from the seek itself, one from this update.
	run_steps(tl, "ramp", {{26, 6, 0.15f, 5, true}});
}

TEST(DsysClock, SeekWhileStoppedStaysStoppedAndResumesFromThere)
{
	Timeline tl("0 40000 ramp\n");
	run_steps(tl, "ramp", {{0, 0, 0, 0, true}, {10, 10, 0.25f, 1, true}});
	dsys_stop(tl.demo);
	run_steps(tl, "ramp", {{15, 10, 0.25f, 1, false}});

	dsys_seek_norm(tl.demo, 0.5f);
	EXPECT_EQ(dsys_is_running(tl.demo), 0);
	EXPECT_FLOAT_EQ(dsys_time(tl.demo), 20);
	EXPECT_FLOAT_EQ(dsys_event_value(tl.event("ramp")), 0.5f);
	run_steps(tl, "ramp", {{17, 20, 0.5f, 2, false}});

	// only the 2 s since the seek count as a pause
	dsys_start(tl.demo);
	// The seek was at source time 15 and the resume at 17, so 18 gives 20 + (18 - 15 - 2) = 21 and
	// 21 / 40 = 0.525.
	run_steps(tl, "ramp", {{18, 21, 0.525f, 3, true}});
}

// Starting before any update has no source time yet: the first update's time
// becomes timeline time 0.
TEST(DsysClock, StartBeforeFirstUpdateBeginsAtThatUpdate)
{
	Timeline tl("1000 3000 ramp\n10000 end\n");
	dsys_start(tl.demo);
	EXPECT_EQ(dsys_is_running(tl.demo), 1);
	run_steps(tl, "ramp",
	          {
	              {5, 0, 0, 0, true},
	              {7, 2, 0.5f, 1, true},
	          });
	EXPECT_FLOAT_EQ(tl.demo->start_tm, 5);
}

TEST(DsysClock, SeekClampsAndReevaluatesEveryEvent)
{
	Timeline tl("1000 3000 ramp\n10000 end\n");
	struct dsys_event *ramp = tl.event("ramp");
	dsys_update(tl.demo, 50);
	dsys_update(tl.demo, 53.5f);
	ASSERT_EQ(dsys_event_value(ramp), 1);
	int calls = tl.calls_of("ramp");

	dsys_seek(tl.demo, 1.5f);
	EXPECT_FLOAT_EQ(dsys_time(tl.demo), 1.5f);
	EXPECT_FLOAT_EQ(dsys_event_value(ramp), 0.25f);
	EXPECT_EQ(tl.calls_of("ramp"), calls + 1);
	// A seek moves the start so that the current source time yields the target: 53.5 - 1.5 = 52.
	EXPECT_FLOAT_EQ(tl.demo->start_tm, 52);
	EXPECT_EQ(tl.demo->active, tl.demo->evlist);

	dsys_update(tl.demo, 53.5f); // the clock runs on from the seek point
	EXPECT_FLOAT_EQ(dsys_time(tl.demo), 1.5f);
	EXPECT_FLOAT_EQ(dsys_event_value(ramp), 0.25f);

	// Targets outside 0 to 10 s are clamped, normalized ones are scaled by the duration. The last
	// row must leave time at 2, because the checks after the loop expect a ramp value of (2 - 1) /
	// 2 = 0.5 and a progress of 2 / 10 = 0.2.
	const struct {
		float target, tm;
		bool norm;
	} seeks[] = {{-2, 0, false}, {25, 10, false}, {0.5f, 5, true}, {0.2f, 2, true}};
	for(const auto &s : seeks) {
		SCOPED_TRACE(s.target);
		if(s.norm) {
			dsys_seek_norm(tl.demo, s.target);
		} else {
			dsys_seek(tl.demo, s.target);
		}
		EXPECT_FLOAT_EQ(dsys_time(tl.demo), s.tm);
		EXPECT_EQ(dsys_is_running(tl.demo), 1);
	}
	EXPECT_FLOAT_EQ(dsys_event_value(ramp), 0.5f);
	EXPECT_FLOAT_EQ(dsys_progress(tl.demo), 0.2f);
}

TEST(DsysClock, CallbacksRunNewestFirstAndLinksFollow)
{
	struct dsys_demo *demo = load_script("0 flash\n");
	ASSERT_NE(demo, nullptr);
	struct dsys_event *ev = dsys_event(demo, "flash");

	std::vector<std::string> order;
	auto first = [](struct dsys_event *, void *cls) {
		((std::vector<std::string> *)cls)->push_back("first");
	};
	auto second = [](struct dsys_event *, void *cls) {
		((std::vector<std::string> *)cls)->push_back("second");
	};
	ASSERT_EQ(dsys_event_callback(ev, first, &order), 0);
	ASSERT_EQ(dsys_event_callback(ev, second, &order), 0);
	// Starts at -1, which a step event does not yield, so a missing write would show.
	float linked = -1;
	ASSERT_EQ(dsys_event_link(ev, &linked), 0);

	dsys_update(demo, 0);
	EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
	EXPECT_EQ(linked, 1);
	dsys_close(demo);
}

TEST(DsysClock, LookupFindsFirstInTimelineOrder)
{
	// Sorted by start time the list is other, dup at 100, dup at 900, so the lookup must return
	// the dup from the second line.
	struct dsys_demo *demo = load_script("900 dup\n100 200 dup\n50 other\n");
	ASSERT_NE(demo, nullptr);
	struct dsys_event *ev = dsys_event(demo, "dup");
	ASSERT_NE(ev, nullptr);
	EXPECT_FLOAT_EQ(ev->t0, 0.1f);
	EXPECT_EQ(dsys_event_type(ev), DSYS_SINGLE);
	EXPECT_EQ(dsys_event(demo, "du"), nullptr);
	EXPECT_EQ(dsys_event(demo, "missing"), nullptr);
	dsys_close(demo);
}

TEST(DsysClock, WarpOnlyReports)
{
	struct dsys_demo *demo = load_script("1000 a\n");
	dsys_update(demo, 0);
	testing::internal::CaptureStderr();
	dsys_warp(demo, 0.5f);
	dsys_warp_norm(demo, 0.5f);
	// Both calls report under the name dsys_warp, and neither may move the time.
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "dsys_warp not implemented yet\ndsys_warp not implemented yet\n");
	EXPECT_EQ(dsys_time(demo), 0);
	dsys_close(demo);
}

TEST(DsysValues, FunctionsOverTheEvent)
{
	struct dsys_event ev = {};
	ev.t0 = 1;
	ev.t1 = 3;
	// Lerp is (t - t0) / (t1 - t0), held between 0 and 1. The sigmoid column follows (1 - cos(pi *
	// lerp)) / 2: at 1.5 that is (1 - 0.70710678) / 2 = 0.14644661. The step turns to 1 at t1, not
	// t0; step events loaded from a script have both equal.
	const struct {
		float t, step, lerp, sigmoid;
	} cases[] = {
	    {0, 0, 0, 0},
	    {1, 0, 0, 0},
	    {1.5f, 0, 0.25f, 0.14644661f},
	    {2, 0, 0.5f, 0.5f},
	    {2.9f, 0, 0.95f, 0.99384417f},
	    {3, 1, 1, 1},
	    {7, 1, 1, 1},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.t);
		EXPECT_EQ(dsys_eval_step(&ev, c.t), c.step);
		EXPECT_FLOAT_EQ(dsys_eval_lerp(&ev, c.t), c.lerp);
		EXPECT_NEAR(dsys_eval_sigmoid(&ev, c.t), c.sigmoid, 1e-6);
	}
}

TEST(DsysValues, TimeConversions)
{
	// 1.2345 s is 1234.5 ms; the fraction is dropped.
	EXPECT_EQ(dsys_dtime_to_msec(1.2345f), 1234u);
	EXPECT_EQ(dsys_msec_to_dtime(1500), 1.5f);
	EXPECT_EQ(dsys_sec_to_dtime(2.25f), 2.25f);
	EXPECT_EQ(dsys_dtime_to_sec(2.25f), 2.25f);
}

} // namespace
