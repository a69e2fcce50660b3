// scripts/capture.sh runs the capture from the source tree, yet names given relative to
// where the user ran it stay there. Run on a copy of the script in a stand-in tree whose
// build and capture only report what they were given.
#include <gtest/gtest.h>

#include "capture_run.h"

TEST(CaptureScript, RelativeNamesStayWhereTheUserRanIt)
{
	fs::path dir = make_scratch_dir("script");
	fs::path tree = dir / "tree", user = dir / "user";
	fs::create_directories(tree / "scripts");
	fs::create_directories(tree / "build/src/capture");
	fs::create_directories(user);
	fs::copy_file(fs::path(GOURDFALL_SOURCE_DIR) / "scripts/capture.sh",
	              tree / "scripts/capture.sh");
	write_file(tree / "scripts/build.sh", "#!/bin/sh\n");
	write_file(tree / "build/src/capture/gourdfall-capture",
	           "#!/bin/sh\npwd\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
	for(const char *f :
	    {"scripts/capture.sh", "scripts/build.sh", "build/src/capture/gourdfall-capture"})
		fs::permissions(tree / f, fs::perms::owner_all);

	struct Case {
		std::vector<std::string> args, passed;
	};
	const std::string u = user.string();
	const Case cases[] = {
	    {{"-o", "show.mp4", "--size", "64x36"}, {"-o", u + "/show.mp4", "--size", "64x36"}},
	    {{"--output=out/a.mkv", "-ob.mp4", "--png", "frames"},
	     {"--output=" + u + "/out/a.mkv", "-o" + u + "/b.mp4", "--png", u + "/frames"}},
	    {{"--png=f", "--from", "5", "--fps", "30000/1001"},
	     {"--png=" + u + "/f", "--from", "5", "--fps", "30000/1001"}},
	    {{"-o", "-", "--jobs", "2"}, {"-o", "-", "--jobs", "2"}},
	    {{"-o", "/abs/x.mp4"}, {"-o", "/abs/x.mp4"}},
	    {{"--join", "s 1.nut", "/abs/s2.nut", "-o", "j.mp4"},
	     {"--join", u + "/s 1.nut", "/abs/s2.nut", "-o", u + "/j.mp4"}},
	};
	for(const Case &c : cases) {
		std::vector<std::string> argv = {"/bin/sh", (tree / "scripts/capture.sh").string()};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		RunResult res = run_program(user, argv, 30);
		ASSERT_EQ(res.status, 0) << res.err;
		std::string expected = fs::canonical(tree).string() + "\n";
		for(const std::string &a : c.passed)
			expected += a + "\n";
		EXPECT_EQ(res.out, expected) << testing::PrintToString(c.args);
	}
}
