// The compression level a PNG file's image data declares in its zlib header (RFC 1950
// FLEVEL): 0 fastest, 1 fast, 2 default, 3 smallest.
#ifndef TESTS_PNG_ZLIB_LEVEL_H_
#define TESTS_PNG_ZLIB_LEVEL_H_

#include <cstdint>
#include <string>

// -1 if the file holds no image data chunk
inline int png_zlib_level(const std::string &png)
{
	for(size_t pos = 8; pos + 12 <= png.size();) {
		const unsigned char *p = (const unsigned char *)png.data() + pos;
		uint32_t length = (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
		if(std::string((const char *)p + 4, 4) == "IDAT" && length >= 2) return p[9] >> 6;
		pos += 12 + (size_t)length;
	}
	return -1;
}

#endif
