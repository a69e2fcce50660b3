// stderr through a memory file (memfd), which needs no folder and never blocks the writer.
#include "studio_stderr.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

StderrCopy::StderrCopy()
{
	fflush(stderr);
	memory = memfd_create("stderr-copy", MFD_CLOEXEC);
	if(memory == -1) return; // nothing copied: the text goes straight to stderr
	saved = dup(2);
	if(saved == -1 || dup2(memory, 2) == -1) {
		if(saved != -1) close(saved);
		close(memory);
		saved = memory = -1;
	}
}

std::string StderrCopy::finish()
{
	if(memory == -1) return text;
	fflush(stderr);
	dup2(saved, 2);
	close(saved);
	lseek(memory, 0, SEEK_SET);
	char buf[4096];
	ssize_t len;
	while((len = read(memory, buf, sizeof buf)) > 0)
		text.append(buf, len);
	close(memory);
	saved = memory = -1;
	fputs(text.c_str(), stderr);
	return text;
}
