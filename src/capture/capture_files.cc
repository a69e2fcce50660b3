// Output files under temporary names, the frame folder, and the show's inputs.
#include "capture_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "show_files.h"

const char *show_input_at(const std::string &path)
{
	struct stat out;
	if(stat(path.c_str(), &out) != 0) return nullptr;
	for(const char *input : show_files) {
		struct stat in;
		if(stat(input, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
			return input;
		}
	}
	return nullptr;
}

// The slash stays on, so that "/a.mp4" gives "/" and not an empty name; "out/a.mp4" gives "out/"
// and "a.mp4" gives ".".
static std::string folder_of(const std::string &path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Reads errno, so call it straight after the failing call, before any cleanup that could change
// it.
static std::string system_error(const std::string &what)
{
	return "cannot write " + what + ": " + strerror(errno);
}

// the temporary's name where a signal handler can read it
static char pending[PATH_MAX];

// One buffer serves the whole process and follows the latest create; an empty string means no
// temporary is pending.
const char *OutputFile::pending_temporary()
{
	return pending;
}

// Changes nothing on disk, so it can run ahead of the work; create runs it again. The show's
// inputs are refused even when replacing is allowed.
bool OutputFile::check(const std::string &target, bool replace, std::string *error)
{
	if(const char *input = show_input_at(target)) {
		*error = "will not write over " + target + ": it is the show's own " + input;
		return false;
	}
	struct stat st;
	if(stat(target.c_str(), &st) == 0) {
		if(S_ISDIR(st.st_mode)) {
			*error = "cannot write " + target + ": it is a folder";
		} else if(!S_ISREG(st.st_mode)) {
			*error = "cannot write " + target + ": not a regular file";
		} else if(!replace) {
			*error = target + " exists: add --force (or -y) to replace it";
		} else if(access(target.c_str(), W_OK) != 0) {
			*error = system_error(target);
		} else {
			return true;
		}
		return false;
	}
	// A new file needs a folder that can be written and searched.
	if(access(folder_of(target).c_str(), W_OK | X_OK) != 0) {
		*error = system_error(target);
		return false;
	}
	return true;
}

bool OutputFile::create(const std::string &name, bool replace_it, std::string *error)
{
	if(!check(name, replace_it, error)) return false;
	replace = replace_it;
	target = name; // a link of that name is replaced, never what it leads to

	// The mask can only be read by setting it, so it is put back at once.
	mode_t mask = umask(0);
	umask(mask);
	struct stat st;
	// A replaced file keeps its permission bits; a new one gets the usual ones, e.g. 0666 with
	// mask 022 gives 0644. mkstemp creates the file as 0600, hence the fchmod below.
	mode = stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~mask;

	size_t slash = target.rfind('/');
	std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
	// The temporary sits beside the target, since rename and link cannot cross file systems:
	// "out/a.mp4" becomes "out/.a.mp4.XXXXXX". That adds two dots, six letters and the final null,
	// 9 bytes of the 16 spare.
	std::vector<char> templ(target.size() + 16);
	snprintf(templ.data(), templ.size(), "%s.%s.XXXXXX",
	         slash == std::string::npos ? "" : target.substr(0, slash + 1).c_str(), base.c_str());
	int fd = mkstemp(templ.data());
	if(fd == -1 || fchmod(fd, mode) != 0) {
		*error = system_error(name);
		if(fd != -1) {
			close(fd);
			unlink(templ.data());
		}
		return false;
	}
	close(fd);
	temp = templ.data();
	snprintf(pending, sizeof pending, "%s", temp.c_str());
	return true;
}

bool OutputFile::commit(std::string *error)
{
	// without leave to replace, a file that appeared meanwhile is kept: link refuses it
	bool placed = replace ? rename(temp.c_str(), target.c_str()) == 0
	                      : link(temp.c_str(), target.c_str()) == 0 && unlink(temp.c_str()) == 0;
	if(!placed) {
		*error = "cannot put the capture in place as " + target + " (" + strerror(errno) +
		         "); it is kept as " + temp;
		// Forgetting the name without unlinking keeps the finished capture on disk: neither the
		// destructor nor a reader of pending_temporary will find it.
		pending[0] = 0;
		temp.clear();
		return false;
	}
	pending[0] = 0;
	temp.clear();
	return true;
}

// A temporary still named here was never committed, so it is removed.
OutputFile::~OutputFile()
{
	if(temp.empty()) return;
	pending[0] = 0;
	unlink(temp.c_str());
}

// "frame_" digits ".png", or the sound: what a run leaves in its folder
static bool left_by_a_capture(const char *name)
{
	if(!strcmp(name, "audio.wav")) return true;
	size_t len = strlen(name);
	// The shortest match, "frame_0.png", has 11 characters: 6 before the digit and 4 after. The
	// length test also keeps the name + len - 4 below inside the string.
	if(len < 11 || strncmp(name, "frame_", 6) || strcmp(name + len - 4, ".png")) return false;
	for(size_t i = 6; i < len - 4; i++) {
		if(name[i] < '0' || name[i] > '9') return false;
	}
	return true;
}

// mkdir -p: each missing folder on the way; *first names the outermost one it made
static bool make_folders(const std::string &dir, std::string *first)
{
	first->clear();
	for(size_t at = dir.find('/', 1);; at = dir.find('/', at + 1)) {
		std::string part = dir.substr(0, at);
		if(mkdir(part.c_str(), 0777) == 0) {
			if(first->empty()) *first = part;
		} else if(errno != EEXIST) {
			return false;
		}
		if(at == std::string::npos) return true;
	}
}

FrameFolder::~FrameFolder()
{
	if(fd != -1) close(fd);
}

bool FrameFolder::open(const std::string &name, bool replace, std::string *error)
{
	dir = name;
	if(!make_folders(dir, &made_from) ||
	   (fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) == -1) {
		*error = "cannot make the folder " + dir + ": " +
		         (errno == ENOTDIR || errno == EEXIST ? "a file of that name is in the way"
		                                              : strerror(errno));
		return false;
	}
	if(flock(fd, LOCK_EX | LOCK_NB) != 0) {
		*error = errno == EWOULDBLOCK ? "another capture is writing into " + dir
		                              : "cannot lock the folder " + dir + ": " + strerror(errno);
		return false;
	}
	opened = empty_old_frames(replace, error);
	return opened;
}

bool FrameFolder::empty_old_frames(bool replace, std::string *error)
{
	int listing = dup(fd);
	DIR *d = listing == -1 ? nullptr : fdopendir(listing);
	if(!d) {
		if(listing != -1) close(listing);
		*error = "cannot read the folder " + dir + ": " + strerror(errno);
		return false;
	}
	rewinddir(d); // the copy shares the offset an earlier listing left at the end
	bool ok = true;
	while(dirent *entry = readdir(d)) {
		const char *file = entry->d_name;
		if(!strcmp(file, ".") || !strcmp(file, "..")) continue;
		if(!replace) {
			*error = dir + " is not empty: add --force (or -y) to replace the frames in it";
			ok = false;
			break;
		}
		// a link among them goes, never what it leads to
		if(left_by_a_capture(file) && unlinkat(fd, file, 0) != 0) {
			*error = "cannot remove " + dir + "/" + file + ": " + strerror(errno);
			ok = false;
			break;
		}
	}
	closedir(d);
	return ok;
}

void FrameFolder::remove_made()
{
	if(!opened) return; // what is in it is another run's or the user's
	opened = false;
	// the folder was empty, or emptied, when it was opened and has been locked since: every
	// capture's file in it is this run's
	std::string ignored;
	empty_old_frames(true, &ignored);
	close(fd);
	fd = -1;
	if(made_from.empty()) return;
	// rmdir takes only empty folders: anything another program put there stays
	for(std::string path = dir;; path.erase(path.rfind('/'))) {
		rmdir(path.c_str());
		if(path.size() <= made_from.size() || path.rfind('/') == std::string::npos) break;
	}
}

// Opens relative to the locked folder's descriptor, so the file lands there even if the folder is
// renamed meanwhile. The caller owns the returned descriptor; -1 means failure, with the reason in
// *error.
int FrameFolder::create(const std::string &file, std::string *error)
{
	// O_EXCL: a name that is already there, a link included, is never written through
	int out = openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if(out == -1) *error = system_error(dir + "/" + file);
	return out;
}
