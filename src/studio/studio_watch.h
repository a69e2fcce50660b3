// Watches files for saves through inotify on their folders: editors save by writing a
// new file and renaming it over the old, which a watch on the file itself would miss. A
// save is reported once the file has been still for a while, so that a burst of writes (a
// save in parts, many saves in a row) is loaded once, whole; a folder renamed away and
// made again is watched again.
#ifndef STUDIO_WATCH_H_
#define STUDIO_WATCH_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class FileWatch {
  public:
	using Clock = std::chrono::steady_clock;
	static constexpr std::chrono::milliseconds settle{100}; // still this long: saved

	FileWatch() = default;
	FileWatch(const FileWatch &) = delete;
	FileWatch &operator=(const FileWatch &) = delete;
	~FileWatch();

	// Paths relative to the working folder; false with the reason in *error.
	bool watch(const std::vector<std::string> &paths, std::string *error);

	// Never waits: the watched files written or renamed into place and still since, each
	// once, in the order of their first write.
	std::vector<std::string> saved();

	// A write is waiting to settle: look again soon.
	bool pending() const { return !writes.empty(); }

  private:
	int fd = -1;
	struct Folder {
		int wd;
		std::string path;
		dev_t dev;
		ino_t ino;
	};
	struct Write {
		std::string path;
		Clock::time_point last;
	};
	std::vector<Folder> folders;
	std::vector<std::string> files;
	std::vector<Write> writes;

	bool add_folder(Folder *folder, std::string *error);
	void rewatch_replaced();
	void written(const std::string &path, Clock::time_point now);
};

#endif
