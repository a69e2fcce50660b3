// The capture command line, with times in the fewest digits that keep whole milliseconds.
#include "studio_handoff.h"

#include <cmath>
#include <cstdio>

static std::string seconds_text(double sec)
{
	char text[32];
	snprintf(text, sizeof text, "%.3f", std::round(sec * 1000.0) / 1000.0);
	std::string s = text;
	s.erase(s.find_last_not_of('0') + 1);
	if(s.back() == '.') s.pop_back();
	return s;
}

std::string capture_command(const Transport &transport)
{
	std::string cmd = "gourdfall-capture";
	if(transport.looping()) {
		cmd += " --from " + seconds_text(transport.loop_start()) + " --to " +
		       seconds_text(transport.loop_end());
	}
	return cmd;
}
