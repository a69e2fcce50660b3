// The fuzz input as a file, for readers that take a file name: one memory-backed file per
// process, rewritten for each input and named through /proc/self/fd.
#ifndef TESTS_FUZZ_INPUT_FILE_H_
#define TESTS_FUZZ_INPUT_FILE_H_

#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class InputFile {
	int fd;
	char name[64];

  public:
	InputFile()
	{
		fd = memfd_create("fuzz-input", 0);
		if(fd == -1) {
			perror("memfd_create");
			abort();
		}
		snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
	}
	~InputFile() { close(fd); }

	// the file's name, holding exactly these bytes
	const char *write(const uint8_t *data, size_t size)
	{
		if(ftruncate(fd, 0) == -1 || pwrite(fd, data, size, 0) != (ssize_t)size) {
			perror("fuzz input file");
			abort();
		}
		return name;
	}
};

#endif
