// JPEG module on libjpeg (version 62 API): RGB24 in and out, quality 75 on writing; libjpeg's
// errors jump back here instead of ending the process, and so do its warnings that the data
// ends early or is corrupt.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include "picta2.h"
#include "failure.h"
#include "format_modules.h"
#include "stream_peek.h"

using namespace picta_detail;

namespace {

const size_t dest_buf_size = 512;
// libjpeg-turbo takes its fast Huffman path only while several kilobytes are buffered
const size_t source_buf_size = 65536;

int check(img_io *io)
{
	unsigned char head[10];
	if(io_peek(io, head, sizeof head) == -1) return -1;
	static const unsigned char soi_app0[] = {0xff, 0xd8, 0xff, 0xe0};
	static const unsigned char soi_app1[] = {0xff, 0xd8, 0xff, 0xe1};
	if(memcmp(head, soi_app0, 4) == 0 || memcmp(head, soi_app1, 4) == 0) return 0;
	return memcmp(head + 6, "JFIF", 4) == 0 ? 0 : -1;
}

#ifdef JCS_ALPHA_EXTENSIONS
// libjpeg-turbo writes the opaque alpha in its colour conversion, in the same pass
const J_COLOR_SPACE rgba_color_space = JCS_EXT_RGBA;
#else
const J_COLOR_SPACE rgba_color_space = JCS_RGB; // never asked for: RGBA32 is converted
#endif

struct error_mgr {
	jpeg_error_mgr pub;
	jmp_buf jump;
	void (*warn)(j_common_ptr, int); // libjpeg's own emit_message
};

// prints libjpeg's message, keeps it as the reason and hands control back to the module
void error_exit(j_common_ptr cinfo)
{
	(*cinfo->err->output_message)(cinfo);
	char msg[JMSG_LENGTH_MAX];
	(*cinfo->err->format_message)(cinfo, msg);
	img_fail("%s", msg);
	longjmp(((error_mgr *)cinfo->err)->jump, 1);
}

// libjpeg's warnings that the picture is not the file's: it ends early (the rest decodes
// grey) or its data is damaged (rows come out garbled)
bool is_damage(int code)
{
	switch(code) {
	case JWRN_JPEG_EOF:
	case JWRN_HIT_MARKER:
	case JWRN_EXTRANEOUS_DATA:
	case JWRN_HUFF_BAD_CODE:
	case JWRN_MUST_RESYNC:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || defined(D_ARITH_CODING_SUPPORTED)
	case JWRN_ARITH_BAD_CODE:
#endif
		return true;
	default:
		return false;
	}
}

// a damaged file fails the load like an error; other warnings stay warnings
void emit_message(j_common_ptr cinfo, int msg_level)
{
	if(msg_level == -1 && is_damage(cinfo->err->msg_code)) error_exit(cinfo);
	((error_mgr *)cinfo->err)->warn(cinfo, msg_level);
}

struct source_mgr {
	jpeg_source_mgr pub;
	img_io *io;
	bool start_of_file;
	JOCTET *buf; // source_buf_size bytes from libjpeg's pool
};

void init_source(j_decompress_ptr cinfo)
{
	((source_mgr *)cinfo->src)->start_of_file = true;
}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
	source_mgr *src = (source_mgr *)cinfo->src;
	size_t got = src->io->read(src->buf, source_buf_size, src->io->uptr);
	if(got == 0) {
		if(src->start_of_file) return FALSE;
		// libjpeg's own sources warn here too: the file ended before its end-of-image marker
		WARNMS(cinfo, JWRN_JPEG_EOF);
		// a fake end-of-image marker lets decoding finish with what was received
		src->buf[0] = 0xff;
		src->buf[1] = JPEG_EOI;
		got = 2;
	}
	src->pub.next_input_byte = src->buf;
	src->pub.bytes_in_buffer = got;
	src->start_of_file = false;
	return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
	if(count <= 0) return;
	jpeg_source_mgr *src = cinfo->src;
	while(count > (long)src->bytes_in_buffer) {
		count -= (long)src->bytes_in_buffer;
		if(!fill_input_buffer(cinfo)) return;
	}
	src->next_input_byte += count;
	src->bytes_in_buffer -= count;
}

void term_source(j_decompress_ptr) {}

// fmt is IMG_FMT_RGB24, or IMG_FMT_RGBA32 where libjpeg can fill the alpha itself
int decode(img_pixmap *img, img_io *io, img_fmt fmt)
{
	jpeg_decompress_struct cinfo = {}; // destroying a zeroed struct is safe
	error_mgr err;
	source_mgr src;
	JSAMPROW *volatile rows = nullptr; // set after the jump point

	cinfo.err = jpeg_std_error(&err.pub);
	err.pub.error_exit = error_exit;
	err.warn = err.pub.emit_message;
	err.pub.emit_message = emit_message;
	if(setjmp(err.jump)) {
		free(rows);
		jpeg_destroy_decompress(&cinfo);
		return -1;
	}
	jpeg_create_decompress(&cinfo);

	src.pub.init_source = init_source;
	src.pub.fill_input_buffer = fill_input_buffer;
	src.pub.skip_input_data = skip_input_data;
	src.pub.resync_to_restart = jpeg_resync_to_restart;
	src.pub.term_source = term_source;
	src.pub.next_input_byte = nullptr;
	src.pub.bytes_in_buffer = 0;
	src.io = io;
	src.buf =
	    (JOCTET *)(*cinfo.mem->alloc_large)((j_common_ptr)&cinfo, JPOOL_PERMANENT, source_buf_size);
	cinfo.src = &src.pub;

	if(jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
		jpeg_destroy_decompress(&cinfo);
		return -1;
	}
	cinfo.out_color_space = fmt == IMG_FMT_RGB24 ? JCS_RGB : rgba_color_space;
	if(img_check_declared_size("JPEG", cinfo.image_width, cinfo.image_height) == -1 ||
	   img_set_pixels(img, cinfo.image_width, cinfo.image_height, fmt, nullptr) == -1) {
		jpeg_destroy_decompress(&cinfo);
		return -1;
	}
	rows = (JSAMPROW *)malloc(img->height * sizeof *rows);
	if(!rows) {
		jpeg_destroy_decompress(&cinfo);
		return -1;
	}
	for(int y = 0; y < img->height; y++) {
		rows[y] = (JSAMPROW)img->pixels + (size_t)y * img->width * img->pixelsz;
	}

	jpeg_start_decompress(&cinfo);
	// the rows were sized from the header: the output must be exactly that size
	if((int)cinfo.output_width != img->width || cinfo.output_components != img->pixelsz) {
		ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
	}
	while(cinfo.output_scanline < cinfo.output_height) {
		JDIMENSION left = cinfo.output_height - cinfo.output_scanline;
		jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline, left);
	}
	jpeg_finish_decompress(&cinfo);
	free(rows);
	jpeg_destroy_decompress(&cinfo);
	return 0;
}

int read(img_pixmap *img, img_io *io)
{
	return decode(img, io, IMG_FMT_RGB24);
}

struct dest_mgr {
	jpeg_destination_mgr pub;
	img_io *io;
	JOCTET buf[dest_buf_size];
};

void init_destination(j_compress_ptr cinfo)
{
	dest_mgr *dest = (dest_mgr *)cinfo->dest;
	dest->pub.next_output_byte = dest->buf;
	dest->pub.free_in_buffer = dest_buf_size;
}

// a short write is fatal: the error manager takes the writer back to its jump point
boolean empty_output_buffer(j_compress_ptr cinfo)
{
	dest_mgr *dest = (dest_mgr *)cinfo->dest;
	if(dest->io->write(dest->buf, dest_buf_size, dest->io->uptr) != dest_buf_size) {
		ERREXIT(cinfo, JERR_FILE_WRITE);
	}
	init_destination(cinfo);
	return TRUE;
}

void term_destination(j_compress_ptr cinfo)
{
	dest_mgr *dest = (dest_mgr *)cinfo->dest;
	size_t count = dest_buf_size - dest->pub.free_in_buffer;
	if(count && dest->io->write(dest->buf, count, dest->io->uptr) != count) {
		ERREXIT(cinfo, JERR_FILE_WRITE);
	}
}

int encode(img_pixmap *img, img_io *io)
{
	jpeg_compress_struct cinfo = {}; // destroying a zeroed struct is safe
	error_mgr err;
	dest_mgr dest;
	cinfo.err = jpeg_std_error(&err.pub);
	err.pub.error_exit = error_exit;
	if(setjmp(err.jump)) {
		jpeg_destroy_compress(&cinfo);
		return -1;
	}
	jpeg_create_compress(&cinfo);

	dest.pub.init_destination = init_destination;
	dest.pub.empty_output_buffer = empty_output_buffer;
	dest.pub.term_destination = term_destination;
	dest.io = io;
	cinfo.dest = &dest.pub;

	cinfo.image_width = img->width;
	cinfo.image_height = img->height;
	cinfo.input_components = 3;
	cinfo.in_color_space = JCS_RGB;
	jpeg_set_defaults(&cinfo);

	jpeg_start_compress(&cinfo, TRUE);
	while(cinfo.next_scanline < cinfo.image_height) {
		JSAMPROW row = (JSAMPROW)img->pixels + (size_t)cinfo.next_scanline * img->width * 3;
		jpeg_write_scanlines(&cinfo, &row, 1);
	}
	jpeg_finish_compress(&cinfo);
	jpeg_destroy_compress(&cinfo);
	return 0;
}

// other formats are written through an RGB24 copy
int write(img_pixmap *img, img_io *io)
{
	if(img->fmt == IMG_FMT_RGB24) return encode(img, io);
	img_pixmap copy;
	img_init(&copy);
	int res = -1;
	if(img_copy(&copy, img) == 0 && img_convert(&copy, IMG_FMT_RGB24) == 0) res = encode(&copy, io);
	img_destroy(&copy);
	return res;
}

char suffix[] = ".jpg";
ftype_module module = {suffix, check, read, write};

} // namespace

int img_register_jpeg(void)
{
	return img_register_module(&module);
}

bool picta_detail::img_is_jpeg_module(const ftype_module *mod)
{
	return mod == &module;
}

int picta_detail::img_read_jpeg_rgba(img_pixmap *img, img_io *io)
{
#ifdef JCS_ALPHA_EXTENSIONS
	return decode(img, io, IMG_FMT_RGBA32);
#else
	return decode(img, io, IMG_FMT_RGB24) == -1 ? -1 : img_convert(img, IMG_FMT_RGBA32);
#endif
}
