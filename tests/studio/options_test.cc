// The studio's command line and the UI's time and frame texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio_options.h"
#include "studio_show_time.h"

namespace {

// Runs the studio's parser on arguments given without the program name, which goes in front as
// argv[0]. The list is a copy, so the caller's stays unchanged, and the pointers handed to the
// parser are valid only until this returns.
bool parse(std::vector<std::string> args, StudioOptions *opt, std::string *error)
{
	args.insert(args.begin(), "gourdfall-studio");
	// Filled only after the insert, which moves the strings and would leave earlier pointers
	// dangling. No null ends the list: the count alone bounds it.
	std::vector<char *> argv;
	for(std::string &a : args)
		argv.push_back(a.data());
	return parse_studio_options((int)argv.size(), argv.data(), opt, error);
}

TEST(StudioOptions, GoodCommandLines)
{
	const struct {
		std::vector<std::string> args;
		double at;
		// A start time alone is expected to pause: "--at 10" gives paused without "--paused".
		bool paused, windowed, help;
	} cases[] = {
	    {{}, 0, false, false, false},
	    {{"--at", "10"}, 10, true, false, false},
	    {{"--at=2.5", "-w"}, 2.5, true, true, false},
	    {{"--at", "1:05.5"}, 65.5, true, false, false},
	    {{"--paused"}, 0, true, false, false},
	    {{"-windowed"}, 0, false, true, false},
	    {{"--help"}, 0, false, false, true},
	};
	for(const auto &c : cases) {
		StudioOptions opt;
		std::string error;
		ASSERT_TRUE(parse(c.args, &opt, &error)) << error;
		// Compared exactly: 1:05.5 is 60 + 5.5 = 65.5, which a double holds without rounding.
		EXPECT_EQ(opt.at, c.at);
		EXPECT_EQ(opt.paused, c.paused);
		EXPECT_EQ(opt.windowed, c.windowed);
		EXPECT_EQ(opt.help, c.help);
		EXPECT_FALSE(opt.version);
	}
	StudioOptions opt;
	std::string error;
	ASSERT_TRUE(parse({"-w", "--version"}, &opt, &error)) << error;
	EXPECT_TRUE(opt.version);
	EXPECT_FALSE(opt.help);
}

TEST(StudioOptions, BadOnesAreRefusedWithTheirReason)
{
	const struct {
		std::vector<std::string> args;
		// The whole message, with the value quoted alike for "--at=nan" and "--at nan".
		const char *error;
	} cases[] = {
	    {{"--at"}, "--at needs a number of seconds"},
	    {{"--at", "ten"},
	     "--at 'ten': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--at", "-1"}, "--at '-1': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--at", "1e999"},
	     "--at '1e999': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--at=nan"}, "--at 'nan': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--at", "1:5"},
	     "--at '1:5': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--at", "5s"}, "--at '5s': not a time of the show (seconds, M:SS or H:MM:SS), 0 or more"},
	    {{"--pause"}, "unknown option '--pause'"},
	    {{"-w", "--windowed"}, "unknown option '--windowed'"},
	};
	for(const auto &c : cases) {
		StudioOptions opt;
		std::string error;
		EXPECT_FALSE(parse(c.args, &opt, &error)) << c.args[0];
		EXPECT_EQ(error, c.error);
	}
}

TEST(StudioShowTime, TimeAndFrameTexts)
{
	const struct {
		double sec;
		const char *text;
		// Frames are cut down while the text rounds to the nearest millisecond: 107.9996 s reads
		// 1:48.000, yet 107.9996 * 60 = 6479.976 is still frame 6479.
		long frame;
	} cases[] = {
	    {0, "0:00.000", 0},           {10, "0:10.000", 600},     {61.5, "1:01.500", 3690},
	    {107.9996, "1:48.000", 6479}, {1.0 / 60, "0:00.017", 1}, {59.9999, "1:00.000", 3599},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(show_time_text(c.sec), c.text) << c.sec;
		EXPECT_EQ(show_frame_number(c.sec), c.frame) << c.sec;
	}
	// three frame steps from 10 s, added one at a time
	EXPECT_EQ(show_frame_number(10.0 + 1.0 / 60 + 1.0 / 60 + 1.0 / 60), 603);
}

} // namespace
