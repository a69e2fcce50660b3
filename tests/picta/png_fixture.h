// PNG files of any colour type, bit depth and interlacing, written with libpng itself,
// so the reader is tested against files it did not write.
#ifndef TESTS_PICTA_PNG_FIXTURE_H_
#define TESTS_PICTA_PNG_FIXTURE_H_

#include <cstdint>
#include <string>
#include <vector>

// samples are given as stored in the file: big-endian for 16 bits, palette indices
// for a palette image (which gets a two-entry palette)
std::string make_png(int width, int height, int color_type, int bit_depth,
                     const std::vector<unsigned char> &samples, bool interlaced = false);

// the "Software" text chunk and the bit depth of a PNG in memory; false if unreadable
bool png_software_and_depth(const std::string &file, std::string *software, int *bit_depth);

// the file with its header claiming width x height (checksum fixed), the data unchanged
std::string png_with_size(std::string file, uint32_t width, uint32_t height);

// the file with a chunk of the given type and data inserted after the header; its length
// field claims claimed_length bytes, and no checksum follows when that is more than given
std::string png_with_chunk(const std::string &file, const char *type, const std::string &data,
                           uint32_t claimed_length);

#endif
