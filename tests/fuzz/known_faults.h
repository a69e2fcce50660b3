// Inputs that only reach faults already being mended on other branches, which the image
// fuzz targets pass over so that a bounded CI run reports new faults only. Replays of saved
// inputs skip nothing. Remove each check once its mend has landed.
#ifndef TESTS_FUZZ_KNOWN_FAULTS_H_
#define TESTS_FUZZ_KNOWN_FAULTS_H_

#include <cstdint>
#include <cstring>

// A PNG text chunk whose length claims more bytes than the file has: libpng allocates all
// of it before reading.
inline bool png_text_claims_too_much(const uint8_t *data, size_t size)
{
	static const uint8_t sig[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
	if(size < 8 || memcmp(data, sig, 8) != 0) return false;
	for(size_t pos = 8; pos + 8 <= size;) {
		uint32_t len =
		    (uint32_t)data[pos] << 24 | data[pos + 1] << 16 | data[pos + 2] << 8 | data[pos + 3];
		const uint8_t *type = data + pos + 4;
		bool text =
		    !memcmp(type, "tEXt", 4) || !memcmp(type, "zTXt", 4) || !memcmp(type, "iTXt", 4);
		if(len > size - pos - 8) return text;
		pos += 12 + (size_t)len;
	}
	return false;
}

// The most pixels any JPEG frame header in the data declares; 0 when it is no JPEG.
inline unsigned long jpeg_frame_pixels(const uint8_t *data, size_t size)
{
	unsigned long most = 0;
	if(size < 4 || data[0] != 0xff || data[1] != 0xd8) return 0;
	for(size_t pos = 0; pos + 9 <= size; pos++) {
		// SOF0 to SOF15, less DHT (c4), JPG (c8) and DAC (cc)
		if(data[pos] != 0xff || data[pos + 1] < 0xc0 || data[pos + 1] > 0xcf) continue;
		if(data[pos + 1] == 0xc4 || data[pos + 1] == 0xc8 || data[pos + 1] == 0xcc) continue;
		unsigned long height = data[pos + 5] << 8 | data[pos + 6];
		unsigned long width = data[pos + 7] << 8 | data[pos + 8];
		if(width * height > most) most = width * height;
	}
	return most;
}

// A JPEG frame header declaring more than 16384 x 16384 pixels: the reader allocates and
// fills them all, whatever the file's size.
inline bool jpeg_claims_too_many_pixels(const uint8_t *data, size_t size)
{
	return jpeg_frame_pixels(data, size) > 16384ul * 16384ul;
}

inline bool needs_known_image_fault(const uint8_t *data, size_t size)
{
#ifdef FUZZ_REPLAY
	(void)data;
	(void)size;
	return false;
#else
	return png_text_claims_too_much(data, size) || jpeg_claims_too_many_pixels(data, size);
#endif
}

#endif
