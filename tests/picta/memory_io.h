// An img_io over a byte string in memory, for the image tests and the fuzz targets.
// A write limit makes short writes happen on demand.
#ifndef TESTS_PICTA_MEMORY_IO_H_
#define TESTS_PICTA_MEMORY_IO_H_

#include <cstdint>
#include <cstring>
#include <string>
#include "picta2.h"

struct memory_stream {
	std::string data;
	size_t pos = 0;
	size_t write_limit = SIZE_MAX;
};

inline size_t memory_read(void *buf, size_t bytes, void *uptr)
{
	memory_stream *s = (memory_stream *)uptr;
	size_t count = s->pos < s->data.size() ? s->data.size() - s->pos : 0;
	if(count > bytes) count = bytes;
	memcpy(buf, s->data.data() + s->pos, count);
	s->pos += count;
	return count;
}

inline size_t memory_write(void *buf, size_t bytes, void *uptr)
{
	memory_stream *s = (memory_stream *)uptr;
	size_t room = s->write_limit > s->data.size() ? s->write_limit - s->data.size() : 0;
	size_t count = bytes < room ? bytes : room;
	s->data.append((const char *)buf, count);
	s->pos = s->data.size();
	return count;
}

inline long memory_seek(long offset, int whence, void *uptr)
{
	memory_stream *s = (memory_stream *)uptr;
	long base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? (long)s->pos : (long)s->data.size());
	if(base + offset < 0) return -1;
	s->pos = base + offset;
	return (long)s->pos;
}

inline img_io memory_io(memory_stream *s)
{
	img_io io;
	img_io_set_user_data(&io, s);
	img_io_set_read_func(&io, memory_read);
	img_io_set_write_func(&io, memory_write);
	img_io_set_seek_func(&io, memory_seek);
	return io;
}

// img_read of a whole file held in memory
inline int read_memory(const std::string &file, img_pixmap *img)
{
	memory_stream s;
	s.data = file;
	img_io io = memory_io(&s);
	return img_read(img, &io);
}

// img_write under a name whose suffix picks the format; empty on failure
inline std::string write_memory(img_pixmap *img, const char *name)
{
	memory_stream s;
	img_io io = memory_io(&s);
	if(img_set_name(img, name) == -1 || img_write(img, &io) == -1) return std::string();
	return s.data;
}

#endif
