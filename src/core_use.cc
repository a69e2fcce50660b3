// Core use from /proc/stat and this process's task list.
#include "core_use.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace gourdfall {

static bool read_text(const std::string &path, std::string *text)
{
	std::ifstream in(path);
	if(!in) return false;
	std::ostringstream s;
	s << in.rdbuf();
	*text = s.str();
	return true;
}

bool cpu_ticks(const std::string &proc_stat, const std::vector<int> &cpus, long long *busy,
               long long *total)
{
	*busy = *total = 0;
	size_t found = 0;
	std::istringstream lines(proc_stat);
	std::string line;
	while(std::getline(lines, line)) {
		int cpu;
		long long t[8] = {};
		// user nice system idle iowait irq softirq steal; guest time is already in user
		if(sscanf(line.c_str(), "cpu%d %lld %lld %lld %lld %lld %lld %lld %lld", &cpu, t, t + 1,
		          t + 2, t + 3, t + 4, t + 5, t + 6, t + 7) < 5) {
			continue;
		}
		bool listed = false;
		for(int c : cpus)
			listed |= c == cpu;
		if(!listed) continue;
		long long all = 0;
		for(long long v : t)
			all += v;
		*total += all;
		*busy += all - t[3] - t[4];
		found++;
	}
	return found == cpus.size() && !cpus.empty();
}

bool thread_ticks(const std::string &task_stat, long long *ticks)
{
	// the name in parentheses may hold spaces and parentheses itself: fields follow the last
	size_t close = task_stat.rfind(')');
	if(close == std::string::npos) return false;
	std::istringstream fields(task_stat.substr(close + 1));
	std::string field;
	long long utime = 0, stime = 0;
	// state is field 3; utime and stime are fields 14 and 15
	for(int n = 3; n <= 15 && fields >> field; n++) {
		if(n == 14) utime = atoll(field.c_str());
		if(n == 15) stime = atoll(field.c_str());
		if(n == 15) {
			*ticks = utime + stime;
			return true;
		}
	}
	return false;
}

#ifdef __linux__

static std::vector<int> affinity_cpus()
{
	std::vector<int> cpus;
	cpu_set_t set;
	if(sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
	for(int c = 0; c < CPU_SETSIZE; c++) {
		if(CPU_ISSET(c, &set)) cpus.push_back(c);
	}
	return cpus;
}

// Ticks of the calling thread and the rasteriser's threads, and how many of the latter.
static bool drawing_ticks(long long *ticks, int *rasterisers)
{
	DIR *tasks = opendir("/proc/self/task");
	if(!tasks) return false;
	char self[24]; // printed here rather than by to_string, whose code a shared build exports
	snprintf(self, sizeof self, "%d", (int)gettid());
	*ticks = 0;
	*rasterisers = 0;
	while(dirent *entry = readdir(tasks)) {
		if(entry->d_name[0] == '.') continue;
		std::string dir = std::string("/proc/self/task/") + entry->d_name, name, stat;
		if(!read_text(dir + "/comm", &name)) continue; // the thread has just ended
		bool rasteriser = name.compare(0, 9, "llvmpipe-") == 0;
		if(!rasteriser && strcmp(self, entry->d_name) != 0) continue;
		long long t;
		if(!read_text(dir + "/stat", &stat) || !thread_ticks(stat, &t)) continue;
		*ticks += t;
		*rasterisers += rasteriser;
	}
	closedir(tasks);
	return true;
}

bool CoreUseMeter::measure(CoreUse *use)
{
	std::vector<int> cpus = affinity_cpus();
	std::string stat;
	long long now_busy, now_total, now_drawing;
	int rasterisers;
	if(!read_text("/proc/stat", &stat) || !cpu_ticks(stat, cpus, &now_busy, &now_total) ||
	   !drawing_ticks(&now_drawing, &rasterisers)) {
		busy = -1;
		return false;
	}
	bool compared = busy >= 0 && now_total > total;
	if(compared) {
		double per_cpu = (double)(now_total - total) / cpus.size(); // elapsed ticks
		use->cores = (int)cpus.size();
		use->drawing_busy = (now_drawing - drawing) / per_cpu;
		use->others_busy = std::max(0.0, (now_busy - busy) / per_cpu - use->drawing_busy);
		use->rasterisers = rasterisers;
	}
	busy = now_busy;
	total = now_total;
	drawing = now_drawing;
	return compared;
}

#else

bool CoreUseMeter::measure(CoreUse *)
{
	return false;
}

#endif

} // namespace gourdfall
