// inotify, read without blocking; a folder's identity checked on every look.
#include "studio_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Turns inotify events on folders into a list of files whose writes have settled. watch() records
// the paths and puts one watch on each distinct folder. Each saved() call first renews watches on
// replaced folders, then drains the queued events through written(), which keeps one time per
// file, and hands out the entries that have been quiet long enough. Nothing runs between calls, so
// the caller has to keep polling.
static const uint32_t write_events = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE;

FileWatch::~FileWatch()
{
	if(fd != -1) close(fd);
}

static std::string folder_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool FileWatch::add_folder(Folder *folder, std::string *error)
{
	struct stat st;
	int wd = inotify_add_watch(fd, folder->path.c_str(), write_events);
	if(wd == -1 || stat(folder->path.c_str(), &st) == -1) {
		if(error) *error = "cannot watch " + folder->path + ": " + strerror(errno);
		return false;
	}
	folder->wd = wd;
	folder->dev = st.st_dev;
	folder->ino = st.st_ino;
	return true;
}

bool FileWatch::watch(const std::vector<std::string> &paths, std::string *error)
{
	// The descriptor is opened once and reused by later calls. IN_NONBLOCK lets the read loop in
	// saved() end when the queue is empty instead of waiting.
	if(fd == -1 && (fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) == -1) {
		*error = std::string("cannot watch files: ") + strerror(errno);
		return false;
	}
	for(const std::string &path : paths) {
		std::string dir = folder_of(path);
		files.push_back(path);
		auto known = [&](const Folder &f) { return f.path == dir; };
		if(std::any_of(folders.begin(), folders.end(), known)) continue;
		Folder folder = {-1, dir, 0, 0};
		if(!add_folder(&folder, error)) return false;
		folders.push_back(folder);
	}
	return true;
}

// Names outside the watched list, such as an editor's temporary file, are dropped. A repeated
// write moves the time but keeps the entry's place: writes seen at 0 and 60 ms are reported from
// 160 ms on.
void FileWatch::written(const std::string &path, Clock::time_point now)
{
	if(std::find(files.begin(), files.end(), path) == files.end()) return;
	auto same = [&](const Write &w) { return w.path == path; };
	auto at = std::find_if(writes.begin(), writes.end(), same);
	if(at == writes.end()) {
		writes.push_back({path, now});
	} else {
		at->last = now;
	}
}

// A folder whose name now leads elsewhere (renamed away, made again) is watched anew, and
// its files count as written: they may have been saved before the watch came back.
void FileWatch::rewatch_replaced()
{
	for(Folder &folder : folders) {
		struct stat st;
		if(stat(folder.path.c_str(), &st) == -1) continue; // gone for now: looked at again
		if(st.st_dev == folder.dev && st.st_ino == folder.ino) continue;
		// A watch follows the folder itself, not its name, so one on a renamed folder would
		// otherwise stay active.
		inotify_rm_watch(fd, folder.wd); // may be gone with the old folder
		if(!add_folder(&folder, nullptr)) continue;
		for(const std::string &file : files) {
			if(folder_of(file) == folder.path) written(file, Clock::now());
		}
	}
}

std::vector<std::string> FileWatch::saved()
{
	rewatch_replaced();
	Clock::time_point now = Clock::now();
	alignas(struct inotify_event) char buf[4096];
	ssize_t len;
	while((len = read(fd, buf, sizeof buf)) > 0) {
		for(char *p = buf; p < buf + len;) {
			const struct inotify_event *ev = (const struct inotify_event *)p;
			p += sizeof *ev + ev->len;
			auto folder = std::find_if(folders.begin(), folders.end(),
			                           [&](const Folder &f) { return f.wd == ev->wd; });
			// Events without a name concern the folder itself, or tell that a watch was removed.
			if(folder == folders.end() || !ev->len) continue;
			// Rebuilds the path as watch() was given it, since written() compares whole strings: a
			// file in "." has no "./" in front.
			written(folder->path == "." ? ev->name : folder->path + "/" + ev->name, now);
		}
	}
	std::vector<std::string> still;
	for(auto w = writes.begin(); w != writes.end();) {
		if(now - w->last >= settle) {
			still.push_back(w->path);
			w = writes.erase(w);
		} else {
			++w;
		}
	}
	return still;
}
