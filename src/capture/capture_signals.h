// Ctrl-C, SIGTERM and SIGHUP: the first asks the capture to stop soon, with frames and
// sound ending together in a whole, playable output; a second ends the process at once,
// taking the output's temporary with it.
#ifndef CAPTURE_SIGNALS_H_
#define CAPTURE_SIGNALS_H_

#include <signal.h>
#include <sys/types.h>

#include <string>

extern volatile sig_atomic_t stop_signal; // 0, or the signal that asked the capture to stop

void catch_stop_signals();
void end_with_the_capture(pid_t child); // a child the second signal ends too; 0: none; -g: group g
// A command the second signal runs to its end after that, e.g. one that removes a work
// folder; argv stays valid until it is cleared with null.
void clean_up_with(char *const *argv);
int stopped_status();          // the shell's status for that signal: 128 + its number
std::string stopped_by_what(); // "interrupted" for Ctrl-C, else e.g. "stopped by SIGTERM"

#endif
