// An X server of a test's own (Xvfb), so the screen size is known and nothing else draws on
// it; its display is exported. It must not reset when its last client leaves: a polling
// xdotool leaves every few milliseconds, and a program connecting during a reset is refused.
#ifndef TESTS_DEMO_PRIVATE_SCREEN_H_
#define TESTS_DEMO_PRIVATE_SCREEN_H_

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Starts the server and sets DISPLAY; the server's pid, or -1 when it did not start.
inline pid_t start_private_screen(int width, int height)
{
	int fds[2];
	if(pipe(fds) == -1) return -1;
	pid_t server = fork();
	if(server == 0) {
		close(fds[0]);
		prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test, however it ends
		freopen("/dev/null", "w", stderr); // its notes on displays already taken
		std::string fd = std::to_string(fds[1]);
		std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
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
	if(number.empty()) {
		waitpid(server, nullptr, 0);
		return -1;
	}
	setenv("DISPLAY", (":" + number).c_str(), 1);
	return server;
}

inline void stop_private_screen(pid_t server)
{
	if(server <= 0) return;
	kill(server, SIGTERM);
	waitpid(server, nullptr, 0);
}

// A screen of one test's own while it lives, the shared display back afterwards: on a
// shared screen xdotool's search fails with BadWindow when another test's window goes
// away under it.
struct ScopedPrivateScreen {
	std::string shared = getenv("DISPLAY") ? getenv("DISPLAY") : "";
	pid_t server = start_private_screen(1280, 720);
	~ScopedPrivateScreen()
	{
		stop_private_screen(server);
		setenv("DISPLAY", shared.c_str(), 1);
	}
};

#endif
