// Pairs our benchmarks with their peers and prints the time ratios.
#include <cstdio>
#include <unistd.h>
#include "peer_ratio_reporter.h"

// Times are collected while the benchmarks run and compared afterwards. ReportRuns keeps one time
// per benchmark name and passes the runs on to the console; print_ratios then pairs names that
// agree up to the first slash, so it must come after the run.
PeerRatioReporter::PeerRatioReporter(const std::string &ours)
    : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None), ours_(ours)
{
}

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
	// "png_rgb/picta" gives the case "png_rgb" and the side "picta"; a name without a slash gives
	// an empty case, which pairs with nothing.
	auto split = [](const std::string &name, std::string *side) {
		size_t slash = name.find('/');
		if(slash == std::string::npos) return std::string();
		*side = name.substr(slash + 1);
		return name.substr(0, slash);
	};
	for(const auto &entry : times_) {
		std::string side, peer_side;
		std::string bench_case = split(entry.first, &side);
		if(bench_case.empty() || side.compare(0, ours_.size(), ours_) != 0) continue;
		for(const auto &peer : times_) {
			if(split(peer.first, &peer_side) != bench_case) continue;
			if(peer_side.compare(0, ours_.size(), ours_) == 0) continue;
			// Adjusted times are in each benchmark's own unit, so both sides must register the
			// same Unit.
			printf("%s: %s / %s = %.3f\n", bench_case.c_str(), side.c_str(), peer_side.c_str(),
			       entry.second / peer.second);
		}
	}
}
