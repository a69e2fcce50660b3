// The window the built program opens, on a private X server whose screen is
// larger than the 1280 x 720 window: no argument means full screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "private_screen.h"
#include "run_program.h"
#include "scratch_dir.h"

namespace {

const int screen_w = 1600, screen_h = 900;

// A private X server whose screen is larger than the window.
class PrivateScreen : public testing::Test {
  protected:
	static pid_t server;

	static void SetUpTestSuite()
	{
		server = start_private_screen(screen_w, screen_h);
		ASSERT_GT(server, 0) << "Xvfb did not start";
	}
	static void TearDownTestSuite() { stop_private_screen(server); }
};

pid_t PrivateScreen::server = -1;

// The largest window size the program shows while it runs, as "WxH". One program
// at a time: the window is found by its title.
std::string largest_window(const fs::path &dir, const std::vector<std::string> &args)
{
	int best_w = 0, best_h = 0;
	RunResult res = run_program(dir, args, 60, [&](pid_t) {
		std::string geometry =
		    "xdotool search --onlyvisible --name 'ZRQ Gourdfall' getwindowgeometry "
		    "--shell %1 2>/dev/null";
		// xdotool's --sync gives up on a screen with no windows at all: poll instead,
		// first for the window to appear, then until it goes away with the program
		bool seen = false;
		for(int polls = 0; polls < 600; polls++) {
			FILE *fp = popen(geometry.c_str(), "r");
			int w = 0, h = 0;
			char line[128];
			while(fgets(line, sizeof line, fp)) {
				sscanf(line, "WIDTH=%d", &w);
				sscanf(line, "HEIGHT=%d", &h);
			}
			pclose(fp);
			if(seen && !w) break;
			seen |= w > 0;
			if(w * h > best_w * best_h) {
				best_w = w;
				best_h = h;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
	});
	EXPECT_EQ(res.status, 0) << res.err;
	return std::to_string(best_w) + "x" + std::to_string(best_h);
}

TEST_F(PrivateScreen, NoArgumentFillsTheScreenAndTheSwitchKeepsAWindow)
{
	const struct {
		std::vector<std::string> args;
		const char *size;
	} cases[] = {
	    {{GOURDFALL_BIN}, "1600x900"},
	    {{GOURDFALL_BIN, "-w"}, "1280x720"},
	};
	for(const auto &c : cases) {
		fs::path dir = make_scratch_dir("screen");
		write_file(dir / "data/demo.script", "0 1500 clock\n");
		EXPECT_EQ(largest_window(dir, c.args), c.size) << c.args.size() - 1 << " arguments";
	}
}

} // namespace
