// Loading and saving images by file name, stdio stream or caller-supplied callbacks.
// Saving writes a temporary file beside the target and renames it into place (POSIX).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "picta2.h"
#include "failure.h"
#include "format_modules.h"
#include "pixel_size.h"

using namespace picta_detail;

static size_t def_read(void *buf, size_t bytes, void *uptr)
{
	return uptr ? fread(buf, 1, bytes, (FILE *)uptr) : 0;
}

static size_t def_write(void *buf, size_t bytes, void *uptr)
{
	return uptr ? fwrite(buf, 1, bytes, (FILE *)uptr) : 0;
}

static long def_seek(long offset, int whence, void *uptr)
{
	if(!uptr || fseek((FILE *)uptr, offset, whence) == -1) return -1;
	return ftell((FILE *)uptr);
}

static img_io stdio_io(FILE *fp)
{
	return img_io{fp, def_read, def_write, def_seek};
}

void img_io_set_user_data(img_io *io, void *uptr)
{
	io->uptr = uptr;
}

void img_io_set_read_func(img_io *io, size_t (*read)(void *, size_t, void *))
{
	io->read = read;
}

void img_io_set_write_func(img_io *io, size_t (*write)(void *, size_t, void *))
{
	io->write = write;
}

void img_io_set_seek_func(img_io *io, long (*seek)(long, int, void *))
{
	io->seek = seek;
}

// a module that fails without saying why still leaves a reason naming its format
static int read_with(ftype_module *mod, img_pixmap *img, img_io *io, bool want_rgba)
{
	unsigned long reasons = img_fail_count();
	int res =
	    want_rgba && img_is_jpeg_module(mod) ? img_read_jpeg_rgba(img, io) : mod->read(img, io);
	if(res == -1 && img_fail_count() == reasons)
		img_fail("damaged or unsupported %s file", mod->suffix);
	return res;
}

// the reader of the stream's format; a JPEG wanted as RGBA32 is decoded into it directly
static int read_stream(img_pixmap *img, img_io *io, bool want_rgba)
{
	ftype_module *mod = img_find_format_module(io);
	if(!mod) {
		img_fail("unrecognised format");
		return -1;
	}
	return read_with(mod, img, io, want_rgba);
}

// Opening does not wait for a writer on a FIFO, and only a regular file is read: a FIFO or a
// device would never end, a directory fails midway.
static FILE *open_regular(const char *fname)
{
	int fd = open(fname, O_RDONLY | O_NONBLOCK | O_NOCTTY);
	if(fd == -1) {
		img_fail("%s", errno == ENOENT ? "no such file" : strerror(errno));
		return nullptr;
	}
	struct stat st;
	FILE *fp = nullptr;
	if(fstat(fd, &st) == -1) {
		img_fail("%s", strerror(errno));
	} else if(!S_ISREG(st.st_mode)) {
		img_fail("not a regular file");
	} else if(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1 ||
	          !(fp = fdopen(fd, "rb"))) {
		img_fail("%s", strerror(errno));
	}
	if(!fp) close(fd);
	return fp;
}

static int load_file(img_pixmap *img, const char *fname, bool want_rgba)
{
	FILE *fp = open_regular(fname);
	if(!fp) return -1;
	img_io io = stdio_io(fp);
	int res = read_stream(img, &io, want_rgba);
	fclose(fp);
	return res;
}

int img_read(img_pixmap *img, img_io *io)
{
	return read_stream(img, io, false);
}

int img_read_file(img_pixmap *img, FILE *fp)
{
	img_io io = stdio_io(fp);
	return img_read(img, &io);
}

int img_load(img_pixmap *img, const char *fname)
{
	return load_file(img, fname, false);
}

void *img_load_pixels(const char *fname, int *xsz, int *ysz, img_fmt fmt)
{
	img_pixmap img;
	img_init(&img);
	if(load_file(&img, fname, fmt == IMG_FMT_RGBA32) == -1 || img_convert(&img, fmt) == -1) {
		img_destroy(&img);
		return nullptr;
	}
	*xsz = img.width;
	*ysz = img.height;
	void *pix = img.pixels;
	img.pixels = nullptr;
	img_destroy(&img);
	return pix;
}

void img_free_pixels(void *pix)
{
	free(pix);
}

// the writers trust the description: pixels present, a size, a known format
static bool writable(const img_pixmap *img)
{
	return img->pixels && img->width > 0 && img->height > 0 && pixel_size(img->fmt) > 0 &&
	       img->pixelsz == pixel_size(img->fmt);
}

// The module chosen by the name's suffix, or the one at the head of the list; null, with the
// reason recorded, when it has no writer or the pixmap cannot be written.
static ftype_module *writer_module(img_pixmap *img)
{
	ftype_module *mod = img->name ? img_guess_format(img->name) : nullptr;
	if(!mod) mod = img_get_module(0);
	if(!mod || !mod->write) {
		img_fail_no_writer(img->name);
		return nullptr;
	}
	if(!writable(img)) {
		img_fail("no pixels, no size or an unknown pixel format");
		return nullptr;
	}
	return mod;
}

// a writer that fails without saying why still leaves a reason naming its format
static int write_with(ftype_module *mod, img_pixmap *img, img_io *io)
{
	unsigned long reasons = img_fail_count();
	int res = mod->write(img, io);
	if(res == -1 && img_fail_count() == reasons) img_fail("the %s writer failed", mod->suffix);
	return res;
}

int img_write(img_pixmap *img, img_io *io)
{
	ftype_module *mod = writer_module(img);
	return mod ? write_with(mod, img, io) : -1;
}

int img_write_file(img_pixmap *img, FILE *fp)
{
	img_io io = stdio_io(fp);
	return img_write(img, &io);
}

// A new file beside path, named into tmpname, with the mode fopen would give it, or the mode of
// the file it is to replace; null when none can be made.
static FILE *create_temporary(const char *path, char *tmpname, size_t size)
{
	static unsigned int serial;
	struct stat old;
	bool replaces = stat(path, &old) == 0;
	for(int tries = 0; tries < 100; tries++) {
		int len = snprintf(tmpname, size, "%s.%ld-%u.tmp", path, (long)getpid(), serial++);
		if(len < 0 || (size_t)len >= size) break;
		// owner-only until it has the old file's mode: never readable by more than that was
		int fd = open(tmpname, O_WRONLY | O_CREAT | O_EXCL, replaces ? 0600 : 0666);
		if(fd == -1) {
			if(errno == EEXIST) continue;
			img_fail("%s", strerror(errno));
			return nullptr;
		}
		FILE *fp = nullptr;
		if((replaces && fchmod(fd, old.st_mode & 07777) == -1) || !(fp = fdopen(fd, "wb"))) {
			img_fail("%s", strerror(errno));
			close(fd);
			unlink(tmpname);
		}
		return fp;
	}
	img_fail("no temporary file name is free");
	return nullptr;
}

// the writer's result; a failure to complete the file counts as the writer's
static int write_and_close(ftype_module *mod, img_pixmap *img, FILE *fp)
{
	img_io io = stdio_io(fp);
	int res = write_with(mod, img, &io);
	if(fclose(fp) == EOF && res != -1) {
		img_fail("%s", strerror(errno));
		res = -1;
	}
	return res;
}

// The old file is replaced only by a complete new one: a failed write leaves it as it was.
static int write_replacing(ftype_module *mod, img_pixmap *img, const char *path)
{
	size_t size = strlen(path) + 32;
	char *tmpname = (char *)malloc(size);
	if(!tmpname) img_fail("out of memory");
	FILE *fp = tmpname ? create_temporary(path, tmpname, size) : nullptr;
	int res = fp ? write_and_close(mod, img, fp) : -1;
	if(fp && res != -1 && rename(tmpname, path) == -1) {
		img_fail("%s", strerror(errno));
		res = -1;
	}
	if(fp && res == -1) unlink(tmpname);
	free(tmpname);
	return res;
}

int img_save(img_pixmap *img, const char *fname)
{
	if(img_set_name(img, fname) == -1) {
		img_fail("out of memory");
		return -1;
	}
	// an existing file is left alone when its name selects no format we can write
	ftype_module *mod = writer_module(img);
	if(!mod) return -1;

	// devices and pipes have no contents to keep and must not be replaced: written in place
	struct stat st;
	if(stat(fname, &st) == 0 && !S_ISREG(st.st_mode)) {
		FILE *fp = fopen(fname, "wb");
		if(!fp) {
			img_fail("%s", strerror(errno));
			return -1;
		}
		return write_and_close(mod, img, fp);
	}
	// a link keeps pointing at the new file: the file it names is the one replaced
	char *path = realpath(fname, nullptr);
	int res = write_replacing(mod, img, path ? path : fname);
	free(path);
	return res;
}

int img_save_pixels(const char *fname, void *pix, int xsz, int ysz, img_fmt fmt)
{
	// describes the caller's buffer without copying it; the caller keeps it
	img_pixmap img;
	img_init(&img);
	img.pixels = pix;
	img.width = xsz;
	img.height = ysz;
	img.fmt = fmt;
	img.pixelsz = pixel_size(fmt);
	int res = img_save(&img, fname);
	img.pixels = nullptr;
	img_destroy(&img);
	return res;
}
