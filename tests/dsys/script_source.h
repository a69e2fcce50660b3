// Loads a timeline from script text held in memory, as the stream opener sees it.
#ifndef SCRIPT_SOURCE_H_
#define SCRIPT_SOURCE_H_

#include <stdio.h>
#include <string>

#include "dsys.h"

inline struct dsys_demo *load_script(const std::string &text)
{
	FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
	if(!fp) return 0;
	struct dsys_demo *demo = dsys_open_stream(fp);
	fclose(fp);
	return demo;
}

#endif
