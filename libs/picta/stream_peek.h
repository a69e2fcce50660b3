// Format detection support: look at the first bytes of a stream and put the position back.
#ifndef PICTA_STREAM_PEEK_H_
#define PICTA_STREAM_PEEK_H_

#include "picta2.h"

// picta's own helpers, in a namespace so no program's names meet them
namespace picta_detail {

// current position, or -1 when the stream cannot seek
long io_tell(img_io *io);

// reads exactly n bytes and seeks back; -1 if fewer came or the stream cannot seek
int io_peek(img_io *io, void *buf, size_t n);

} // namespace picta_detail

#endif
