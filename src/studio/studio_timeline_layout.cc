// Lanes by first fit, views by binary search: within a lane starts and ends both ascend.
#include "studio_timeline_layout.h"

#include <algorithm>
#include <cmath>

#include "studio_script_doc.h"

void TimelineLayout::build(const ScriptDoc &doc, const std::vector<int> &in_time_order)
{
	lane_ids.clear();
	where.assign(doc.count(), {-1, 0});
	for(int id : in_time_order) {
		const ScriptEvent &ev = doc.event(id);
		size_t lane = 0;
		for(; lane < lane_ids.size(); lane++) {
			const ScriptEvent &last = doc.event(lane_ids[lane].back());
			// a ramp's end may meet the next start; a step takes its instant whole
			if(last.t1 < ev.t0 || (last.t1 == ev.t0 && !last.steps())) break;
		}
		if(lane == lane_ids.size()) lane_ids.emplace_back();
		where[id] = {(int)lane, lane_ids[lane].size()};
		lane_ids[lane].push_back(id);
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
