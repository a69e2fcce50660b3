// Text header lines of the PPM and RGBE readers, read one byte at a time.
#include "text_line.h"

bool picta_detail::read_text_line(img_io *io, char *buf, int size)
{
	int len = 0;
	while(len < size - 1) {
		unsigned char c;
		if(io->read(&c, 1, io->uptr) != 1 || c == 0xff) break;
		buf[len++] = (char)c;
		if(c == '\n') break;
	}
	buf[len] = 0;
	return len > 0;
}
