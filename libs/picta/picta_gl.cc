// picta's OpenGL helpers. The four GL functions are looked up with dlsym in the process's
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

gl_gen_textures_func gl_gen_textures;
gl_bind_texture_func gl_bind_texture;
gl_tex_parameteri_func gl_tex_parameteri;
gl_tex_image2d_func gl_tex_image2d;

// -1 until all four are found; looked up again on each call until then
int load_glfunc()
{
	// glGenTextures is stored last: it doubles as the "all found" flag
	gl_gen_textures_func gen = (gl_gen_textures_func)dlsym(RTLD_DEFAULT, "glGenTextures");
	gl_bind_texture = (gl_bind_texture_func)dlsym(RTLD_DEFAULT, "glBindTexture");
	gl_tex_parameteri = (gl_tex_parameteri_func)dlsym(RTLD_DEFAULT, "glTexParameteri");
	gl_tex_image2d = (gl_tex_image2d_func)dlsym(RTLD_DEFAULT, "glTexImage2D");
	if(!gen || !gl_bind_texture || !gl_tex_parameteri || !gl_tex_image2d) {
		fprintf(stderr, "picta: failed to initialize the OpenGL helpers\n");
		return -1;
	}
	gl_gen_textures = gen;
	return 0;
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
	gl_tex_image2d(gl_texture_2d, 0, formats.intfmt, img->width, img->height, 0, formats.fmt,
	               formats.type, img->pixels);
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
