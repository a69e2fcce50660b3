// Mid-frame flushes: always, never, or after the first part and, while the rasteriser's
// threads find cores free, between the later ones.
#include "flush.h"

#include <GL/glew.h>

#include <chrono>

#include "core_use.h"

namespace gourdfall {

using Clock = std::chrono::steady_clock;

static FlushPolicy policy = FLUSH_AUTO;

// the first look soon, so a short run is not spent on a guess; later looks follow the load
static const Clock::duration first_look = std::chrono::milliseconds(250);
static const Clock::duration between_looks = std::chrono::seconds(1);

static struct {
	CoreUseMeter meter;
	Clock::time_point next_look;
	bool started = false;
} auto_state;

static FlushRecord record = {0, 0, 0, {}, true}; // until the first reading: always flushing

bool flushes_pay(const CoreUse &use)
{
	// no threads of a software rasteriser: a GPU driver, where an early flush costs nothing
	if(use.rasterisers == 0) return true;
	// the threads are not all busy all the time: with 15 of them flushes still paid 8 %
	// with 7.7 cores free and cost 5 % with 3.3; with 4, they paid with 4.4 and cost with 1
	return use.cores - use.others_busy >= use.rasterisers * 0.5;
}

static bool auto_flush()
{
	Clock::time_point now = Clock::now();
	if(!auto_state.started) {
		auto_state.started = true;
		CoreUse since_nothing;
		auto_state.meter.measure(&since_nothing); // the first reading, to compare with
		auto_state.next_look = now + first_look;
	} else if(now >= auto_state.next_look) {
		CoreUse use;
		if(auto_state.meter.measure(&use)) {
			record.flushing = flushes_pay(use);
			record.use = use;
			record.readings++;
		}
		auto_state.next_look = now + between_looks;
	}
	return record.flushing;
}

void set_flush_policy(FlushPolicy p)
{
	policy = p;
}

FlushPolicy get_flush_policy()
{
	return policy;
}

void flush_partial_frame(FlushPoint point)
{
	record.points++;
	// the first part's flush paid even beside busy loops that left a fifth of the threads'
	// count of cores free
	bool automatic = policy == FLUSH_AUTO && (point == FLUSH_POINT_FIRST_PART || auto_flush());
	if(policy == FLUSH_ALWAYS || automatic) {
		glFlush();
		record.flushes++;
	}
}

FlushRecord flush_record()
{
	return record;
}

} // namespace gourdfall
