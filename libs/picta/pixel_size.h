// Bytes per pixel of each format, shared by the pixmap and file code of picta.
#ifndef PICTA_PIXEL_SIZE_H_
#define PICTA_PIXEL_SIZE_H_

#include "picta2.h"

namespace picta_detail {

// 0 for a value outside the format table
inline int pixel_size(int fmt)
{
	static const int size[NUM_IMG_FMT] = {1, 3, 4, 4, 12, 16};
	return fmt >= 0 && fmt < NUM_IMG_FMT ? size[fmt] : 0;
}

} // namespace picta_detail

#endif
