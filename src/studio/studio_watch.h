// Watches files for saves through inotify on their folders: editors save by writing a
// new file and renaming it over the old, which a watch on the file itself would miss.
#ifndef STUDIO_WATCH_H_
#define STUDIO_WATCH_H_

#include <string>
#include <vector>

class FileWatch {
  public:
	FileWatch() = default;
	FileWatch(const FileWatch &) = delete;
	FileWatch &operator=(const FileWatch &) = delete;
	~FileWatch();

	// Paths relative to the working folder; false with the reason in *error.
	bool watch(const std::vector<std::string> &paths, std::string *error);

	// Never waits: the watched files written or renamed into place since the last call,
	// each once, in the order of their first save.
	std::vector<std::string> saved();

  private:
	int fd = -1;
	struct Folder {
		int wd;
		std::string path;
	};
	std::vector<Folder> folders;
	std::vector<std::string> files;
};

#endif
