// Whole files as strings, for the image tests.
#ifndef TESTS_PICTA_FILE_UTIL_H_
#define TESTS_PICTA_FILE_UTIL_H_

#include <fstream>
#include <sstream>
#include <string>

inline void write_file(const std::string &name, const std::string &data)
{
	std::ofstream(name, std::ios::binary) << data;
}

// empty when the file does not exist
inline std::string read_file(const std::string &name)
{
	std::ifstream in(name, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	return s.str();
}

#endif
