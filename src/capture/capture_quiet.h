// -q: nothing on either stream when the capture succeeds. The libraries print progress
// lines on standard output and notes (shader compiles) on standard error; the first go
// nowhere, the second are held while the world is built and shown only if that fails.
// The studio holds the same notes while it reloads a file, for its overlay.
#ifndef CAPTURE_QUIET_H_
#define CAPTURE_QUIET_H_

#include <string>

bool silence_standard_output(std::string *error); // onto the null device, by descriptor

// Standard error goes into a memory file from hold() to release(): that needs no folder
// and never blocks the writer.
class HeldMessages {
  public:
	HeldMessages() = default;
	HeldMessages(const HeldMessages &) = delete;
	HeldMessages &operator=(const HeldMessages &) = delete;
	~HeldMessages() { release(); }

	bool hold(std::string *error); // false, with the reason, leaves standard error as it was
	std::string release();         // back to the real standard error; what was held

  private:
	int saved = -1, memory = -1;
};

#endif
