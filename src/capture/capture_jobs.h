// One capture in N processes side by side: copies of this program, each rendering one
// contiguous run of frames (as --segment K/N does) with its own GL context and a share of
// the rasteriser's threads, then one join. For a video, the segments are video alone and
// the join adds the sound once; for PNG frames, they fill one numbered sequence and the
// WAV is written once; the output says which. A failed segment fails the capture, and the
// output is replaced only by a whole result.
#ifndef CAPTURE_JOBS_H_
#define CAPTURE_JOBS_H_

#include <signal.h>

#include <string>

#include "capture_options.h"
#include "capture_output.h"
#include "capture_progress_file.h"
#include "capture_timing.h"

// Processes side by side when --jobs is not given, from measurement on this machine kind,
// for a stretch of that many frames.
int default_jobs(const CaptureStretch &whole);

// Exit status as the capture's own: 0, 1, 2 when the processes together would take too
// much memory, or 130 once *interrupted was set (the output then holds the longest run of
// frames from the stretch's start that has no gap, or is left as it was if that run is
// empty). A segment that shows no sign of work for stall_seconds fails the capture as a
// failed one does. show_length: the timeline's.
// The children's progress, read as key=value lines, goes on into progress_file if it is open.
int capture_in_jobs(CaptureOutput &output, const CaptureOptions &opt, const CaptureStretch &whole,
                    float show_length, int jobs, const std::string &soundtrack,
                    volatile sig_atomic_t *interrupted, ProgressFile &progress_file);

// A minute for a frame of 1920x1080 or less, in proportion for larger ones: time enough to
// build the world and draw a frame on a busy machine.
long stall_seconds(int width, int height);

#endif
