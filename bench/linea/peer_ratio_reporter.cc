// Pairs the linea benchmarks with their peers and prints the time ratios.
#include <cstdio>
#include "peer_ratio_reporter.h"

void PeerRatioReporter::ReportRuns(const std::vector<Run> &runs)
{
	// with repetitions the median stands for the case; without, the single run
	for(const Run &run : runs) {
		if(run.error_occurred) continue;
		const std::string &name = run.run_name.function_name;
		if(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
			times_[name] = run.GetAdjustedRealTime();
			medians_.insert(name);
		} else if(run.run_type == Run::RT_Iteration && !medians_.count(name)) {
			times_[name] = run.GetAdjustedRealTime();
		}
	}
	ConsoleReporter::ReportRuns(runs);
}

void PeerRatioReporter::print_ratios() const
{
	const std::string ours = "/linea";
	for(const auto &entry : times_) {
		const std::string &name = entry.first;
		size_t slash = name.find('/');
		if(slash == std::string::npos || name.compare(slash, std::string::npos, ours) != 0) {
			continue;
		}
		std::string prefix = name.substr(0, slash + 1);
		for(const auto &peer : times_) {
			if(peer.first != name && peer.first.compare(0, prefix.size(), prefix) == 0) {
				printf("%s: linea / %s = %.3f\n", name.substr(0, slash).c_str(),
				       peer.first.substr(slash + 1).c_str(), entry.second / peer.second);
			}
		}
	}
}
