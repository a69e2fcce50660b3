// The timeline panel's layout without a window: lanes in which no event overlaps another,
// the events a view shows found by search, labels cut to their room.
#include <gtest/gtest.h>

#include "studio_script_doc.h"
#include "studio_timeline_layout.h"

namespace {

struct Laid {
	ScriptDoc doc;
	TimelineLayout layout;
};

// Events of a script, in file order, which here is also time order.
void lay_out(const std::string &script, Laid *laid)
{
	std::string error;
	ASSERT_TRUE(laid->doc.parse(script, &error)) << error;
	std::vector<int> order;
	for(int id = 0; id < laid->doc.count(); id++) {
		order.push_back(id);
	}
	laid->layout.build(laid->doc, order);
}

TEST(StudioLayout, OverlappingEventsTakeLanesOfTheirOwn)
{
	const struct {
		const char *script;
		std::vector<std::vector<int>> lanes;
	} cases[] = {
	    {"0 a\n10 b\n20 c\n", {{0, 1, 2}}},
	    {"0 100 a\n50 b\n100 c\n150 d\n", {{0, 2, 3}, {1}}}, // c at a's end: a's lane
	    {"0 a\n0 b\n0 c\n", {{0}, {1}, {2}}},                // one instant, three steps
	    {"0 100 a\n10 90 b\n20 c\n95 d\n", {{0}, {1, 3}, {2}}},
	};
	for(const auto &c : cases) {
		Laid laid;
		lay_out(c.script, &laid);
		EXPECT_EQ(laid.layout.lanes(), c.lanes) << c.script;
	}
}

TEST(StudioLayout, AViewFindsWhatItShowsAmongManyEvents)
{
	std::string script;
	for(int i = 0; i < 10000; i++) {
		script += std::to_string(i * 10) + " " + std::to_string(i * 10 + 5) + " e\n";
	}
	Laid laid;
	lay_out(script, &laid);
	ASSERT_EQ(laid.layout.lanes().size(), 1u);
	const struct {
		double from, to;
		size_t first, last;
	} views[] = {
	    {0, 0, 0, 1},           {3, 3, 0, 1},
	    {5, 5, 0, 1}, // the first, to its end
	    {6, 9, 1, 1}, // between two: none
	    {1000, 1999, 100, 200}, {99990, 200000, 9999, 10000},
	    {-50, -1, 0, 0},
	};
	for(auto v : views) {
		auto range = laid.layout.visible(laid.doc, 0, v.from, v.to);
		EXPECT_EQ(range.first, v.first) << v.from << "-" << v.to;
		EXPECT_EQ(range.second, v.last) << v.from << "-" << v.to;
	}
}

TEST(StudioLayout, EventsSharingAPixelAreDrawnOnce)
{
	Laid steps;
	std::string script;
	for(int i = 0; i < 1000; i++) {
		script += std::to_string(i) + " e\n";
	}
	lay_out(script, &steps);
	std::vector<size_t> every_tenth, first_21;
	for(size_t i = 0; i < 1000; i += 10) {
		every_tenth.push_back(i);
	}
	for(size_t i = 0; i <= 20; i++) {
		first_21.push_back(i);
	}
	EXPECT_EQ(steps.layout.drawn(steps.doc, 0, 0, 1000, 10), every_tenth);
	EXPECT_EQ(steps.layout.drawn(steps.doc, 0, 0, 20, 0.5), first_21);
	EXPECT_EQ(steps.layout.drawn(steps.doc, 0, 995, 2000, 10), std::vector<size_t>({995}));

	// a step where a ramp ends starts a pixel of its own
	Laid ramp;
	lay_out("0 100 a\n100 b\n105 c\n", &ramp);
	EXPECT_EQ(ramp.layout.drawn(ramp.doc, 0, 0, 1000, 10), std::vector<size_t>({0, 1}));
}

TEST(StudioLayout, LabelsAreCutToTheirRoom)
{
	auto seven_each = [](const std::string &s) { return 7.0f * s.size(); };
	const struct {
		const char *text;
		float width;
		const char *shown;
	} cases[] = {
	    {"ramp0", 35, "ramp0"},  {"ramp0", 34, "r..."}, {"ramp0", 41, "ramp0"},
	    {"climax", 35, "cl..."}, {"climax", 27, ""},    {"climax", 0, ""},
	};
	for(auto c : cases) {
		EXPECT_EQ(fit_label(c.text, c.width, seven_each), c.shown) << c.text << " " << c.width;
	}
}

} // namespace
