// The capture's files on disk, made so that no run can destroy a file: never over one of
// the show's own inputs, an output file under a temporary name beside it until it is
// whole, and a folder of frames whose files are all created new.
#ifndef CAPTURE_FILES_H_
#define CAPTURE_FILES_H_

#include <sys/types.h>

#include <string>

// The show's input that `path` is or leads to (through links, hard links or ".."), or null.
const char *show_input_at(const std::string &path);

// An output file, written under a temporary name in the target's folder and moved into
// place whole on success, keeping the permissions of a file it replaces. Two runs to one
// target each have their own temporary: the last one to finish wins, whole.
class OutputFile {
  public:
	~OutputFile(); // removes the temporary unless it was moved into place

	// Before any work: the target can be made or, with `replace`, replaced.
	static bool check(const std::string &target, bool replace, std::string *error);
	bool create(const std::string &target, bool replace, std::string *error);
	const std::string &temporary() const { return temp; }
	bool commit(std::string *error); // into place; false keeps the temporary, named in *error

	// For a signal handler: the temporary's name while there is one, else "".
	static const char *pending_temporary();

  private:
	std::string target, temp;
	bool replace = false;
	mode_t mode = 0; // the permissions the file gets in place
};

// A folder of frames: made with its parents if missing, locked against a second run, and
// refused when it holds anything unless `replace`, which first removes the frames and
// sound an earlier run left. Its files are then created new, never through a link.
class FrameFolder {
  public:
	~FrameFolder();
	bool open(const std::string &dir, bool replace, std::string *error);
	int create(const std::string &name, std::string *error); // a new file's descriptor, or -1
	const std::string &name() const { return dir; }
	bool made() const { return !made_from.empty(); } // open made the folder
	// For a capture that wrote no frame: removes the files made in the folder and the
	// folders open made, leaving what was there before.
	void remove_made();

  private:
	std::string dir;
	std::string made_from; // the outermost folder open made, if it made any
	int fd = -1;
	bool opened = false; // locked, and empty of other files of a capture's

	bool empty_old_frames(bool replace, std::string *error);
};

#endif
