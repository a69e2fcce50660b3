// An event from 1 s to 2 s is half done at 1.5 s of the timeline.
#include <cstdio>
#include "dsys.h"

extern "C" int use_dsys()
{
	FILE *script = tmpfile();
	if(!script) return 1;
	fputs("1000 2000 fade\n", script);
	rewind(script);
	dsys_demo *demo = dsys_open_stream(script);
	fclose(script);
	if(!demo) return 1;
	float fade = -1;
	dsys_event_link(dsys_event(demo, "fade"), &fade);
	dsys_update(demo, 0.0f);
	dsys_update(demo, 1.5f);
	dsys_close(demo);
	return fade == 0.5f ? 0 : 1;
}
