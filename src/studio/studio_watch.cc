// inotify, read without blocking once a frame.
#include "studio_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Watches the folders that hold the files and picks the wanted names out of their events. watch()
// opens the inotify descriptor, and saved() drains what is pending without waiting, giving each
// changed path once. If the descriptor never opened, the read fails and saved() returns an empty
// list.
FileWatch::~FileWatch()
{
	if(fd != -1) close(fd);
}

static std::string folder_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool FileWatch::watch(const std::vector<std::string> &paths, std::string *error)
{
	if(fd == -1 && (fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) == -1) {
		*error = std::string("cannot watch files: ") + strerror(errno);
		return false;
	}
	for(const std::string &path : paths) {
		std::string dir = folder_of(path);
		files.push_back(path);
		auto known = [&](const Folder &f) { return f.path == dir; };
		if(std::any_of(folders.begin(), folders.end(), known)) continue;
		// A program may save by renaming a new file over the old one, which a watch on the file
		// itself would lose along with the old inode. IN_MOVED_TO catches that, IN_CLOSE_WRITE a
		// finished write in place.
		int wd = inotify_add_watch(fd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
		if(wd == -1) {
			*error = "cannot watch " + dir + ": " + strerror(errno);
			return false;
		}
		folders.push_back({wd, dir});
	}
	return true;
}

std::vector<std::string> FileWatch::saved()
{
	std::vector<std::string> changed;
	alignas(struct inotify_event) char buf[4096];
	ssize_t len;
	while((len = read(fd, buf, sizeof buf)) > 0) {
		for(char *p = buf; p < buf + len;) {
			const struct inotify_event *ev = (const struct inotify_event *)p;
			// Records vary in size, as ev->len bytes of padded name follow the header. Stepping on
			// here lets the continue below skip a record without looping on it.
			p += sizeof *ev + ev->len;
			auto folder = std::find_if(folders.begin(), folders.end(),
			                           [&](const Folder &f) { return f.wd == ev->wd; });
			if(folder == folders.end() || !ev->len) continue;
			std::string path = folder->path == "." ? ev->name : folder->path + "/" + ev->name;
			bool watched = std::find(files.begin(), files.end(), path) != files.end();
			bool seen = std::find(changed.begin(), changed.end(), path) != changed.end();
			if(watched && !seen) changed.push_back(path);
		}
	}
	return changed;
}
