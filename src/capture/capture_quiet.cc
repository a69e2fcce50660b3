// Standard output and error set aside by descriptor.
#include "capture_quiet.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Moves descriptors 1 and 2 themselves, so that output written past stdio is caught too. Standard
// output stays on the null device, while hold keeps a duplicate of standard error that release
// puts back.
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
	memory = memfd_create("held-messages", MFD_CLOEXEC);
	saved = memory == -1 ? -1 : dup(STDERR_FILENO);
	if(saved == -1 || dup2(memory, STDERR_FILENO) == -1) {
		*error = std::string("-q: cannot hold the libraries' notes: ") + strerror(errno);
		if(saved != -1) close(saved);
		if(memory != -1) close(memory);
		saved = memory = -1;
		return false;
	}
	return true;
}

std::string HeldMessages::release()
{
	std::string text;
	// Nothing is held: release was already called, or hold failed.
	if(memory == -1) return text;
	// Flushed before the switch back, so that buffered text still lands in the memory file.
	fflush(stderr);
	dup2(saved, STDERR_FILENO);
	close(saved);
	// Descriptor 2 shared this file offset, which its writes left at the end.
	lseek(memory, 0, SEEK_SET);
	char buf[4096];
	ssize_t got;
	while((got = read(memory, buf, sizeof buf)) > 0)
		text.append(buf, got);
	close(memory);
	saved = memory = -1;
	return text;
}
