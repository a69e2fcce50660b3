// Show time as text and as a frame number.
#include "studio_show_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string show_time_text(double sec)
{
	long msec = std::lround(std::max(sec, 0.0) * 1000.0);
	char text[32];
	snprintf(text, sizeof text, "%ld:%02ld.%03ld", msec / 60000, msec / 1000 % 60, msec % 1000);
	return text;
}

long show_frame_number(double sec)
{
	// a position reached by frame steps lies a rounding error either side of its frame
	return (long)std::floor(sec * 60.0 + 1e-6);
}
