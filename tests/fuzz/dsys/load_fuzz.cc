// Any byte sequence must load as a well-formed timeline or fail cleanly; a
// loaded one is then run and sought over its whole length.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "dsys.h"

// Aborts unless back links match, start times never fall, no event ends past the duration and the
// count agrees.
static void check_list(const struct dsys_demo *demo)
{
	int count = 0;
	const struct dsys_event *prev = 0;
	for(const struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		if(ev->prev != prev || (prev && prev->t0 > ev->t0) || ev->t1 > demo->duration) abort();
		prev = ev;
		count++;
	}
	if(count != demo->num_ev) abort();
}

static void count_call(struct dsys_event *, void *cls)
{
	++*(long *)cls;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FILE *fp = fmemopen((void *)data, size, "r");
	if(!fp) return 0;
	struct dsys_demo *demo = dsys_open_stream(fp);
	fclose(fp);
	if(!demo) return 0;

	check_list(demo);
	long calls = 0;
	float linked = 0;
	// The head is the first event in the list with its name, so a lookup must return it. Both
	// locals stay in scope until the demo is closed.
	if(demo->evlist) {
		dsys_event_callback(demo->evlist, count_call, &calls);
		dsys_event_link(demo->evlist, &linked);
		if(dsys_event(demo, demo->evlist->name) != demo->evlist) abort();
	}

	demotime_t end = dsys_duration(demo);
	// Source time goes from 0 to twice the duration in quarter steps, so the later updates
	// overshoot and must be held at end.
	for(int i = 0; i <= 8; i++) {
		dsys_update(demo, end * (float)i / 4);
		if(dsys_time(demo) < 0 || dsys_time(demo) > end) abort();
	}
	dsys_seek_norm(demo, 0.5f);
	dsys_seek(demo, -1);
	dsys_start(demo);
	dsys_update(demo, end * 3);
	dsys_close(demo);
	return 0;
}
