// Timeline events: lookup by name, callbacks on value changes and the value functions.
#include "dsys.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// The list ascends by t0, so of events sharing a name the one that starts first is found. The demo
// keeps ownership: dsys_close frees the event.
struct dsys_event *dsys_event(struct dsys_demo *demo, const char *name)
{
	for(struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		if(strcmp(ev->name, name) == 0) return ev;
	}
	return 0;
}

enum dsys_evtype dsys_event_type(struct dsys_event *ev)
{
	return ev->type;
}

float dsys_event_value(struct dsys_event *ev)
{
	return ev->val;
}

// Registering does not call func; it first runs when the value next changes. dsys_close frees the
// node but not cls.
int dsys_event_callback(struct dsys_event *ev, void (*func)(struct dsys_event *, void *), void *cls)
{
	struct callback *cb = (struct callback *)malloc(sizeof *cb);
	if(!cb) {
		perror("failed to allocate memory");
		return -1;
	}
	cb->func = func;
	cb->cls = cls;
	cb->next = ev->cblist;
	ev->cblist = cb;
	return 0;
}

static void link_callback(struct dsys_event *ev, void *cls)
{
	*(float *)cls = ev->val;
}

int dsys_event_link(struct dsys_event *ev, float *link)
{
	return dsys_event_callback(ev, link_callback, link);
}

float dsys_eval_step(struct dsys_event *ev, demotime_t t)
{
	return t >= ev->t1 ? 1.0f : 0.0f;
}

// Position of t between the event's start and end, unclamped.
static float event_fraction(struct dsys_event *ev, demotime_t t)
{
	// Needs t0 and t1 to differ; the script loader gives events with equal times the step function
	// instead.
	return (t - ev->t0) / (ev->t1 - ev->t0);
}

float dsys_eval_lerp(struct dsys_event *ev, demotime_t t)
{
	float x = event_fraction(ev, t);
	if(x < 0) return 0;
	if(x > 1) return 1;
	return x;
}

float dsys_eval_sigmoid(struct dsys_event *ev, demotime_t t)
{
	float x = event_fraction(ev, t);
	if(x < 0) return 0;
	if(x > 1) return 1;
	// Half a cosine wave, flat at both ends: x = 0.25 gives about 0.146 and x = 0.5 gives 0.5.
	return (float)(1.0 - (0.5 + 0.5 * cos(3.141592653589793 * x)));
}
