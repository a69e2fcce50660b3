// The window the built program opens, on a private X server whose screen is
// larger than the 1280 x 720 window: no argument means full screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"

namespace {

const int screen_w = 1600, screen_h = 900;

// An X server of its own, so the screen size is known; its display is exported. It must not
// reset when its last client leaves: the polling xdotool leaves every 50 ms, and the program
// connecting during a reset is refused.
class PrivateScreen : public testing::Test {
  protected:
	static pid_t server;

	static void SetUpTestSuite()
	{
		int fds[2];
		ASSERT_EQ(pipe(fds), 0);
		server = fork();
		if(server == 0) {
			close(fds[0]);
			prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test, however it ends
			freopen("/dev/null", "w", stderr); // its notes on displays already taken
			std::string fd = std::to_string(fds[1]);
			std::string screen = std::to_string(screen_w) + "x" + std::to_string(screen_h) + "x24";
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
			       "-nolisten", "tcp", "-noreset", (char *)nullptr);
			_exit(127);
		}
		close(fds[1]);
		std::string number;
		char c;
		while(read(fds[0], &c, 1) == 1 && c != '\n')
			number += c;
		close(fds[0]);
		ASSERT_FALSE(number.empty()) << "Xvfb did not start";
		setenv("DISPLAY", (":" + number).c_str(), 1);
	}
	static void TearDownTestSuite()
	{
		kill(server, SIGTERM);
		waitpid(server, nullptr, 0);
	}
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
