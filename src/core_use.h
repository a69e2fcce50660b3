// How busy the cores this process may run on are, and with what: this process's drawing
// (the calling thread and the software rasteriser's threads, which Mesa's llvmpipe names
// "llvmpipe-N") against everything else, other processes and our own other threads alike.
// Linux only, from /proc; elsewhere nothing can be measured.
#ifndef CORE_USE_H_
#define CORE_USE_H_

#include <string>
#include <vector>
#include "engine_api.h"

ENGINE_API_BEGIN

namespace gourdfall {

struct CoreUse {
	int cores;           // in this process's affinity set
	double others_busy;  // cores' worth of time that anything but our drawing ran on them
	double drawing_busy; // and our drawing
	int rasterisers;     // software rasteriser threads in this process
};

class CoreUseMeter {
  public:
	// Use since the previous call; false at the first call or when /proc cannot be read.
	bool measure(CoreUse *use);

  private:
	long long busy = -1, total = 0, drawing = 0;
};

// Ticks of the listed cpus in /proc/stat text: busy (all but idle and iowait) and total.
bool cpu_ticks(const std::string &proc_stat, const std::vector<int> &cpus, long long *busy,
               long long *total);
// User and system ticks from a /proc/<pid>/task/<tid>/stat line.
bool thread_ticks(const std::string &task_stat, long long *ticks);

} // namespace gourdfall

ENGINE_API_END

#endif
