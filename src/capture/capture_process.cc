// posix_spawn rather than fork: the capture holds a GL context and threads.
#include "capture_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// One helper, spawn, builds the argument and environment arrays for posix_spawnp, and two callers
// wrap it. start_process returns the pid at once, leaving the wait to its caller; read_process
// keeps the child in our group, drains its output through a pipe and then reaps it.
extern char **environ;

// The pointers reach into the strings' own buffers, so `words` must outlive the result unchanged;
// the null ends the array for exec.
static std::vector<char *> pointers(std::vector<std::string> &words)
{
	std::vector<char *> p;
	for(std::string &w : words)
		p.push_back(w.data());
	p.push_back(nullptr);
	return p;
}

static pid_t spawn(const std::vector<std::string> &argv,
                   const std::vector<std::pair<std::string, std::string>> &env, int out_fd,
                   int err_fd, bool own_group, pid_t group, std::string *error)
{
	std::vector<std::string> args = argv, vars;
	for(char **e = environ; *e; e++) {
		bool replaced = false;
		// The match includes the '=', so setting HOME drops HOME=... but keeps HOMEPAGE=...;
		// without the drop the child would get two entries for one name.
		for(const auto &[name, value] : env)
			replaced = replaced || strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
		if(!replaced) vars.push_back(*e);
	}
	for(const auto &[name, value] : env)
		vars.push_back(name + "=" + value);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// The copy made by dup2 is not close-on-exec, so a pipe end made with O_CLOEXEC still arrives
	// as 1 or 2.
	if(out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
	if(err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
	// the children must not inherit an ignored SIGPIPE, nor our SIGINT handler's absence
	posix_spawnattr_t attr;
	posix_spawnattr_init(&attr);
	sigset_t defaults;
	sigemptyset(&defaults);
	sigaddset(&defaults, SIGPIPE);
	sigaddset(&defaults, SIGINT);
	posix_spawnattr_setsigdefault(&attr, &defaults);
	short flags = POSIX_SPAWN_SETSIGDEF;
	if(own_group) {
		flags |= POSIX_SPAWN_SETPGROUP;
		posix_spawnattr_setpgroup(&attr, group);
	}
	posix_spawnattr_setflags(&attr, flags);

	pid_t pid;
	std::vector<char *> a = pointers(args), v = pointers(vars);
	int err = posix_spawnp(&pid, a[0], &actions, &attr, a.data(), v.data());
	posix_spawn_file_actions_destroy(&actions);
	posix_spawnattr_destroy(&attr);
	// The error number is the return value here, not errno.
	if(err) {
		*error = "cannot start " + argv[0] + ": " + strerror(err);
		return -1;
	}
	return pid;
}

pid_t start_process(const std::vector<std::string> &argv,
                    const std::vector<std::pair<std::string, std::string>> &env, int err_fd,
                    pid_t group, std::string *error, int out_fd)
{
	return spawn(argv, env, out_fd >= 0 ? out_fd : err_fd, err_fd, true, group, error);
}

std::string exit_text(int status)
{
	if(WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
	return "signal " + std::to_string(WTERMSIG(status));
}

bool read_process(const std::vector<std::string> &argv, std::string *out, std::string *error)
{
	int ends[2];
	if(pipe2(ends, O_CLOEXEC) == -1) {
		*error = std::string("cannot make a pipe: ") + strerror(errno);
		return false;
	}
	pid_t pid = spawn(argv, {}, ends[1], -1, false, 0, error);
	// Our copy of the write end must be closed before reading: while it is open the pipe never
	// reports end of file.
	close(ends[1]);
	if(pid == -1) {
		close(ends[0]);
		return false;
	}
	char block[4096];
	ssize_t got;
	while((got = read(ends[0], block, sizeof block)) != 0) {
		if(got > 0) out->append(block, got);
		if(got == -1 && errno != EINTR) break;
	}
	close(ends[0]);
	int status;
	// Waiting comes after the draining, since a child blocked on a full pipe would never exit.
	while(waitpid(pid, &status, 0) == -1 && errno == EINTR) {
	}
	if(WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
	*error = argv[0] + " failed (" + exit_text(status) + ")";
	return false;
}
