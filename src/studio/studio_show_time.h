// Show time as the studio prints and shows it.
#ifndef STUDIO_SHOW_TIME_H_
#define STUDIO_SHOW_TIME_H_

#include <string>

std::string show_time_text(double sec); // m:ss.mmm
long show_frame_number(double sec);     // at 60 frames per second

#endif
