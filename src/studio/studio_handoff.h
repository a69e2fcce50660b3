// The hand-off to the offline renderer: a capture command line that runs as printed from
// the source root, for what the studio is looping, the moment it is paused at, or the
// whole show.
#ifndef STUDIO_HANDOFF_H_
#define STUDIO_HANDOFF_H_

#include <string>

#include "studio_transport.h"

// The capture program beside the studio in its build, by its path from the working folder
// (the source root), or "scripts/capture.sh" where there is none.
std::string capture_program(const std::string &studio_exe);

// A loop: its stretch; paused: the one frame at that moment, in whole milliseconds as the
// capture draws it; else the whole show. Each with -o and a name that says which.
std::string capture_command(const Transport &transport, const std::string &program);

#endif
