// The demo timeline: named, timed events loaded from a plain-text script and
// run against a clock the caller supplies, with per-event value callbacks.
#ifndef DSYS_H_
#define DSYS_H_

#include <stdio.h>
#include "dsys_api.h"

DSYS_API_BEGIN

// Seconds. Scripts give whole milliseconds; every time here is single precision.
typedef float demotime_t;

enum dsys_evtype { DSYS_SINGLE, DSYS_PERIODIC };

struct dsys_event;

struct callback {
	void (*func)(struct dsys_event *, void *);
	void *cls;
	struct callback *next;
};

struct dsys_event {
	enum dsys_evtype type;
	char *name;
	demotime_t t0, t1;
	float val;
	float (*eval)(struct dsys_event *, demotime_t);
	struct callback *cblist; // newest first
	struct dsys_event *next, *prev;
};

// Source times (src_tm, start_tm, stop_tm, stoppage_tm) are in the caller's
// clock; tm runs from 0 to duration. start_tm of -1 means never started.
struct dsys_demo {
	demotime_t tm;
	demotime_t src_tm;
	demotime_t start_tm;
	demotime_t stop_tm;
	demotime_t duration;
	demotime_t stoppage_tm;

	struct dsys_event *evlist; // ascending t0; equal t0 keep their file order
	int num_ev;

	struct dsys_event *nextev; // first event not yet started
	struct dsys_event *active; // first event not yet finished
	int running;
};

// Loading: one event a line, "t0 [t1] name" in milliseconds (0 to 2^32 - 1), '#' comments.
// Failures print one line on stderr and return null.
struct dsys_demo *dsys_open(const char *fname); // a file or a FIFO; devices are refused
struct dsys_demo *dsys_open_stream(FILE *fp);   // reads to the end, leaves fp open
void dsys_close(struct dsys_demo *demo);

// Clock
void dsys_update(struct dsys_demo *demo, demotime_t tm); // once a frame, source time
void dsys_start(struct dsys_demo *demo);
void dsys_stop(struct dsys_demo *demo);
int dsys_is_running(struct dsys_demo *demo);

demotime_t dsys_duration(struct dsys_demo *demo);
demotime_t dsys_time(struct dsys_demo *demo);
float dsys_progress(struct dsys_demo *demo); // tm / duration

void dsys_seek(struct dsys_demo *demo, demotime_t tm);
void dsys_seek_norm(struct dsys_demo *demo, float t);
void dsys_warp(struct dsys_demo *demo, demotime_t tm);
void dsys_warp_norm(struct dsys_demo *demo, float t);

// Events. The lookup shares its name with the record, so the record is
// spelled "struct dsys_event" from here on.
struct dsys_event *dsys_event(struct dsys_demo *demo, const char *name);
enum dsys_evtype dsys_event_type(struct dsys_event *ev);
float dsys_event_value(struct dsys_event *ev);

// Both return 0, or -1 when out of memory; callbacks run newest first.
int dsys_event_callback(struct dsys_event *ev, void (*func)(struct dsys_event *, void *),
                        void *cls);
int dsys_event_link(struct dsys_event *ev, float *link); // keeps *link equal to the value

// Value functions: 0 before the event, 1 once it has finished
float dsys_eval_step(struct dsys_event *ev, demotime_t t);
float dsys_eval_lerp(struct dsys_event *ev, demotime_t t);
float dsys_eval_sigmoid(struct dsys_event *ev, demotime_t t);

// Time conversions
demotime_t dsys_sec_to_dtime(float sec);
float dsys_dtime_to_sec(demotime_t tm);
demotime_t dsys_msec_to_dtime(unsigned long msec);
unsigned long dsys_dtime_to_msec(demotime_t tm); // truncated

DSYS_API_END

#endif
