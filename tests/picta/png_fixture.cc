// PNG files written and inspected with libpng itself, for the reader tests.
#include <csetjmp>
#include <png.h>
#include "png_fixture.h"

static void append(png_struct *png, png_byte *data, size_t len)
{
	((std::string *)png_get_io_ptr(png))->append((const char *)data, len);
}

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
	software->clear();
	for(int i = 0; i < count; i++) {
		if(std::string(text[i].key) == "Software") *software = text[i].text;
	}
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}
