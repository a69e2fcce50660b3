// picta's OpenGL helpers. The GL functions are looked up with dlsym in the process's
// global scope, so programs without OpenGL can link picta and simply never call these.
#include <dlfcn.h>
#include "picta_gl.h"

namespace {

const unsigned int gl_texture_2d = 0x0de1;
const unsigned int gl_texture_mag_filter = 0x2800;
const unsigned int gl_texture_min_filter = 0x2801;
const unsigned int gl_texture_wrap_s = 0x2802;
const unsigned int gl_texture_wrap_t = 0x2803;
const int gl_linear = 0x2601;
const int gl_repeat = 0x2901;
const unsigned int gl_unpack_row_length = 0x0cf2;
const unsigned int gl_unpack_skip_rows = 0x0cf3;
const unsigned int gl_unpack_skip_pixels = 0x0cf4;
const unsigned int gl_unpack_alignment = 0x0cf5;

struct gl_formats {
	unsigned int fmt, type, intfmt;
};

// GL_LUMINANCE, GL_RGB, GL_RGBA; GL_UNSIGNED_BYTE, GL_FLOAT; the ARB float internal formats
const gl_formats format_table[NUM_IMG_FMT] = {
    {0x1909, 0x1401, 0x1909}, {0x1907, 0x1401, 0x1907}, {0x1908, 0x1401, 0x1908},
    {0x1909, 0x1406, 0x8818}, {0x1907, 0x1406, 0x8815}, {0x1908, 0x1406, 0x8814},
};

gl_formats formats_of(img_fmt fmt)
{
	if(fmt < 0 || fmt >= NUM_IMG_FMT) return gl_formats{0, 0, 0};
	return format_table[fmt];
}

typedef void (*gl_gen_textures_func)(int, unsigned int *);
typedef void (*gl_bind_texture_func)(unsigned int, unsigned int);
typedef void (*gl_tex_parameteri_func)(unsigned int, unsigned int, int);
typedef void (*gl_tex_image2d_func)(unsigned int, int, int, int, int, int, unsigned int,
                                    unsigned int, const void *);
typedef void (*gl_pixel_storei_func)(unsigned int, int);
typedef void (*gl_get_integerv_func)(unsigned int, int *);

gl_gen_textures_func gl_gen_textures;
gl_bind_texture_func gl_bind_texture;
gl_tex_parameteri_func gl_tex_parameteri;
gl_tex_image2d_func gl_tex_image2d;
gl_pixel_storei_func gl_pixel_storei;
gl_get_integerv_func gl_get_integerv;

// -1 until all are found; looked up again on each call until then
int load_glfunc()
{
	// glGenTextures is stored last: it doubles as the "all found" flag
	gl_gen_textures_func gen = (gl_gen_textures_func)dlsym(RTLD_DEFAULT, "glGenTextures");
	gl_bind_texture = (gl_bind_texture_func)dlsym(RTLD_DEFAULT, "glBindTexture");
	gl_tex_parameteri = (gl_tex_parameteri_func)dlsym(RTLD_DEFAULT, "glTexParameteri");
	gl_tex_image2d = (gl_tex_image2d_func)dlsym(RTLD_DEFAULT, "glTexImage2D");
	gl_pixel_storei = (gl_pixel_storei_func)dlsym(RTLD_DEFAULT, "glPixelStorei");
	gl_get_integerv = (gl_get_integerv_func)dlsym(RTLD_DEFAULT, "glGetIntegerv");
	if(!gen || !gl_bind_texture || !gl_tex_parameteri || !gl_tex_image2d || !gl_pixel_storei ||
	   !gl_get_integerv) {
		fprintf(stderr, "picta: failed to initialize the OpenGL helpers\n");
		return -1;
	}
	gl_gen_textures = gen;
	return 0;
}

// The unpack state that decides how GL walks the pixels; rows are tightly packed, so their
// alignment is the largest power of two, up to 8, that divides the row's bytes.
struct unpack_state {
	int alignment, row_length, skip_rows, skip_pixels;
};

unpack_state get_unpack_state()
{
	unpack_state state;
	gl_get_integerv(gl_unpack_alignment, &state.alignment);
	gl_get_integerv(gl_unpack_row_length, &state.row_length);
	gl_get_integerv(gl_unpack_skip_rows, &state.skip_rows);
	gl_get_integerv(gl_unpack_skip_pixels, &state.skip_pixels);
	return state;
}

void set_unpack_state(const unpack_state &state)
{
	gl_pixel_storei(gl_unpack_alignment, state.alignment);
	gl_pixel_storei(gl_unpack_row_length, state.row_length);
	gl_pixel_storei(gl_unpack_skip_rows, state.skip_rows);
	gl_pixel_storei(gl_unpack_skip_pixels, state.skip_pixels);
}

unpack_state tight_rows(const img_pixmap *img)
{
	long row_bytes = (long)img->width * img->pixelsz;
	int alignment = 8;
	while(row_bytes % alignment) {
		alignment /= 2;
	}
	return unpack_state{alignment, 0, 0, 0};
}

} // namespace

unsigned int img_fmt_glfmt(img_fmt fmt)
{
	return formats_of(fmt).fmt;
}

unsigned int img_fmt_gltype(img_fmt fmt)
{
	return formats_of(fmt).type;
}

unsigned int img_fmt_glintfmt(img_fmt fmt)
{
	return formats_of(fmt).intfmt;
}

unsigned int img_glfmt(img_pixmap *img)
{
	return img_fmt_glfmt(img->fmt);
}

unsigned int img_gltype(img_pixmap *img)
{
	return img_fmt_gltype(img->fmt);
}

unsigned int img_glintfmt(img_pixmap *img)
{
	return img_fmt_glintfmt(img->fmt);
}

unsigned int img_gltexture(img_pixmap *img)
{
	if(!gl_gen_textures && load_glfunc() == -1) return 0;

	gl_formats formats = formats_of(img->fmt);
	unsigned int tex;
	gl_gen_textures(1, &tex);
	gl_bind_texture(gl_texture_2d, tex);
	gl_tex_parameteri(gl_texture_2d, gl_texture_min_filter, gl_linear);
	gl_tex_parameteri(gl_texture_2d, gl_texture_mag_filter, gl_linear);
	gl_tex_parameteri(gl_texture_2d, gl_texture_wrap_s, gl_repeat);
	gl_tex_parameteri(gl_texture_2d, gl_texture_wrap_t, gl_repeat);
	unpack_state caller = get_unpack_state();
	set_unpack_state(tight_rows(img));
	gl_tex_image2d(gl_texture_2d, 0, formats.intfmt, img->width, img->height, 0, formats.fmt,
	               formats.type, img->pixels);
	set_unpack_state(caller);
	return tex;
}

// fills a local pixmap with one of the readers and makes a texture of it
template <typename Source>
static unsigned int texture_from(int (*reader)(img_pixmap *, Source), Source source)
{
	img_pixmap img;
	img_init(&img);
	unsigned int tex = 0;
	if(reader(&img, source) != -1) tex = img_gltexture(&img);
	img_destroy(&img);
	return tex;
}

unsigned int img_gltexture_load(const char *fname)
{
	return texture_from(img_load, fname);
}

unsigned int img_gltexture_read_file(FILE *fp)
{
	return texture_from(img_read_file, fp);
}

unsigned int img_gltexture_read(img_io *io)
{
	return texture_from(img_read, io);
}
