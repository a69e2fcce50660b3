// gourdfall-studio run as a user runs it: in a scratch folder whose files a test may save
// over (copies, never links to the tree's own), on a private X server, with keys sent
// through xdotool and the lines it prints read as they come.
#ifndef TESTS_STUDIO_STUDIO_SESSION_H_
#define TESTS_STUDIO_STUDIO_SESSION_H_

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "demo/run_program.h"
#include "demo/scratch_dir.h"

// The files the studio reloads: a test saves over its own copies of them.
inline const char *const reloadable_data_files[] = {"data/demo.script", "data/grass02.jpg",
                                                    "data/pumpkin_mask_blured.png",
                                                    "sdr/default.v.glsl", "sdr/spot.p.glsl"};

inline fs::path make_studio_dir(const std::string &name)
{
	fs::path dir = make_scratch_dir(name);
	for(const char *file : reloadable_data_files) {
		fs::remove(dir / file);
		fs::copy_file(fs::path(GOURDFALL_SOURCE_DIR) / file, dir / file);
	}
	return dir;
}

// A save as editors make it: a new file beside the old, renamed over it.
inline void save_by_rename(const fs::path &path, const std::string &bytes)
{
	fs::path part = path.parent_path() / ("." + path.filename().string() + ".saving");
	write_file(part, bytes);
	fs::rename(part, path);
}

class StudioSession {
  public:
	StudioSession(const fs::path &dir, std::vector<std::string> args) : dir(dir)
	{
		args.insert(args.begin(), STUDIO_BIN);
		pid = fork();
		if(pid == 0) {
			if(chdir(dir.c_str()) == -1) _exit(127);
			setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
			freopen("studio_stdout.txt", "w", stdout);
			freopen("studio_stderr.txt", "w", stderr);
			std::vector<char *> argv;
			for(std::string &a : args)
				argv.push_back(a.data());
			argv.push_back(nullptr);
			execv(argv[0], argv.data());
			_exit(127);
		}
	}
	~StudioSession()
	{
		if(alive()) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}

	// The first frame is on the screen: the scene prints its line once, as it first draws.
	bool ready() { return !wait_for("max lights", 0).empty(); }

	// Waits for the first line of standard output, after the first `skip` lines that hold
	// `text`, that holds it; empty after the time limit or once the studio has ended.
	std::string wait_for(const std::string &text, int skip, int timeout_ms = 20000)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
		while(std::chrono::steady_clock::now() < deadline) {
			std::istringstream out(read_text(dir / "studio_stdout.txt"));
			std::string line;
			int seen = 0;
			while(std::getline(out, line)) {
				if(line.find(text) != std::string::npos && seen++ == skip) return line;
			}
			if(!alive()) return "";
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return "";
	}

	// Keys as xdotool names them ("space", "shift+Right", "p"), one after another.
	void keys(const std::string &names)
	{
		std::string cmd = "xdotool key --delay 30 " + names;
		EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
	}

	bool alive()
	{
		if(ended || pid <= 0) return false;
		ended = waitpid(pid, &wstatus, WNOHANG) != 0;
		return !ended;
	}

	// Escape, then the exit status (-1 if it did not end by itself within the time limit).
	int quit()
	{
		keys("Escape");
		for(int i = 0; i < 500 && alive(); i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		if(alive()) return -1;
		return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
	}

	// The window's position on the screen, from its title.
	bool window_position(int *x, int *y)
	{
		FILE *fp = popen("xdotool search --name '^gourdfall-studio$' getwindowgeometry --shell "
		                 "2>/dev/null",
		                 "r");
		if(!fp) return false;
		char line[128];
		bool seen = false;
		while(fgets(line, sizeof line, fp)) {
			seen |= sscanf(line, "X=%d", x) == 1;
			sscanf(line, "Y=%d", y);
		}
		pclose(fp);
		return seen;
	}

	std::string err() const { return read_text(dir / "studio_stderr.txt"); }
	std::string out() const { return read_text(dir / "studio_stdout.txt"); }
	long resident_kb() const
	{
		std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
		std::string line;
		while(std::getline(status, line)) {
			if(line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
		}
		return -1;
	}

	const fs::path dir;

  private:
	pid_t pid = -1;
	bool ended = false;
	int wstatus = 0;
};

#endif
