// Child processes for the capture's own helpers: ffprobe read to the end, and copies of
// the capture itself rendering segments side by side.
#ifndef CAPTURE_PROCESS_H_
#define CAPTURE_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] (searched on PATH) with these variables set on top of ours, in process
// group `group` (0: a new one of its own), apart from ours so that a Ctrl-C reaches only
// us, to pass on once; its standard error into err_fd, its standard output into out_fd or,
// if that is -1, err_fd too. -1 with the reason in *error if it could not be started.
pid_t start_process(const std::vector<std::string> &argv,
                    const std::vector<std::pair<std::string, std::string>> &env, int err_fd,
                    pid_t group, std::string *error, int out_fd = -1);

// Runs it to the end, its standard output into *out. False with the reason if it could not
// run or did not exit with status 0.
bool read_process(const std::vector<std::string> &argv, std::string *out, std::string *error);

// "exit status 3", "signal 9": how a child ended, from waitpid's status.
std::string exit_text(int status);

#endif
