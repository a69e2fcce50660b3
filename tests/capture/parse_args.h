// The capture's options parsed from a list of words, as from its command line.
#ifndef PARSE_ARGS_H_
#define PARSE_ARGS_H_

#include <string>
#include <vector>

#include "capture_options.h"

inline bool parse(std::vector<std::string> args, CaptureOptions *opt, std::string *error)
{
	args.insert(args.begin(), "gourdfall-capture");
	std::vector<char *> argv;
	for(std::string &a : args)
		argv.push_back(a.data());
	argv.push_back(nullptr);
	return parse_capture_options((int)args.size(), argv.data(), opt, error);
}

#endif
