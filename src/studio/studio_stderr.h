// Keeps a copy of what a stretch of code writes to stderr: the libraries report their
// failures there (the compiler's log, the script's line, the image file), and the studio
// shows the same text in its UI. The text still reaches stderr, once the copy ends.
#ifndef STUDIO_STDERR_H_
#define STUDIO_STDERR_H_

#include <string>

class StderrCopy {
  public:
	StderrCopy(); // from here on, stderr goes into a memory file
	StderrCopy(const StderrCopy &) = delete;
	StderrCopy &operator=(const StderrCopy &) = delete;
	~StderrCopy() { finish(); }

	// Points stderr back where it went, writes the text there and returns it.
	std::string finish();

  private:
	int saved = -1, memory = -1;
	std::string text;
};

#endif
