// PNG files written and inspected with libpng itself, for the reader tests.
#include <csetjmp>
#include <png.h>
#include <zlib.h>
#include "png_fixture.h"

// Builds PNG files as byte strings and takes them apart again, all in memory. make_png has libpng
// write through append into a string, and png_software_and_depth has it read back through consume,
// which keeps its position in a memory_source. libpng reports an error by jumping to the setjmp
// point, so both set that point before installing their callbacks. The two png_with functions
// patch finished files at fixed offsets and compute checksums with zlib.
static void append(png_struct *png, png_byte *data, size_t len)
{
	((std::string *)png_get_io_ptr(png))->append((const char *)data, len);
}

// Nothing is buffered outside the string. A null callback would make libpng use its stdio flush on
// a pointer that is no FILE.
static void flush(png_struct *) {}

std::string make_png(int width, int height, int color_type, int bit_depth,
                     const std::vector<unsigned char> &samples, bool interlaced)
{
	std::string file;
	png_struct *png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_info *info = png_create_info_struct(png);
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return std::string();
	}
	png_set_write_fn(png, &file, append, flush);
	png_set_IHDR(png, info, width, height, bit_depth, color_type,
	             interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
	if(color_type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 2);

	// The row size follows from the samples, so they must hold whole rows and height must not be
	// 0: 8 x 2 at 1 bit is 2 bytes, 1 per row.
	size_t row_bytes = samples.size() / height;
	std::vector<png_byte *> rows(height);
	for(int y = 0; y < height; y++)
		rows[y] = (png_byte *)samples.data() + y * row_bytes;
	png_set_rows(png, info, rows.data());
	png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
	png_destroy_write_struct(&png, &info);
	return file;
}

struct memory_source {
	const std::string *file;
	size_t pos;
};

static void consume(png_struct *png, png_byte *data, size_t len)
{
	memory_source *src = (memory_source *)png_get_io_ptr(png);
	// png_error does not return. Without this check copy would deliver fewer bytes than libpng
	// asked for.
	if(src->pos + len > src->file->size()) png_error(png, "short");
	src->file->copy((char *)data, len, src->pos);
	src->pos += len;
}

bool png_software_and_depth(const std::string &file, std::string *software, int *bit_depth)
{
	memory_source src = {&file, 0};
	png_struct *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_info *info = png_create_info_struct(png);
	if(setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &src, consume);
	png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
	*bit_depth = png_get_bit_depth(png, info);
	png_text *text;
	int count = png_get_text(png, info, &text, nullptr);
	// Stays empty if there is no such chunk; of several, the last one wins.
	software->clear();
	for(int i = 0; i < count; i++) {
		if(std::string(text[i].key) == "Software") *software = text[i].text;
	}
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

static void put_be32(std::string *s, size_t pos, uint32_t v)
{
	for(int i = 0; i < 4; i++)
		(*s)[pos + i] = (char)(v >> (24 - 8 * i));
}

static uint32_t chunk_crc(const std::string &type_and_data)
{
	return crc32(0, (const unsigned char *)type_and_data.data(), type_and_data.size());
}

// the signature is 8 bytes, the header chunk 25: length, "IHDR", 13 bytes of data, checksum
const size_t ihdr_data = 16, after_ihdr = 33;

std::string png_with_size(std::string file, uint32_t width, uint32_t height)
{
	put_be32(&file, ihdr_data, width);
	put_be32(&file, ihdr_data + 4, height);
	// The checksum covers type and data but not the length: 17 bytes from offset 12, stored at 29.
	put_be32(&file, ihdr_data + 13, chunk_crc(file.substr(ihdr_data - 4, 17)));
	return file;
}

std::string png_with_chunk(const std::string &file, const char *type, const std::string &data,
                           uint32_t claimed_length)
{
	std::string chunk(4, 0);
	put_be32(&chunk, 0, claimed_length);
	chunk += std::string(type, 4) + data;
	// When more is claimed than given, a reader takes the bytes of the following chunks for the
	// missing data.
	if(claimed_length <= data.size()) {
		chunk += std::string(4, 0);
		put_be32(&chunk, chunk.size() - 4, chunk_crc(chunk.substr(4, 4 + data.size())));
	}
	return file.substr(0, after_ihdr) + chunk + file.substr(after_ihdr);
}
