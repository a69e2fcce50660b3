// The hand-off to the offline renderer: the gourdfall-capture command line that renders
// what the studio is looping, or the whole show.
#ifndef STUDIO_HANDOFF_H_
#define STUDIO_HANDOFF_H_

#include <string>

#include "studio_transport.h"

std::string capture_command(const Transport &transport);

#endif
