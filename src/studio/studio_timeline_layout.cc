// Lanes by first fit (the lowest lane free), views by binary search: within a lane starts and ends
// both ascend.
#include "studio_timeline_layout.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <tuple>

#include "studio_script_doc.h"

void TimelineLayout::build(const ScriptDoc &doc, const std::vector<int> &in_time_order)
{
	lane_ids.clear();
	where.assign(doc.count(), {-1, 0});
	// busy lanes by when they come free: (end, 1 for a step's instant, lane), soonest first;
	// a lane is free at t0 once its key is below (t0, 1)
	using Busy = std::tuple<uint32_t, int, size_t>;
	std::priority_queue<Busy, std::vector<Busy>, std::greater<Busy>> busy;
	std::set<size_t> free_lanes;
	for(int id : in_time_order) {
		const ScriptEvent &ev = doc.event(id);
		while(!busy.empty() && std::make_pair(std::get<0>(busy.top()), std::get<1>(busy.top())) <
		                           std::make_pair(ev.t0, 1)) {
			free_lanes.insert(std::get<2>(busy.top()));
			busy.pop();
		}
		size_t lane;
		if(free_lanes.empty()) {
			lane = lane_ids.size();
			lane_ids.emplace_back();
		} else {
			lane = *free_lanes.begin();
			free_lanes.erase(free_lanes.begin());
		}
		where[id] = {(int)lane, lane_ids[lane].size()};
		lane_ids[lane].push_back(id);
		busy.emplace(ev.t1, ev.steps() ? 1 : 0, lane);
	}
}

std::pair<size_t, size_t> TimelineLayout::visible(const ScriptDoc &doc, int lane, double from_ms,
                                                  double to_ms) const
{
	const std::vector<int> &ids = lane_ids[lane];
	auto first = std::lower_bound(ids.begin(), ids.end(), from_ms,
	                              [&](int id, double t) { return doc.event(id).t1 < t; });
	auto last = std::upper_bound(first, ids.end(), to_ms,
	                             [&](double t, int id) { return t < doc.event(id).t0; });
	return {(size_t)(first - ids.begin()), (size_t)(last - ids.begin())};
}

std::vector<size_t> TimelineLayout::drawn(const ScriptDoc &doc, int lane, double from_ms,
                                          double to_ms, double ms_per_pixel) const
{
	const std::vector<int> &ids = lane_ids[lane];
	auto [i, last] = visible(doc, lane, from_ms, to_ms);
	std::vector<size_t> shown;
	while(i < last) {
		shown.push_back(i);
		// on to the first event that starts in a later pixel
		double pixel = std::floor((doc.event(ids[i]).t0 - from_ms) / ms_per_pixel);
		double next_pixel_ms = from_ms + (pixel + 1) * ms_per_pixel;
		i = std::lower_bound(ids.begin() + i + 1, ids.begin() + last, next_pixel_ms,
		                     [&](int id, double t) { return doc.event(id).t0 < t; }) -
		    ids.begin();
	}
	return shown;
}

std::string fit_label(const std::string &text, float width,
                      const std::function<float(const std::string &)> &measure)
{
	if(measure(text) <= width) return text;
	if(text.empty() || measure(text.substr(0, 1) + "...") > width) return ""; // most of a crowd
	// the longest start that fits with the dots
	size_t lo = 0, hi = text.size();
	while(lo < hi) {
		size_t mid = (lo + hi + 1) / 2;
		if(measure(text.substr(0, mid) + "...") <= width) {
			lo = mid;
		} else {
			hi = mid - 1;
		}
	}
	return lo == 0 ? "" : text.substr(0, lo) + "...";
}
