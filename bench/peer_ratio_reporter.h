// Console reporter that also prints, for every "<case>/<ours...>" benchmark with
// a "<case>/<peer>" partner, the ratio of their times per iteration.
#ifndef BENCH_PEER_RATIO_REPORTER_H_
#define BENCH_PEER_RATIO_REPORTER_H_

#include <map>
#include <set>
#include <string>
#include <vector>
#include <benchmark/benchmark.h>

class PeerRatioReporter : public benchmark::ConsoleReporter {
  public:
	// sides whose name starts with ours are our code, every other side a peer
	explicit PeerRatioReporter(const std::string &ours);

	void ReportRuns(const std::vector<Run> &runs) override;
	// one line per pair: "<case>: <ours> / <peer> = <ratio>"; below 1 means ours is faster
	void print_ratios() const;

  private:
	std::string ours_;
	std::map<std::string, double> times_; // benchmark name -> time per iteration
	std::set<std::string> medians_;       // names whose time is a median of repetitions
};

#endif
