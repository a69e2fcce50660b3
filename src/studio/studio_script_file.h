// Reading the script whole, and writing it as editors do: a temporary file beside it,
// given the old file's permissions, renamed over it, so no reader ever sees half a file.
#ifndef STUDIO_SCRIPT_FILE_H_
#define STUDIO_SCRIPT_FILE_H_

#include <string>

bool read_whole_file(const std::string &path, std::string *bytes, std::string *error);
bool replace_file(const std::string &path, const std::string &bytes, std::string *error);

#endif
