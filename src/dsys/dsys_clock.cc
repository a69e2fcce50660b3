// The timeline clock: derives timeline time from the caller's source time and
// brings the events that are due up to date.
#include "dsys.h"

static void proc_event(struct dsys_event *ev, demotime_t t)
{
	float val = ev->eval(ev, t);
	if(val == ev->val) return;

	ev->val = val;
	for(struct callback *cb = ev->cblist; cb; cb = cb->next) {
		cb->func(ev, cb->cls);
	}
}

static void start_at(struct dsys_demo *demo, demotime_t start_tm)
{
	demo->start_tm = start_tm;
	demo->active = demo->nextev = demo->evlist;
}

void dsys_update(struct dsys_demo *demo, demotime_t tm)
{
	// A start asked for before any update leaves start_tm at -1 too: the first
	// update's source time then becomes timeline time 0.
	bool never_started = demo->start_tm == -1 && (!demo->running || demo->src_tm == -1);
	demo->src_tm = tm;

	if(never_started) {
		start_at(demo, tm);
		demo->running = 1;
	} else if(!demo->running) {
		return;
	}

	demotime_t t = tm - demo->start_tm - demo->stoppage_tm;
	if(t < 0) t = 0;
	if(t > demo->duration) t = demo->duration;
	demo->tm = t;

	// finished events at the head get their final value once
	while(demo->active && t >= demo->active->t1) {
		proc_event(demo->active, t);
		demo->active = demo->active->next;
	}
	struct dsys_event *ev = demo->active;
	while(ev && t >= ev->t0) {
		proc_event(ev, t);
		ev = ev->next;
	}
	demo->nextev = ev;

	if(t >= demo->duration) dsys_stop(demo);
}

void dsys_start(struct dsys_demo *demo)
{
	if(demo->running) return;

	if(demo->start_tm == -1) {
		start_at(demo, demo->src_tm);
	} else {
		demo->stoppage_tm += demo->src_tm - demo->stop_tm;
	}
	demo->running = 1;
}

void dsys_stop(struct dsys_demo *demo)
{
	if(!demo->running) return;

	demo->running = 0;
	demo->stop_tm = demo->src_tm;
}

int dsys_is_running(struct dsys_demo *demo)
{
	return demo->running;
}

demotime_t dsys_duration(struct dsys_demo *demo)
{
	return demo->duration;
}

demotime_t dsys_time(struct dsys_demo *demo)
{
	return demo->tm;
}

float dsys_progress(struct dsys_demo *demo)
{
	return demo->tm / demo->duration;
}

void dsys_seek(struct dsys_demo *demo, demotime_t tm)
{
	demotime_t t = tm < 0 ? 0 : tm;
	if(t > demo->duration) t = demo->duration;

	if(demo->tm > t) {
		demo->active = demo->nextev = demo->evlist;
	}
	demo->stoppage_tm = 0;
	demo->stop_tm = demo->src_tm;
	demo->tm = t;
	demo->start_tm = demo->src_tm - t;

	// every event, started or not, so a seek back resets later values too
	for(struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		proc_event(ev, t);
	}
}

void dsys_seek_norm(struct dsys_demo *demo, float t)
{
	dsys_seek(demo, t * demo->duration);
}

void dsys_warp(struct dsys_demo *, demotime_t)
{
	fprintf(stderr, "dsys_warp not implemented yet\n");
}

void dsys_warp_norm(struct dsys_demo *demo, float t)
{
	dsys_warp(demo, t * demo->duration);
}

demotime_t dsys_sec_to_dtime(float sec)
{
	return sec;
}

float dsys_dtime_to_sec(demotime_t tm)
{
	return tm;
}

demotime_t dsys_msec_to_dtime(unsigned long msec)
{
	return (float)msec / 1000.0f;
}

unsigned long dsys_dtime_to_msec(demotime_t tm)
{
	return (unsigned long)((double)tm * 1000.0);
}
