// Grabbing a frame: the capture's framebuffer and flip, the show's frame function, picta.
#include "studio_grab.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <GL/glew.h>

#include "capture_framebuffer.h"
#include "capture_options.h"
#include "demo_frame.h"
#include "picta2.h"

std::string grab_file_name(unsigned int msec)
{
	char name[32];
	snprintf(name, sizeof name, "grab_%07u.png", msec);
	return name;
}

std::string frame_text(unsigned int msec)
{
	long k = (long)std::llround(msec * 60.0 / 1000.0);
	if(std::llround(k * 1000.0 / 60.0) == (long long)msec) return "frame " + std::to_string(k);
	long before = (long)(msec * 60 / 1000);
	return "between frames " + std::to_string(before) + " and " + std::to_string(before + 1);
}

bool grab_frame(unsigned int msec, const std::string &fname, std::string *error)
{
	const CaptureOptions capture_defaults; // the grab is the capture's frame at its default size
	const int grab_width = capture_defaults.width, grab_height = capture_defaults.height;
	std::vector<unsigned char> rgb((size_t)grab_width * grab_height * 3);
	{
		CaptureFramebuffer framebuffer;
		if(!framebuffer.create(grab_width, grab_height, error)) return false;
		set_projection(grab_width, grab_height);
		draw_as_in_a_window();
		// the capture's frame time: whole milliseconds, in single precision
		draw_moment((float)msec / 1000.0f);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		// drawn flipped, the rows read bottom first are the picture's top first
		glReadPixels(0, 0, grab_width, grab_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glFrontFace(GL_CCW);
	}
	// the suffix picks picta's PNG writer, so the temporary name keeps it
	std::string part = fname.substr(0, fname.rfind('.')) + ".part.png";
	if(img_save_pixels(part.c_str(), rgb.data(), grab_width, grab_height, IMG_FMT_RGB24) == -1) {
		*error = "cannot write " + part;
		remove(part.c_str());
		return false;
	}
	if(rename(part.c_str(), fname.c_str()) == -1) {
		*error = "cannot rename " + part + " to " + fname + ": " + strerror(errno);
		remove(part.c_str());
		return false;
	}
	return true;
}
