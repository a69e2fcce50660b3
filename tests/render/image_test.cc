// Image pixels and textures against the real driver: texture sizes, corner
// placement, both mipmap paths, re-upload, and the pixel operations.
#include "gl_context.h"
#include "image.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A w x h image whose every byte is distinct-ish: byte i is i * 7 mod 251.
Image pattern_image(int w, int h)
{
	Image img;
	img.create(w, h, nullptr);
	for(int i = 0; i < w * h * 4; i++)
		img.pixels[i] = (unsigned char)(i * 7 % 251);
	return img;
}

std::vector<unsigned char> texture_level(int level, int *w, int *h)
{
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, w);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, h);
	std::vector<unsigned char> texels((size_t)*w * *h * 4);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	return texels;
}

// The image must sit in the texture's corner: row y of the image is row y of the texture.
void expect_in_corner(const Image &img, const std::vector<unsigned char> &texels, int tex_w)
{
	for(int y = 0; y < img.height; y++) {
		const unsigned char *src = img.pixels + (size_t)y * img.width * 4;
		const unsigned char *dst = texels.data() + (size_t)y * tex_w * 4;
		ASSERT_EQ(std::vector<unsigned char>(src, src + img.width * 4),
		          std::vector<unsigned char>(dst, dst + img.width * 4))
		    << "row " << y;
	}
}

class ImageTexture : public testing::TestWithParam<bool> {
  protected:
	void SetUp() override
	{
		gl_test_context();
		auto_mipmap = GLEW_SGIS_generate_mipmap;
		// the host-side build is taken when the driver lacks automatic mipmaps
		__GLEW_SGIS_generate_mipmap = GetParam() ? auto_mipmap : GL_FALSE;
	}
	void TearDown() override
	{
		__GLEW_SGIS_generate_mipmap = auto_mipmap;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	GLboolean auto_mipmap;
};

TEST_P(ImageTexture, PowerOfTwoSizesWithImageInCorner)
{
	const struct {
		int w, h, tex_w, tex_h;
	} cases[] = {{1024, 512, 1024, 512},
	             {300, 200, 512, 256},
	             {1, 1, 1, 1},
	             {5, 3, 8, 4},
	             {64, 65, 64, 128}};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image img = pattern_image(c.w, c.h);
		unsigned int tex = img.texture();
		ASSERT_NE(tex, 0u);
		EXPECT_EQ(img.texture_width(), c.tex_w);
		EXPECT_EQ(img.texture_height(), c.tex_h);

		GLint bound;
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
		EXPECT_EQ(bound, (GLint)tex);

		int w, h;
		std::vector<unsigned char> texels = texture_level(0, &w, &h);
		EXPECT_EQ(w, c.tex_w);
		EXPECT_EQ(h, c.tex_h);
		expect_in_corner(img, texels, w);

		// a complete chain down to 1x1, needed by the trilinear minification
		if(c.tex_w > 1) {
			texture_level(1, &w, &h);
			EXPECT_EQ(w, c.tex_w / 2);
		}
		GLint min_filter;
		glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
		EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
	}
}

// a texture the driver cannot make is no texture, and leaves no GL error for the frame check
TEST_P(ImageTexture, TooLargeForTheDriverMakesNoTexture)
{
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	ASSERT_GT(max_size, 0);
	const struct {
		int w, h;
		bool fits;
	} cases[] = {{max_size + 1, 1, false}, {2, max_size + 1, false}, {max_size / 2 + 1, 1, true}};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
		Image img = pattern_image(c.w, c.h);
		EXPECT_EQ(img.texture() != 0, c.fits);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
}

INSTANTIATE_TEST_SUITE_P(MipmapPaths, ImageTexture, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &info) {
	                         return info.param ? std::string("Automatic") : std::string("Host");
                         });

TEST(ImageHostMipmaps, PaddingIsZero)
{
	gl_test_context();
	GLboolean auto_mipmap = GLEW_SGIS_generate_mipmap;
	__GLEW_SGIS_generate_mipmap = GL_FALSE;
	Image img;
	img.create(3, 2, nullptr);
	clear_image(&img, 1, 1, 1, 1);
	img.texture();
	int w, h;
	std::vector<unsigned char> texels = texture_level(0, &w, &h);
	__GLEW_SGIS_generate_mipmap = auto_mipmap;
	ASSERT_EQ(w, 4);
	ASSERT_EQ(h, 2);
	for(int y = 0; y < 2; y++) {
		for(int x = 0; x < 4; x++) {
			unsigned char expect = x < 3 ? 255 : 0;
			EXPECT_EQ(texels[(y * 4 + x) * 4], expect) << x << "," << y;
		}
	}
}

TEST(ImageTextureCache, UploadsOnceUntilInvalidated)
{
	gl_test_context();
	Image img;
	img.create(2, 2, nullptr);
	clear_image(&img, 1, 0, 0, 1);
	unsigned int tex = img.texture();

	// changed pixels stay unseen until the texture is invalidated
	clear_image(&img, 0, 1, 0, 1);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(img.texture(), tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	int w, h;
	EXPECT_EQ(texture_level(0, &w, &h)[0], 255);

	img.invalidate_texture();
	EXPECT_EQ(img.texture(), tex);
	std::vector<unsigned char> texels = texture_level(0, &w, &h);
	EXPECT_EQ(texels[0], 0);
	EXPECT_EQ(texels[1], 255);

	// a new create replaces the texture name; destroy deletes it
	img.create(4, 4, nullptr);
	EXPECT_FALSE(glIsTexture(tex));
	unsigned int tex2 = img.texture();
	EXPECT_NE(tex2, 0u);
	img.destroy();
	EXPECT_FALSE(glIsTexture(tex2));
	EXPECT_EQ(img.pixels, nullptr);
	EXPECT_EQ(img.width, 0);
	EXPECT_EQ(img.texture_width(), 4);
	EXPECT_EQ(img.texture(), 0u);
	EXPECT_EQ(img.tex, 0u);
}

TEST(ImageTextureCache, EmptyImagesMakeNoTexture)
{
	gl_test_context();
	Image empty;
	EXPECT_EQ(empty.texture(), 0u);
	EXPECT_EQ(empty.tex, 0u);

	Image copy(empty);
	EXPECT_EQ(copy.pixels, nullptr);
	EXPECT_EQ(copy.texture(), 0u);
	EXPECT_TRUE(copy.create(0, 0, nullptr));
	EXPECT_FALSE(copy.create(-1, 4, nullptr));
	EXPECT_EQ(copy.pixels, nullptr);
}

TEST(ImageCopy, DeepCopiesWithOwnTexture)
{
	gl_test_context();
	Image src = pattern_image(3, 2);
	unsigned int src_tex = src.texture();

	Image copy(src);
	Image assigned;
	assigned = src;
	for(Image *img : {&copy, &assigned}) {
		ASSERT_NE(img->pixels, src.pixels);
		EXPECT_EQ(img->width, 3);
		EXPECT_EQ(img->height, 2);
		EXPECT_EQ(std::vector<unsigned char>(img->pixels, img->pixels + 24),
		          std::vector<unsigned char>(src.pixels, src.pixels + 24));
		EXPECT_EQ(img->tex, 0u);
		EXPECT_NE(img->texture(), src_tex);
	}

	Image &self = src;
	src = self;
	EXPECT_EQ(src.pixels[5], (unsigned char)(5 * 7));
}

TEST(ImageFiles, SaveAndLoadRoundTrip)
{
	Image src = pattern_image(5, 3);
	ASSERT_TRUE(src.save("roundtrip.png"));

	Image loaded = pattern_image(1, 1);
	ASSERT_TRUE(loaded.load("roundtrip.png"));
	ASSERT_EQ(loaded.width, 5);
	ASSERT_EQ(loaded.height, 3);
	EXPECT_EQ(std::vector<unsigned char>(loaded.pixels, loaded.pixels + 60),
	          std::vector<unsigned char>(src.pixels, src.pixels + 60));

	// a failed load keeps what the image held
	CaptureStderr();
	EXPECT_FALSE(loaded.load("no-such-image.png"));
	GetCapturedStderr();
	EXPECT_EQ(loaded.width, 5);
	EXPECT_EQ(loaded.pixels[59], src.pixels[59]);
}

struct Rgba {
	unsigned char r, g, b, a;
	bool operator==(const Rgba &o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream &operator<<(std::ostream &out, const Rgba &c)
{
	return out << "(" << +c.r << ", " << +c.g << ", " << +c.b << ", " << +c.a << ")";
}

Rgba pixel(const Image &img, int x, int y)
{
	const unsigned char *p = img.pixels + (y * img.width + x) * 4;
	return {p[0], p[1], p[2], p[3]};
}

TEST(ImageClear, ConvertsWithoutClamping)
{
	Image img;
	img.create(2, 3, nullptr);

	clear_image(&img);
	EXPECT_EQ(pixel(img, 1, 2), (Rgba{0, 0, 0, 1}));

	const struct {
		float r, g, b, a;
		Rgba expect;
	} cases[] = {
	    {1, 0.5f, 0, 1, {255, 127, 0, 255}},
	    {1.5f, 0, 0.25f, 0.999f, {126, 0, 63, 254}},
	    {-0.5f, 2, 0, 0, {129, 254, 0, 0}},
	};
	for(const auto &c : cases) {
		clear_image(&img, c.r, c.g, c.b, c.a);
		for(int i = 0; i < 6; i++)
			EXPECT_EQ(pixel(img, i % 2, i / 2), c.expect);
	}

	clear_image_alpha(&img, 0.5f);
	EXPECT_EQ(pixel(img, 0, 0), (Rgba{129, 254, 0, 127}));

	Image empty;
	clear_image(&empty, 1, 1, 1, 1);
	EXPECT_EQ(empty.pixels, nullptr);
}

Image solid(int w, int h, unsigned char value)
{
	Image img;
	img.create(w, h, nullptr);
	for(int i = 0; i < w * h * 4; i++)
		img.pixels[i] = value;
	return img;
}

TEST(ImageCombine, SaturatingByteOperations)
{
	const struct {
		ImgCombine op;
		float t;
		unsigned char a, b, expect;
	} cases[] = {
	    {IMG_OP_ADD, 0, 200, 100, 255},   {IMG_OP_ADD, 0, 20, 30, 50},
	    {IMG_OP_SUB, 0, 100, 200, 0},     {IMG_OP_SUB, 0, 200, 50, 150},
	    {IMG_OP_MUL, 0, 255, 255, 254},   {IMG_OP_MUL, 0, 128, 2, 1},
	    {IMG_OP_LERP, 0.5f, 0, 255, 126}, {IMG_OP_LERP, 0.5f, 255, 0, 128},
	    {IMG_OP_LERP, 1, 10, 200, 199},   {IMG_OP_LERP, 0, 10, 200, 10},
	    {IMG_OP_LERP, 2, 100, 200, 255},  {(ImgCombine)7, 0, 1, 2, 9},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE("op " + std::to_string(c.op) + " of " + std::to_string(c.a) + " and " +
		             std::to_string(c.b));
		Image a = solid(2, 2, c.a), b = solid(2, 2, c.b), dest = solid(2, 2, 9);
		dest.tex_valid = true;
		EXPECT_TRUE(combine_image(&dest, &a, &b, c.op, c.t));
		EXPECT_FALSE(dest.tex_valid);
		for(int i = 0; i < 16; i++)
			EXPECT_EQ(dest.pixels[i], c.expect) << i;

		// in place: each byte read before it is written
		EXPECT_TRUE(combine_image(&a, &a, &b, c.op, c.t));
		if(c.op <= IMG_OP_LERP) {
			EXPECT_EQ(a.pixels[15], c.expect);
		}
	}

	Image small = solid(2, 2, 0), tall = solid(2, 3, 0), dest = solid(2, 2, 5);
	EXPECT_FALSE(combine_image(&dest, &small, &tall, IMG_OP_ADD, 0));
	EXPECT_FALSE(combine_image(&dest, &tall, &small, IMG_OP_ADD, 0));
	EXPECT_EQ(dest.pixels[0], 5);
}

// A one-channel view of an image: the red bytes, row by row.
std::vector<int> reds(const Image &img)
{
	std::vector<int> out;
	for(int i = 0; i < img.width * img.height; i++)
		out.push_back(img.pixels[i * 4]);
	return out;
}

Image from_reds(int w, int h, const std::vector<int> &values)
{
	Image img = solid(w, h, 0);
	for(int i = 0; i < w * h; i++)
		img.pixels[i * 4] = (unsigned char)values[i];
	return img;
}

TEST(ImageConvolve, RowsAndColumns)
{
	const struct {
		bool horiz;
		int w, h;
		std::vector<float> kern;
		float scale;
		std::vector<int> in, expect;
		std::string message;
	} cases[] = {
	    // normalised [1 2 1]/4 blur, edge pixels repeated
	    {true, 3, 1, {1, 2, 1}, 0, {0, 255, 0}, {63, 127, 63}, ""},
	    {true, 3, 1, {1, 2, 1}, 0, {255, 255, 255}, {255, 255, 255}, ""},
	    {false, 1, 3, {1, 2, 1}, 0, {0, 255, 0}, {63, 127, 63}, ""},
	    // kern[0] weighs the left (top) neighbour: a shift right (down)
	    {true, 3, 2, {1, 0, 0}, 1, {255, 0, 0, 0, 255, 0}, {255, 255, 0, 0, 0, 255}, ""},
	    {false, 2, 3, {1, 0, 0}, 1, {255, 0, 0, 0, 0, 255}, {255, 0, 255, 0, 0, 0}, ""},
	    // an explicit scale, clamped to a byte
	    {true, 2, 1, {1}, 4, {100, 20}, {255, 80}, ""},
	    // a one-pixel-wide image: every tap reads the same pixel
	    {true, 1, 2, {1, 2, 1}, 0, {255, 0}, {255, 0}, ""},
	    // even sizes drop the last value
	    {true,
	     3,
	     1,
	     {1, 1},
	     0,
	     {0, 255, 0},
	     {0, 255, 0},
	     "convolve_horiz_image: kernel size (2) must be odd, skipping last value\n"},
	    {false,
	     1,
	     2,
	     {0, 1, 5, 7},
	     0,
	     {255, 0},
	     {42, 0},
	     "convolve_vert_image: kernel size (4) must be odd, skipping last value\n"},
	    // a kernel summing to zero cannot be normalised: results stay bytes
	    {true, 3, 1, {-1, 0, 1}, 0, {0, 255, 0}, {255, 0, 0}, ""},
	    {true,
	     2,
	     1,
	     {},
	     0,
	     {10, 20},
	     {10, 20},
	     "convolve_horiz_image: kernel size (0) must be odd, skipping last value\n"},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(std::string(c.horiz ? "horizontal " : "vertical ") +
		             std::to_string(c.kern.size()) + "-tap on " + std::to_string(c.w) + "x" +
		             std::to_string(c.h));
		Image img = from_reds(c.w, c.h, c.in);
		std::vector<float> kern = c.kern;
		img.tex_valid = true;
		CaptureStderr();
		if(c.horiz) {
			convolve_horiz_image(&img, kern.data(), (int)kern.size(), c.scale);
		} else {
			convolve_vert_image(&img, kern.data(), (int)kern.size(), c.scale);
		}
		EXPECT_EQ(GetCapturedStderr(), c.message);
		EXPECT_EQ(reds(img), c.expect);
		// the horizontal pass marks the texture stale, the vertical leaves it to the caller
		if(!kern.empty()) {
			EXPECT_EQ(img.tex_valid, !c.horiz);
		}
	}
}

} // namespace
