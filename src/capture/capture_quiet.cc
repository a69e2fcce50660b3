// Standard output and error set aside by descriptor.
#include "capture_quiet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Redirects the standard streams with dup2, which catches whatever writes to the descriptors, the
// libraries included. Standard output stays on the null device; standard error goes to a temporary
// file until release() restores the saved descriptor.
bool silence_standard_output(std::string *error)
{
	fflush(stdout);
	int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
	if(null == -1 || dup2(null, STDOUT_FILENO) == -1) {
		*error = std::string("-q: cannot set standard output aside: ") + strerror(errno);
		if(null != -1) close(null);
		return false;
	}
	close(null);
	return true;
}

bool HeldMessages::hold(std::string *error)
{
	fflush(stderr);
	held = tmpfile();
	saved = held ? dup(STDERR_FILENO) : -1;
	if(saved == -1 || dup2(fileno(held), STDERR_FILENO) == -1) {
		*error = std::string("-q: cannot hold the libraries' notes: ") + strerror(errno);
		release(false);
		return false;
	}
	return true;
}

void HeldMessages::release(bool show)
{
	if(saved == -1) {
		if(held) fclose(held);
		held = nullptr;
		return;
	}
	// Text still buffered belongs with the held notes, so it goes out before the descriptor moves
	// back.
	fflush(stderr);
	dup2(saved, STDERR_FILENO);
	close(saved);
	saved = -1;
	if(show) {
		rewind(held);
		char text[4096];
		size_t got;
		while((got = fread(text, 1, sizeof text, held)) > 0)
			fwrite(text, 1, got, stderr);
		fflush(stderr);
	}
	fclose(held);
	held = nullptr;
}
