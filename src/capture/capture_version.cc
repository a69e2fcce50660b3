/*
 * Joins the caller's program name to fixed text.
 */
#include "capture_version.h"

std::string version_text(const char *program)
{
	// GOURDFALL_VERSION must be a string literal to join its neighbours.
	return std::string(program) + " " GOURDFALL_VERSION "\n" +
	       "Copyright 2026 the gourdfall authors.\n"
	       "Licence MIT: free to use, change and pass on; see the LICENSE file.\n";
}
