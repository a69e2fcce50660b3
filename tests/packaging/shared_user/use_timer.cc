// The clock counts from its first reading; a 20 ms sleep moves it at least that far.
#include "timer.h"

extern "C" int use_timer()
{
	if(get_time_msec() != 0) return 1;
	sleep_msec(20);
	return get_time_msec() >= 20 ? 0 : 1;
}
