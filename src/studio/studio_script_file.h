// Reading the script whole, and writing it as editors do: a temporary file beside it,
// given the old file's permissions, renamed over it, so no reader ever sees half a file.
#ifndef STUDIO_SCRIPT_FILE_H_
#define STUDIO_SCRIPT_FILE_H_

#include <sys/types.h>

#include <string>

// Which file a path names and how it was last written: a save by rename is a new file.
struct FileStamp {
	dev_t device;
	ino_t inode;
	long long mtime_ns;
	off_t size;

	bool operator==(const FileStamp &o) const
	{
		return device == o.device && inode == o.inode && mtime_ns == o.mtime_ns && size == o.size;
	}
};
bool stamp_file(const std::string &path, FileStamp *stamp);

bool read_whole_file(const std::string &path, std::string *bytes, std::string *error);
bool replace_file(const std::string &path, const std::string &bytes, std::string *error);

#endif
