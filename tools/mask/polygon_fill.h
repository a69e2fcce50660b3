// Anti-aliased polygon filling into an engine Image, for drawing masks.
#ifndef TOOLS_MASK_POLYGON_FILL_H_
#define TOOLS_MASK_POLYGON_FILL_H_

#include "jack_face.h"

class Image;

// Sets red, green and blue to the polygon's coverage of each pixel (4 x 4 samples,
// even-odd rule) wherever that is brighter than what is there; alpha stays.
void fill_polygon(Image *img, const Polygon &poly);

#endif
