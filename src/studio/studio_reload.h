// Loading the show's files again while it runs: the script, the shader pair and the two
// image files. What fails to load leaves the last good version in use, with the reason
// kept until the next good save; what is replaced is deleted, GL names and all.
#ifndef STUDIO_RELOAD_H_
#define STUDIO_RELOAD_H_

#include <map>
#include <string>
#include <vector>

const std::vector<std::string> &reloadable_files();

class ShowReloader {
  public:
	enum Result { UNCHANGED, FAILED, SCRIPT, PICTURE };

	// Loads one of reloadable_files() again into the show's world. A new script is linked
	// to the ramps but not yet brought to any time: that is the caller's part.
	Result reload(const std::string &file);

	// The standing reasons, one per part of the show that failed, oldest first.
	std::vector<std::string> errors() const;

  private:
	std::map<std::string, std::string> failures; // part -> reason
	std::vector<std::string> order;              // parts in the order they failed
	void note(const std::string &part, const std::string &reason);
};

// Gives the heap's free memory back to the system when there is much of it: what a huge
// script and the frames that drew it used stays with the process otherwise. True if it did.
bool trim_heap();

// How many GL programs, shaders and textures exist, by probing names: a check that
// reloading leaks none.
struct GlObjectCount {
	int programs, shaders, textures;
};
GlObjectCount count_gl_objects();

#endif
