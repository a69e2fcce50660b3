// -q: nothing on either stream when the capture succeeds. The libraries print progress
// lines on standard output and notes (shader compiles) on standard error; the first go
// nowhere, the second are held while the world is built and shown only if that fails.
#ifndef CAPTURE_QUIET_H_
#define CAPTURE_QUIET_H_

#include <cstdio>
#include <string>

bool silence_standard_output(std::string *error); // onto the null device, by descriptor

// Standard error goes into a temporary file from hold() to release().
class HeldMessages {
  public:
	~HeldMessages() { release(false); }
	bool hold(std::string *error);
	void release(bool show); // back to the real standard error, with what was held if show

  private:
	int saved = -1;
	std::FILE *held = nullptr;
};

#endif
