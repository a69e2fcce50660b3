// dsys: a one-second fade that starts after one second is half done at 1.5 s.
#include <cstdio>
#include "dsys.h"

int main()
{
	FILE *script = tmpfile();
	if(!script) return 1;
	fputs("0 intro\n1000 2000 fade\n", script);
	rewind(script);
	dsys_demo *demo = dsys_open_stream(script);
	fclose(script);
	if(!demo) return 1;

	float fade = 0;
	dsys_event_link(dsys_event(demo, "fade"), &fade);
	dsys_update(demo, 10.0f); // the first update starts the clock: source time 10 s is 0
	dsys_update(demo, 11.5f);
	printf("fade at %.1f s: %.2f\n", dsys_time(demo), fade);
	dsys_close(demo);
	return fade == 0.5f ? 0 : 1;
}
