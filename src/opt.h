// Start-up options of the show. The window size is fixed in main, so nothing reads them yet.
#ifndef OPT_H_
#define OPT_H_

struct Options {
	int xres, yres;
	bool fullscreen;
	bool shadows, reflections;
};

extern Options opt;

bool init_options(int argc, char **argv);

#endif
