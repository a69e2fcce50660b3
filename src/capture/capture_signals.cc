// The stop signals' handler.
#include "capture_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include "capture_files.h"

volatile sig_atomic_t stop_signal = 0;
static volatile sig_atomic_t child_pid = 0; // a pid_t, which fits
static char *const *volatile clean_up = nullptr;

void end_with_the_capture(pid_t child)
{
	child_pid = child;
}

void clean_up_with(char *const *argv)
{
	clean_up = argv;
}

static void on_stop(int sig)
{
	if(!stop_signal) {
		stop_signal = sig;
		return;
	}
	// only async-signal-safe calls from here on; the child first, so that it cannot make
	// the temporary again once it is gone
	if(child_pid != 0) {
		kill(child_pid, SIGKILL);
		while(waitpid(child_pid, nullptr, 0) > 0) {
		}
	}
	if(char *const *argv = clean_up) {
		pid_t pid = fork();
		if(pid == 0) {
			execv(argv[0], argv);
			_exit(127);
		}
		if(pid > 0) waitpid(pid, nullptr, 0);
	}
	const char *temp = OutputFile::pending_temporary();
	if(*temp) unlink(temp);
	signal(sig, SIG_DFL);
	raise(sig);
}

void catch_stop_signals()
{
	struct sigaction sa = {};
	sa.sa_handler = on_stop;
	sigemptyset(&sa.sa_mask);
	for(int sig : {SIGINT, SIGTERM, SIGHUP})
		sigaddset(&sa.sa_mask, sig); // one handler at a time sees the flag
	for(int sig : {SIGINT, SIGTERM, SIGHUP})
		sigaction(sig, &sa, nullptr);
}

int stopped_status()
{
	return 128 + stop_signal;
}

std::string stopped_by_what()
{
	switch(stop_signal) {
	case SIGINT:
		return "interrupted";
	case SIGTERM:
		return "stopped by SIGTERM";
	case SIGHUP:
		return "stopped by SIGHUP";
	}
	return "stopped by signal " + std::to_string(stop_signal);
}
