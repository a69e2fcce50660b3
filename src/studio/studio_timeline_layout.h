// Where the timeline panel puts things, without drawing: events in lanes so none overlaps
// another in its lane, the part of each lane in view found by search (a view costs what
// it shows, not what the script holds), and labels cut to the room they have.
#ifndef STUDIO_TIMELINE_LAYOUT_H_
#define STUDIO_TIMELINE_LAYOUT_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

class ScriptDoc;

class TimelineLayout {
  public:
	// Each event in the lowest lane free at its start; two steps at one time take two.
	void build(const ScriptDoc &doc, const std::vector<int> &in_time_order);
	const std::vector<std::vector<int>> &lanes() const { return lane_ids; }
	int lane_of(int id) const { return id >= 0 && id < (int)where.size() ? where[id].first : -1; }
	size_t index_in_lane(int id) const { return where[id].second; }
	// The events of a lane that show between from_ms and to_ms: [first, last) of its ids.
	std::pair<size_t, size_t> visible(const ScriptDoc &doc, int lane, double from_ms,
	                                  double to_ms) const;

	// Of those, the ones to draw at ms_per_pixel: of the events that start in one pixel only
	// the first, so a view draws at most a lane's width of events.
	std::vector<size_t> drawn(const ScriptDoc &doc, int lane, double from_ms, double to_ms,
	                          double ms_per_pixel) const;

  private:
	std::vector<std::vector<int>> lane_ids;    // by start time
	std::vector<std::pair<int, size_t>> where; // by id: lane, index in it
};

// The text, or as much of it as fits width with "..." after it; empty when not even one
// letter does. measure gives a text's width.
std::string fit_label(const std::string &text, float width,
                      const std::function<float(const std::string &)> &measure);

#endif
