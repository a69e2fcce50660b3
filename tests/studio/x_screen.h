// What the X server shows: the root window read through Xlib, as RGB rows top-down.
#ifndef TESTS_STUDIO_X_SCREEN_H_
#define TESTS_STUDIO_X_SCREEN_H_

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

struct Screenshot {
	int width = 0, height = 0;
	std::vector<unsigned char> rgb;

	const unsigned char *at(int x, int y) const { return &rgb[((size_t)y * width + x) * 3]; }
};

// The whole screen of $DISPLAY; false when it cannot be read.
inline bool take_screenshot(Screenshot *shot)
{
	Display *dpy = XOpenDisplay(nullptr);
	if(!dpy) return false;
	Window root = DefaultRootWindow(dpy);
	XWindowAttributes attr;
	XGetWindowAttributes(dpy, root, &attr);
	XImage *img = XGetImage(dpy, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
	if(img) {
		shot->width = attr.width;
		shot->height = attr.height;
		shot->rgb.resize((size_t)attr.width * attr.height * 3);
		unsigned char *out = shot->rgb.data();
		for(int y = 0; y < attr.height; y++) {
			for(int x = 0; x < attr.width; x++) {
				unsigned long p = XGetPixel(img, x, y);
				*out++ = (p & img->red_mask) >> 16;
				*out++ = (p & img->green_mask) >> 8;
				*out++ = p & img->blue_mask;
			}
		}
		XDestroyImage(img);
	}
	XCloseDisplay(dpy);
	return img != nullptr;
}

// The pixels of a window at (x0, y0) on the screen, w x h, in the window's own rows and
// columns; what lies off the screen is black. GLUT windows on a screen without a window
// manager sit at (-1, -1).
inline Screenshot window_part(const Screenshot &screen, int x0, int y0, int w, int h)
{
	Screenshot win;
	win.width = w;
	win.height = h;
	win.rgb.assign((size_t)w * h * 3, 0);
	for(int y = 0; y < h; y++) {
		for(int x = 0; x < w; x++) {
			int sx = x + x0, sy = y + y0;
			if(sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
			const unsigned char *p = screen.at(sx, sy);
			std::copy(p, p + 3, &win.rgb[((size_t)y * w + x) * 3]);
		}
	}
	return win;
}

#endif
