// The GL texture of an Image: power-of-two sized, mipmapped, anisotropically filtered
// where the driver offers it.
#include "image.h"

#include <GL/glew.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <vector>

static uint32_t next_pow2(uint32_t x)
{
	x--;
	x |= x >> 1;
	x |= x >> 2;
	x |= x >> 4;
	x |= x >> 8;
	x |= x >> 16;
	return x + 1;
}

static void delete_texture(unsigned int tex)
{
	glDeleteTextures(1, &tex);
}

// Without automatic mipmap generation the chain is built on the host at the
// full texture size: an image with non-power-of-two sides is copied into the
// corner of a zero-filled buffer, where the automatic path places it too.
static void build_host_mipmaps(const unsigned char *pixels, int width, int height, int tex_width,
                               int tex_height)
{
	if(tex_width == width && tex_height == height) {
		gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, tex_width, tex_height, GL_RGBA, GL_UNSIGNED_BYTE,
		                  pixels);
		return;
	}
	std::vector<unsigned char> full((size_t)tex_width * tex_height * 4, 0);
	for(int y = 0; y < height; y++) {
		memcpy(&full[(size_t)y * tex_width * 4], pixels + (size_t)y * width * 4, (size_t)width * 4);
	}
	gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, tex_width, tex_height, GL_RGBA, GL_UNSIGNED_BYTE,
	                  full.data());
}

// Asks the driver through the proxy target, which records no error: a texture it cannot make
// would otherwise leave one for the frame's error check.
static bool driver_can_make(int tex_width, int tex_height)
{
	glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, tex_width, tex_height, 0, GL_RGBA,
	             GL_UNSIGNED_BYTE, nullptr);
	GLint made_width = 0;
	glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made_width);
	return made_width != 0;
}

unsigned int Image::texture() const
{
	if(!pixels) return 0;

	if(!tex) {
		glGenTextures(1, &tex);
		set_texture_deleter(delete_texture);
	}
	if(tex_valid) return tex;

	tex_width = next_pow2(width);
	tex_height = next_pow2(height);
	if(!driver_can_make(tex_width, tex_height)) return 0;

	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

	if(GLEW_SGIS_generate_mipmap) {
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP_SGIS, 1);
		if(tex_width == width && tex_height == height) {
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_width, tex_height, 0, GL_RGBA,
			             GL_UNSIGNED_BYTE, pixels);
		} else {
			glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, tex_width, tex_height, 0, GL_RGBA,
			             GL_UNSIGNED_BYTE, nullptr);
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
			                pixels);
		}
	} else {
		build_host_mipmaps(pixels, width, height, tex_width, tex_height);
	}

	if(GLEW_EXT_texture_filter_anisotropic) {
		static float max_aniso = -1.0f;
		if(max_aniso < 0.0f) {
			glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
			printf("using anisotropic filtering: x%g\n", max_aniso);
		}
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, max_aniso);
	}

	tex_valid = true;
	return tex;
}
