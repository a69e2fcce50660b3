// The programs' --version text, GNU style: name and version, then copyright and licence.
#ifndef CAPTURE_VERSION_H_
#define CAPTURE_VERSION_H_

#include <string>

std::string version_text(const char *program); // "gourdfall-capture 1.1\n..."

#endif
