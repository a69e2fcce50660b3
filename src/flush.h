// When to hand the driver a frame's first part while the rest is still being issued.
// A software rasteriser starts drawing at each glFlush while the caller prepares what
// follows: a gain when its threads have cores to themselves, a loss when they share them.
#ifndef FLUSH_H_
#define FLUSH_H_

#include "core_use.h"
#include "engine_api.h"

ENGINE_API_BEGIN

namespace gourdfall {

enum FlushPolicy {
	FLUSH_AUTO,   // the first part always; later ones while the rasteriser finds cores free
	FLUSH_ALWAYS, // flush at every point the drawing offers
	FLUSH_NEVER   // the driver sees the frame whole, at the swap or readback
};

// A frame's points between batches: after its first part (the scene, which the rasteriser
// draws while the rest is issued), or any other (between the scene's batches, between the
// glow's parts).
enum FlushPoint { FLUSH_POINT_FIRST_PART, FLUSH_POINT_LATER_PART };

void set_flush_policy(FlushPolicy policy); // FLUSH_AUTO until set
FlushPolicy get_flush_policy();

// The automatic choice for later parts from a measure of the cores: flush while the cores
// free of others' work number at least half the rasteriser's threads, or when there
// are none.
bool flushes_pay(const CoreUse &use);

// One of the drawing's points between batches: glFlush if the policy says so now.
void flush_partial_frame(FlushPoint point);

// What the drawing did since the process started, for benchmarks and checks.
struct FlushRecord {
	long points;   // calls of flush_partial_frame
	long flushes;  // glFlush calls made at them
	long readings; // the automatic choice's readings of the cores; the latest:
	CoreUse use;   // valid once readings > 0
	bool flushing; // what the automatic choice does at later parts until the next reading
};
FlushRecord flush_record();

} // namespace gourdfall

ENGINE_API_END

#endif
