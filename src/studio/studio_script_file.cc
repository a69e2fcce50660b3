// Whole-file reads and replacing writes, with the reason on failure.
#include "studio_script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Reads a file whole, stamps its identity, time and size, and replaces it by way of a temporary
// file. replace_file finishes the new contents before renaming them over the path, so a failed
// write leaves the old file in place.
bool read_whole_file(const std::string &path, std::string *bytes, std::string *error)
{
	FILE *fp = fopen(path.c_str(), "rb");
	if(!fp) {
		*error = strerror(errno);
		return false;
	}
	bytes->clear();
	char buf[65536];
	size_t n;
	while((n = fread(buf, 1, sizeof buf, fp)) > 0) {
		bytes->append(buf, n);
	}
	// fread returns 0 both at the end and on an error; ferror tells them apart.
	bool ok = !ferror(fp);
	if(!ok) *error = strerror(errno);
	fclose(fp);
	return ok;
}

bool stamp_file(const std::string &path, FileStamp *stamp)
{
	struct stat st;
	if(stat(path.c_str(), &st) != 0) return false;
	*stamp = {st.st_dev, st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
	          st.st_size};
	return true;
}

static bool write_all(int fd, const std::string &bytes)
{
	for(size_t done = 0; done < bytes.size();) {
		// A write may take only part of the bytes, so the next one continues from done.
		ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
		if(n < 0 && errno == EINTR) continue;
		if(n <= 0) return false;
		done += (size_t)n;
	}
	return true;
}

bool replace_file(const std::string &path, const std::string &bytes, std::string *error)
{
	size_t slash = path.rfind('/');
	std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	// In the same folder, because rename cannot cross file systems.
	std::string temp = dir + "." + name + ".XXXXXX";
	struct stat st;
	// mkstemp makes a private file, so the old file's permissions are carried over.
	mode_t mode = stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;

	int fd = mkstemp(temp.data());
	if(fd == -1) {
		*error = strerror(errno);
		return false;
	}
	bool ok = fchmod(fd, mode) == 0 && write_all(fd, bytes) && fsync(fd) == 0;
	if(!ok) *error = strerror(errno);
	if(close(fd) != 0 && ok) {
		ok = false;
		*error = strerror(errno);
	}
	if(ok && rename(temp.c_str(), path.c_str()) != 0) {
		ok = false;
		*error = strerror(errno);
	}
	if(!ok) unlink(temp.c_str());
	return ok;
}
