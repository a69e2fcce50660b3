// The flush policy against the real driver: each glFlush is counted where it reaches GL,
// and the policy's own record must agree with that count.
#include "gl_context.h"
#include "flush.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace gourdfall;

static long gl_flushes = 0;

// the engine's glFlush calls land here, then in the driver
extern "C" void glFlush()
{
	static auto driver = (void (*)())dlsym(RTLD_NEXT, "glFlush");
	gl_flushes++;
	driver();
}

namespace {

// A frame of three parts: its first part's point and two later ones.
const int points_per_frame = 3, first_part_points = 1;

class FlushPolicyDraw : public testing::Test {
  protected:
	void SetUp() override { gl_test_context(); }
	void TearDown() override { set_flush_policy(FLUSH_AUTO); }

	// The glFlush calls one frame made, checked against the policy's own record.
	static long draw_frame(FlushRecord *after)
	{
		FlushRecord before = flush_record();
		long gl_before = gl_flushes;
		flush_partial_frame(FLUSH_POINT_FIRST_PART);
		flush_partial_frame(FLUSH_POINT_LATER_PART);
		flush_partial_frame(FLUSH_POINT_LATER_PART);
		*after = flush_record();
		EXPECT_EQ(after->points - before.points, points_per_frame);
		EXPECT_EQ(after->flushes - before.flushes, gl_flushes - gl_before);
		return gl_flushes - gl_before;
	}
};

// First in this file: the automatic choice has not read the cores yet.
TEST_F(FlushPolicyDraw, AutomaticFlushesFollowItsReadingOfTheCores)
{
	ASSERT_EQ(get_flush_policy(), FLUSH_AUTO);
	FlushRecord record;
	ASSERT_EQ(flush_record().readings, 0);
	EXPECT_EQ(draw_frame(&record), points_per_frame); // until a reading, as it always did

	// each frame between two readings flushes its first part, and its later parts at every
	// point or at none, as the latest reading says
	int frames_flushing = 0, frames_not = 0;
	auto follow_readings = [&](long readings_wanted) {
		auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(6);
		while(record.readings < readings_wanted && std::chrono::steady_clock::now() < give_up) {
			long readings = flush_record().readings;
			long flushes = draw_frame(&record);
			if(record.readings != readings) {
				EXPECT_EQ(record.flushing, flushes_pay(record.use));
				continue; // read in this frame: its first points went by the previous reading
			}
			EXPECT_EQ(flushes, record.flushing ? points_per_frame : first_part_points);
			(record.flushing ? frames_flushing : frames_not)++;
		}
		ASSERT_GE(record.readings, readings_wanted) << "no reading of the cores in 6 s";
	};

	// busy loops on every core, several each: a reading wholly beside them finds no core free
	std::atomic<bool> stop{false};
	std::vector<std::thread> hogs;
	for(unsigned i = 0; i < 4 * std::max(1u, std::thread::hardware_concurrency()); i++) {
		hogs.emplace_back([&stop] {
			while(!stop) {
			}
		});
	}
	follow_readings(flush_record().readings + 2);
	bool hogged_flushing = record.flushing;
	stop = true;
	for(std::thread &t : hogs)
		t.join();
	// with no rasteriser threads (LP_NUM_THREADS=0) flushing is free, loaded or not
	if(record.use.rasterisers > 0) {
		EXPECT_FALSE(hogged_flushing)
		    << record.use.cores << " cores, " << record.use.others_busy << " busy with others, "
		    << record.use.rasterisers << " rasteriser threads";
	}
	follow_readings(record.readings + 1); // back to whatever this machine's load says
	if(record.use.rasterisers > 0) {
		EXPECT_GT(frames_not, 0);
	}
}

TEST_F(FlushPolicyDraw, FixedSettingsFlushAtEveryPointOrAtNone)
{
	const struct {
		FlushPolicy policy;
		long flushes;
	} cases[] = {
	    {FLUSH_ALWAYS, points_per_frame}, {FLUSH_NEVER, 0}, {FLUSH_ALWAYS, points_per_frame}};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.policy == FLUSH_ALWAYS ? "always" : "never");
		set_flush_policy(c.policy);
		FlushRecord record;
		EXPECT_EQ(draw_frame(&record), c.flushes);
	}
}

} // namespace
