// scripts/capture.sh runs the capture from the source tree and tells it where the user ran
// it, so that relative names stay there. Run on a copy of the script in a stand-in tree
// whose build and capture only report what they were given.
#include <gtest/gtest.h>

#include "capture_run.h"

TEST(CaptureScript, RunsFromTheTreeAndPassesWhereTheUserRanIt)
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
	           "#!/bin/sh\npwd\nprintf '%s\\n' \"$GOURDFALL_START_DIR\"\n"
	           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
	for(const char *f :
	    {"scripts/capture.sh", "scripts/build.sh", "build/src/capture/gourdfall-capture"})
		fs::permissions(tree / f, fs::perms::owner_all);

	// the arguments go as they are, any character in them; the capture resolves the names
	const std::vector<std::string> args = {"-o", "s 1.mp4", "--png=f", "--join", "-x*"};
	std::vector<std::string> argv = {"/bin/sh", (tree / "scripts/capture.sh").string()};
	argv.insert(argv.end(), args.begin(), args.end());
	RunResult res = run_program(user, argv, 30);
	ASSERT_EQ(res.status, 0) << res.err;
	std::string expected = fs::canonical(tree).string() + "\n" + user.string() + "\n";
	for(const std::string &a : args)
		expected += a + "\n";
	EXPECT_EQ(res.out, expected);
}
