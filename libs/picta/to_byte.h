// Float-to-integer steps of the pixel code: truncation toward zero, defined for any input.
#ifndef PICTA_TO_BYTE_H_
#define PICTA_TO_BYTE_H_

#include <climits>

// truncated toward zero, then clamped to 0 ... 255 (NaN gives 0)
inline unsigned char clamp_to_byte(double v)
{
	if(!(v > 0.0)) return 0;
	if(v >= 255.0) return 255;
	return (unsigned char)v;
}

// truncated toward zero without clamping to a byte; saturates at the int range (NaN gives 0)
inline int truncate_to_int(double v)
{
	if(v != v) return 0;
	if(v <= (double)INT_MIN) return INT_MIN;
	if(v >= (double)INT_MAX) return INT_MAX;
	return (int)v;
}

#endif
