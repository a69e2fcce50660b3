// Start-up options: defaults only; the command line is read by main.
#include "opt.h"

Options opt;

bool init_options(int, char **)
{
	opt.xres = 1280;
	opt.yres = 800;
	opt.fullscreen = false;
	opt.shadows = true;
	opt.reflections = true;
	return true;
}
