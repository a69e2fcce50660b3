// Format detection support: look at the first bytes of a stream and put the position back.
#include <cstdio>
#include "stream_peek.h"

long picta_detail::io_tell(img_io *io)
{
	return io->seek ? io->seek(0, SEEK_CUR, io->uptr) : -1;
}

int picta_detail::io_peek(img_io *io, void *buf, size_t n)
{
	long pos = io_tell(io);
	if(pos == -1) return -1;
	size_t got = io->read(buf, n, io->uptr);
	io->seek(pos, SEEK_SET, io->uptr);
	return got == n ? 0 : -1;
}
