// The capture's memory and time per frame size and process count: the peak of the whole
// process tree's resident memory (the capture, its segments and every ffmpeg at one
// instant), sampled from /proc every 20 ms, the wall time, and the CPU time of the whole
// tree, which another load on the machine changes less than the wall time. Several builds of the
// capture may be compared: each round runs them one after the other, and the ratio of each to the
// first is taken per round before the median. Every build runs with the same environment,
// GLIBC_TUNABLES included. Run from the source root, where data/ and sdr/ are:
//   tree_memory_bench [--rounds R] [--from S] [--seconds S] [--uhd-seconds S]
//                     [--sizes WxH,...] [--jobs N|default,...] [--hog] [CAPTURE...]
// (defaults 1 round, 4 s from 10 s of show time, 4 s at 3840x2160 too, the three sizes
// 1280x720, 1920x1080, 3840x2160, jobs 1, default and 4, the capture built beside this).
// --seconds 0 runs to the show's end; --hog keeps half the cores spinning meanwhile. The
// load is shown beside each figure.

#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"

extern char **environ;

static std::vector<std::string> split(const std::string &text)
{
	std::vector<std::string> parts;
	size_t start = 0;
	for(;;) {
		size_t comma = text.find(',', start);
		parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
		if(comma == std::string::npos) return parts;
		start = comma + 1;
	}
}

struct Process {
	pid_t parent;
	std::string name;
};

// Every process on the machine, by pid, with its parent and its command's name.
static std::map<pid_t, Process> processes()
{
	std::map<pid_t, Process> all;
	DIR *proc = opendir("/proc");
	while(dirent *e = proc ? readdir(proc) : nullptr) {
		pid_t pid = atoi(e->d_name);
		if(pid <= 0) continue;
		char path[64], text[512];
		snprintf(path, sizeof path, "/proc/%d/stat", pid);
		FILE *f = fopen(path, "r");
		if(!f) continue;
		size_t got = fread(text, 1, sizeof text - 1, f);
		fclose(f);
		text[got] = 0;
		// "pid (name) state ppid ...": the name may hold spaces and parentheses
		char *open = strchr(text, '('), *close = strrchr(text, ')');
		int parent;
		if(!open || !close || sscanf(close + 2, "%*c %d", &parent) != 1) continue;
		all[pid] = {parent, std::string(open + 1, close)};
	}
	if(proc) closedir(proc);
	return all;
}

// kB of the process's resident set (VmRSS) and proportional set (Pss), 0 once gone
static void memory_of(pid_t pid, long *rss, long *pss)
{
	char path[64], line[256];
	snprintf(path, sizeof path, "/proc/%d/smaps_rollup", pid);
	*rss = *pss = 0;
	FILE *f = fopen(path, "r");
	while(f && fgets(line, sizeof line, f)) {
		sscanf(line, "Rss: %ld", rss);
		sscanf(line, "Pss: %ld", pss);
	}
	if(f) fclose(f);
}

struct Peak {
	double rss = 0, pss = 0; // GB, each the largest sum over the tree at one sample
	int encoders = 0;        // the most ffmpeg processes at one sample
};

// The root and all its descendants, summed.
static void sample(pid_t root, Peak *peak)
{
	std::map<pid_t, Process> all = processes();
	std::set<pid_t> tree = {root};
	for(bool grew = true; grew;) {
		grew = false;
		for(const auto &[pid, p] : all) {
			if(tree.count(p.parent) && tree.insert(pid).second) grew = true;
		}
	}
	long rss = 0, pss = 0;
	int encoders = 0;
	for(pid_t pid : tree) {
		long r, p;
		memory_of(pid, &r, &p);
		rss += r;
		pss += p;
		if(all.count(pid) && all[pid].name == "ffmpeg") encoders++;
	}
	peak->rss = std::max(peak->rss, rss / 1e6);
	peak->pss = std::max(peak->pss, pss / 1e6);
	peak->encoders = std::max(peak->encoders, encoders);
}

// One capture through the shell, sampled until it ends; it must succeed. *cpu: the user and
// system seconds of the shell and every process under it.
static double measure(const std::string &cmd, Peak *peak, double *cpu)
{
	const char *argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
	auto start = std::chrono::steady_clock::now();
	pid_t pid;
	if(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, (char **)argv, environ) != 0) {
		perror("posix_spawn");
		exit(1);
	}
	int status = 0;
	rusage usage = {};
	while(wait4(pid, &status, WNOHANG, &usage) == 0) {
		sample(pid, peak);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	auto seconds = [](timeval t) { return t.tv_sec + t.tv_usec / 1e6; };
	*cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
	if(!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
		fprintf(stderr, "failed: %s\n", cmd.c_str());
		exit(1);
	}
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
	std::vector<double> seconds, cpu, rss, pss, ratio, cpu_ratio;
	int encoders = 0;
};

int main(int argc, char **argv)
{
	int rounds = 1;
	double from = 10, seconds = 4, uhd_seconds = 4;
	std::vector<std::string> sizes = {"1280x720", "1920x1080", "3840x2160"};
	std::vector<std::string> jobs = {"1", "default", "4"};
	std::vector<std::string> captures;
	bool hog = false;
	for(int i = 1; i < argc; i++) {
		std::string a = argv[i];
		bool valued = i + 1 < argc;
		if(a == "--rounds" && valued) {
			rounds = atoi(argv[++i]);
		} else if(a == "--from" && valued) {
			from = atof(argv[++i]);
		} else if(a == "--seconds" && valued) {
			seconds = atof(argv[++i]);
		} else if(a == "--uhd-seconds" && valued) {
			uhd_seconds = atof(argv[++i]);
		} else if(a == "--sizes" && valued) {
			sizes = split(argv[++i]);
		} else if(a == "--jobs" && valued) {
			jobs = split(argv[++i]);
		} else if(a == "--hog") {
			hog = true;
		} else if(a.rfind("--", 0) == 0) {
			fprintf(stderr, "tree_memory_bench: unknown or incomplete option %s\n", a.c_str());
			return 2;
		} else {
			captures.push_back(a);
		}
	}
	if(captures.empty()) captures.push_back(CAPTURE_BIN);

	char work[] = "/tmp/tree_memory_bench-XXXXXX";
	if(!mkdtemp(work)) {
		perror("mkdtemp");
		return 1;
	}
	const char *tunables = getenv("GLIBC_TUNABLES");
	printf("%u cores, GLIBC_TUNABLES=%s, %d round(s)%s\n", std::thread::hardware_concurrency(),
	       tunables ? tunables : "(unset)", rounds,
	       hog ? ", beside a CPU hog on half the cores" : "");
	CpuHog hogs(hog ? std::thread::hardware_concurrency() / 2 : 0);
	for(size_t c = 0; c < captures.size(); c++)
		printf("capture %zu: %s\n", c + 1, captures[c].c_str());
	printf("%-10s %-8s %-8s %5s %9s %9s %8s %8s %8s  %s\n", "size", "jobs", "capture", "round",
	       "seconds", "cpu s", "rss GB", "pss GB", "ffmpegs", "load (1, 5, 15 min)");

	std::map<std::string, std::vector<Figures>> table;
	for(const std::string &size : sizes) {
		double s = size == "3840x2160" ? uhd_seconds : seconds;
		char stretch[128];
		if(s > 0) {
			snprintf(stretch, sizeof stretch, "--size %s --from %g --to %g", size.c_str(), from,
			         from + s);
		} else {
			snprintf(stretch, sizeof stretch, "--size %s --from %g", size.c_str(), from);
		}
		for(const std::string &j : jobs) {
			std::vector<Figures> &row = table[size + " " + j];
			row.resize(captures.size());
			for(int r = 0; r < rounds; r++) {
				double first = 0, first_cpu = 0;
				for(size_t c = 0; c < captures.size(); c++) {
					std::string cmd = "'" + captures[c] + "' " + stretch +
					                  (j == "default" ? "" : " --jobs " + j) + " -q -y -o " + work +
					                  "/out.mp4";
					std::string load = load_average();
					Peak peak;
					double cpu;
					double t = measure(cmd, &peak, &cpu);
					if(c == 0) {
						first = t;
						first_cpu = cpu;
					}
					Figures &f = row[c];
					f.seconds.push_back(t);
					f.cpu.push_back(cpu);
					f.cpu_ratio.push_back(cpu / first_cpu);
					f.rss.push_back(peak.rss);
					f.pss.push_back(peak.pss);
					f.ratio.push_back(t / first);
					f.encoders = std::max(f.encoders, peak.encoders);
					printf("%-10s %-8s %-8zu %5d %9.1f %9.1f %8.2f %8.2f %8d  %s\n", size.c_str(),
					       j.c_str(), c + 1, r + 1, t, cpu, peak.rss, peak.pss, peak.encoders,
					       load.c_str());
					fflush(stdout);
				}
			}
		}
	}

	printf("\nmedians over the rounds (ratios: to capture 1, per round):\n");
	printf("%-10s %-8s %-8s %9s %9s %8s %8s %8s %8s\n", "size", "jobs", "capture", "seconds",
	       "cpu s", "rss GB", "pss GB", "ratio", "cpu");
	for(const std::string &size : sizes) {
		for(const std::string &j : jobs) {
			const std::vector<Figures> &row = table[size + " " + j];
			for(size_t c = 0; c < row.size(); c++) {
				const Figures &f = row[c];
				printf("%-10s %-8s %-8zu %9.1f %9.1f %8.2f %8.2f %8.3f %8.3f\n", size.c_str(),
				       j.c_str(), c + 1, median(f.seconds), median(f.cpu), median(f.rss),
				       median(f.pss), median(f.ratio), median(f.cpu_ratio));
			}
		}
	}
	printf("load after: %s\n", load_average().c_str());
	std::string out = std::string(work) + "/out.mp4";
	remove(out.c_str());
	rmdir(work);
	return 0;
}
