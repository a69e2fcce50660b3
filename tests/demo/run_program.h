// Runs the built program as a user would: in a working directory, with its
// output captured and a time limit, optionally acting on it while it runs.
#ifndef TESTS_DEMO_RUN_PROGRAM_H_
#define TESTS_DEMO_RUN_PROGRAM_H_

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct RunResult {
	int status = -1; // exit status, or -1 when killed or crashed
	bool timed_out = false;
	std::string out, err;
};

inline std::string read_text(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// while_running, if given, is called with the child's pid once it has started.
inline RunResult run_program(const std::filesystem::path &dir, std::vector<std::string> args,
                             int timeout_sec, std::function<void(pid_t)> while_running = nullptr)
{
	std::filesystem::path out_path = dir / "stdout.txt", err_path = dir / "stderr.txt";

	pid_t pid = fork();
	if(pid == 0) {
		if(chdir(dir.c_str()) == -1) _exit(127);
		setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
		int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(out, 1);
		dup2(err, 2);
		std::vector<char *> argv;
		for(std::string &a : args)
			argv.push_back(a.data());
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}

	if(while_running) while_running(pid);

	RunResult res;
	int wstatus = 0;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_sec);
	while(waitpid(pid, &wstatus, WNOHANG) == 0) {
		if(std::chrono::steady_clock::now() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &wstatus, 0);
			res.timed_out = true;
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	if(!res.timed_out && WIFEXITED(wstatus)) res.status = WEXITSTATUS(wstatus);
	res.out = read_text(out_path);
	res.err = read_text(err_path);
	return res;
}

#endif
