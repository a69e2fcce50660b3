// The progress blocks and the file they go to.
#include "capture_progress_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "capture_files.h"

std::string progress_block(long done, long total, FrameRate fps, double rate, bool end)
{
	// frames to microseconds of video in whole numbers, as the frame times are
	long long us = (long long)done * 1000000 * fps.den / fps.num;
	long long sec = us / 1000000;
	char text[256];
	snprintf(text, sizeof text,
	         "frame=%ld\ntotal_frames=%ld\nfps=%.2f\nout_time=%02lld:%02lld:%02lld.%06lld\n"
	         "progress=%s\n",
	         done, total, rate, sec / 3600, sec / 60 % 60, sec % 60, us % 1000000,
	         end ? "end" : "continue");
	return text;
}

ProgressFile::~ProgressFile()
{
	if(out) fclose(out);
}

bool ProgressFile::open(const std::string &target, bool replace, std::string *error)
{
	name = target;
	int fd;
	if(name == "-") {
		// the real standard output for the blocks; what the libraries print goes to stderr
		fd = fcntl(1, F_DUPFD_CLOEXEC, 10);
		if(fd == -1 || dup2(2, 1) == -1) {
			*error =
			    std::string("--progress -: cannot keep the standard output: ") + strerror(errno);
			return false;
		}
	} else {
		if(const char *input = show_input_at(name)) {
			*error = "--progress " + name + ": that is the show's own " + input;
			return false;
		}
		struct stat st;
		bool exists = stat(name.c_str(), &st) == 0;
		if(exists && S_ISREG(st.st_mode) && !replace) {
			*error = "--progress " + name + ": the file exists; add --force to replace it";
			return false;
		}
		// a pipe or a device is written as it is, a file replaced starts empty, a new one is new
		int flags = O_WRONLY | O_CLOEXEC;
		if(!exists) flags |= O_CREAT | O_EXCL;
		if(exists && S_ISREG(st.st_mode)) flags |= O_TRUNC;
		fd = ::open(name.c_str(), flags, 0666);
		if(fd == -1) {
			*error = "--progress " + name + ": " + strerror(errno);
			return false;
		}
	}
	out = fdopen(fd, "w");
	if(!out) {
		*error = "--progress " + name + ": " + strerror(errno);
		close(fd);
		return false;
	}
	return true;
}

void ProgressFile::start(long frames, FrameRate rate)
{
	total = frames;
	fps = rate;
	started = last_written = std::chrono::steady_clock::now();
	write(0, false);
}

void ProgressFile::update(long done)
{
	if(out && std::chrono::steady_clock::now() - last_written >= std::chrono::milliseconds(500)) {
		write(done, false);
	}
}

void ProgressFile::finish(long done)
{
	write(done, true);
}

void ProgressFile::write(long done, bool end)
{
	if(!out) return;
	last_written = std::chrono::steady_clock::now();
	double seconds = std::chrono::duration<double>(last_written - started).count();
	std::string block = progress_block(done, total, fps, seconds > 0 ? done / seconds : 0, end);
	if(fputs(block.c_str(), out) == EOF || fflush(out) == EOF) {
		// the reader has gone: the capture goes on, and says so once
		fprintf(stderr, "gourdfall-capture: --progress %s: %s; no more progress written there\n",
		        name.c_str(), strerror(errno));
		fclose(out);
		out = nullptr;
	}
}

void ProgressReader::take(const char *data, size_t size)
{
	part.append(data, size);
	size_t nl;
	while((nl = part.find('\n')) != std::string::npos) {
		std::string line = part.substr(0, nl);
		part.erase(0, nl + 1);
		if(line.compare(0, 6, "frame=") == 0) {
			block_done = strtol(line.c_str() + 6, nullptr, 10);
		} else if(line.compare(0, 9, "progress=") == 0) {
			last_done = block_done;
		}
	}
}
