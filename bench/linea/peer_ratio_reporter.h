// Console reporter that also prints, for every "<case>/linea" benchmark with a
// "<case>/<peer>" partner, the ratio of their times per iteration.
#ifndef LINEA_BENCH_PEER_RATIO_REPORTER_H_
#define LINEA_BENCH_PEER_RATIO_REPORTER_H_

#include <map>
#include <set>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

class PeerRatioReporter : public benchmark::ConsoleReporter {
  public:
	void ReportRuns(const std::vector<Run> &runs) override;
	// one line per pair: "<case>: linea / <peer> = <ratio>"; below 1 means linea is faster
	void print_ratios() const;

  private:
	std::map<std::string, double> times_; // benchmark name -> ns per iteration
	std::set<std::string> medians_;       // names whose time is a median of repetitions
};

#endif
