// Text header lines of the PPM and RGBE readers, read one byte at a time so that the
// binary data after the header is left unread.
#ifndef PICTA_TEXT_LINE_H_
#define PICTA_TEXT_LINE_H_

#include "picta2.h"

namespace picta_detail {

// A line ends after '\n', when size - 1 characters are in, or at end of input (a byte 0xFF
// counts as end of input). The result is NUL-terminated; false only if nothing was read.
bool read_text_line(img_io *io, char *buf, int size);

} // namespace picta_detail

#endif
