// Frames of the real show at chosen moments, read back from the GL back buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_context.h"
#include "scratch_dir.h"

#include "demo_frame.h"
#include "demo_input.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "image.h"
#include "linea.h"
#include "mesh.h"
#include "object.h"
#include "pnoise.h"
#include "opengl.h"
#include "scene.h"

// Drives the real demo in one hidden-state GL context and judges it by its pixels and global
// variables. The suite sets the show up once, and each Frame test then draws at a chosen
// millisecond, reads the back buffer into a Pixels copy and compares colours, counts or camera
// angles. Tests steer drawing through shared globals such as shell_scale, forced_shells and
// wireframe, which are reset before each test. The expected glow and pumpkin skin are recomputed
// here in simpler form and must match byte for byte. The World test only calls the profile
// function and needs no frame.
static const int width = 1280, height = 720;

struct Pixels {
	std::vector<unsigned char> rgb;
	const unsigned char *at(int x, int y) const { return &rgb[(y * width + x) * 3]; }
	int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};

class Frame : public testing::Test {
protected:
	// The order matters: the sound configuration and working directory must be in place before
	// init(), and the clock state is sampled before any test can draw a frame.
	static void SetUpTestSuite()
	{
		fs::path dir = make_scratch_dir("frames");
		setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
		ASSERT_EQ(chdir(dir.c_str()), 0);

		gl_test_context(width, height);
		ASSERT_TRUE(init());
		running_before_first_frame = dsys_is_running(demo);
		reshape(width, height);
	}
	static void TearDownTestSuite() { cleanup(); }

	// The globals outlive each test, so whatever a test changed is put back here; -1 leaves the
	// shell count to the show.
	void SetUp() override
	{
		anim = true;
		wireframe = false;
		shell_scale = 1.015f;
		forced_shells = -1;
	}

	static bool running_before_first_frame;

	static Pixels render(unsigned int msec)
	{
		EXPECT_TRUE(draw_frame(msec));
		return read_back();
	}

	static Pixels read_back()
	{
		Pixels px;
		px.rgb.resize(width * height * 3);
		// at() assumes rows without padding. A row of 1280 x 3 = 3840 bytes would fit the default
		// alignment of 4 anyway, but other widths might not.
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadBuffer(GL_BACK);
		glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.rgb.data());
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		return px;
	}
};

bool Frame::running_before_first_frame;

TEST_F(Frame, TheMainPumpkinIsOrangeAtTheCentre)
{
	Pixels px = render(5000);
	int sum[3] = {0, 0, 0};
	// A 9 x 9 block, hence the division by 81; the ratio checks compare plain sums.
	for(int y = height / 2 - 4; y <= height / 2 + 4; y++) {
		for(int x = width / 2 - 4; x <= width / 2 + 4; x++) {
			for(int c = 0; c < 3; c++) sum[c] += px.at(x, y)[c];
		}
	}
	// orange: red leads, green about half of it, little blue
	EXPECT_GT(sum[0] / 81, 60);
	EXPECT_GT(sum[1], sum[0] / 5);
	EXPECT_LT(sum[1], sum[0] * 4 / 5);
	EXPECT_LT(sum[2], sum[1]);
}

TEST_F(Frame, TheGlowBrightensThePixelsAroundThePumpkin)
{
	Pixels glowing = render(5000);
	shell_scale = 1.0f;    // shells hidden inside the pumpkin: no glow around it
	Pixels plain = render(5000);

	long brighter = 0;
	for(int y = 0; y < height; y += 4) {
		for(int x = 0; x < width; x += 4) {
			// The margin of 15 is on the sum of three channels. Every fourth pixel each way gives
			// 320 x 180 = 57600 samples, so 500 is under one percent.
			brighter += glowing.brightness(x, y) > plain.brightness(x, y) + 15;
		}
	}
	EXPECT_GT(brighter, 500) << "too few pixels lit by the glow";
}

TEST_F(Frame, WireframeSwitchDrawsWhiteWires)
{
	auto white_pixels = [](const Pixels &px) {
		long n = 0;
		for(size_t i = 0; i < px.rgb.size(); i += 3) {
			n += px.rgb[i] == 255 && px.rgb[i + 1] == 255 && px.rgb[i + 2] == 255;
		}
		return n;
	};
	long solid = white_pixels(render(5000));
	wireframe = true;
	long wires = white_pixels(render(5000));
	EXPECT_GT(wires, solid + 10000);
}

TEST_F(Frame, TheCameraFollowsTheClock)
{
	for(unsigned int msec : {0u, 1000u, 3141u, 10000u}) {
		render(msec);
		// Half the seconds, divided in float before widening. At 1000 ms t is 0.5, so theta is
		// about 30.7 and phi about 33.4.
		double t = (float)msec / 1000.0f * 0.5f;
		EXPECT_FLOAT_EQ(cam_theta, (float)(35.0 * cos(t))) << msec;
		EXPECT_FLOAT_EQ(cam_phi, (float)(10.0 * sin(2.0 * t) + 25.0)) << msec;
	}
	Pixels early = render(1000), late = render(4000);
	EXPECT_NE(early.rgb, late.rgb);
}

TEST_F(Frame, AHeldMouseButtonFreezesTheCamera)
{
	render(1000);
	float theta = cam_theta, phi = cam_phi;
	mouse(0, GLUT_DOWN, 10, 10);
	render(2500);
	EXPECT_EQ(cam_theta, theta);
	EXPECT_EQ(cam_phi, phi);
	mouse(0, GLUT_UP, 10, 10);
	// Same moment as the frozen frame, so only the release can account for the new angle.
	render(2500);
	EXPECT_NE(cam_theta, theta);
}

// The glow as its plain definition draws it: every shell one whole mesh draw.
static void draw_glow_shell_by_shell(int shells)
{
	// These bits cover the enables and materials but not the depth mask, which is therefore
	// restored by hand below.
	glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
	glDisable(GL_CULL_FACE);
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glBindTexture(GL_TEXTURE_2D, pkin_tex);
	glEnable(GL_TEXTURE_2D);
	glPushMatrix();
	// Builds on the view matrix that the preceding render left behind.
	glMultTransposeMatrixf(pkin_obj->xform()[0]);
	for(int i = 0; i < shells; i++) {
		float x = (float)i / (float)shells;
		// Shell 0 divides by zero, giving infinity, and the cap below turns that into 0.3. With 45
		// shells, shell 9 has x = 0.2, a = 0.625 and alpha 0.1875.
		float a = (float)(0.025 / (x * x));
		float black[] = {0, 0, 0, a > 1.0f ? 0.3f : 0.3f * a};
		const float glow_col[] = {0.7f, 0.5f, 0.25f, 1.0f};
		glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
		glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
		glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow_col);
		// The scaling accumulates: at 1.015 the first shell is 1.015 times the pumpkin's size, the
		// second about 1.030.
		glScalef(shell_scale, shell_scale, shell_scale);
		pkin_mesh->draw();
	}
	glDepthMask(GL_TRUE);
	glPopMatrix();
	glPopAttrib();
}

// Shared bindings and flushes between shells must not change a pixel.
TEST_F(Frame, FramesMatchTheGlowDrawnShellByShell)
{
	struct {
		unsigned int msec;
		int shells; // -1: the show's count
	} cases[] = {{5000, -1}, {33300, -1}, {61800, -1}, {12500, 17}, {47000, 73}};
	for(auto c : cases) {
		forced_shells = c.shells;
		Pixels drawn = render(c.msec);
		// Taken before the next render, which runs with a forced count of 0.
		int shells = num_shells;
		forced_shells = 0; // the scene alone, then the plain shells
		render(c.msec);
		draw_glow_shell_by_shell(shells);
		EXPECT_TRUE(drawn.rgb == read_back().rgb) << c.msec << " ms, " << shells << " shells";
	}
}

TEST_F(Frame, StartingLeavesTheTimelineToTheFirstFrame)
{
	EXPECT_FALSE(running_before_first_frame) << "the start-up warm-up touched the clock";
}

// Painted on several threads, the skin holds what one row after another gives.
TEST_F(Frame, ThePumpkinSkinIsPaintedPixelForPixel)
{
	ASSERT_EQ(images.size(), 3u);
	const Image *skin = images[1];
	ASSERT_EQ(skin->width, 1024);
	ASSERT_EQ(skin->height, 512);
	const Vector3 pkin_col(0.824f, 0.325f, 0.063f);
	long wrong = 0;
	const unsigned char *px = skin->pixels;
	for(int i = 0; i < skin->height; i++) {
		float v = (float)i / (float)skin->height * 32.0f;
		for(int j = 0; j < skin->width; j++, px += 4) {
			float u = (float)j / (float)skin->width;
			float n = pfbm2(64.0f * u, v, 3, 128);
			// The mix of float and double is part of the expected result, since a different
			// rounding could change a truncated byte. The sine term runs from 0.8 to 1, reaching 1
			// at u = 1/24.
			float s = (float)((0.8 + 0.2 * fabs(sin(12.0 * M_PI * u))) * (float)(1.0 + 0.1 * n));
			Vector3 col = pkin_col * s;
			float rgb[] = {col.x, col.y, col.z};
			for(int c = 0; c < 3; c++) {
				unsigned char want =
				    rgb[c] > 1.0f ? 255 : (rgb[c] < 0.0f ? 0 : (unsigned char)(rgb[c] * 255.0f));
				// Mismatches are counted so that a bad skin gives one failure, not up to two
				// million.
				wrong += px[c] != want;
			}
			wrong += px[3] != 255;
		}
	}
	EXPECT_EQ(wrong, 0);
}

// Anisotropic filtering of the glow shells costs llvmpipe seconds per frame.
TEST_F(Frame, SoftwareRendererFiltersWithoutAnisotropy)
{
	if(!strstr((const char *)glGetString(GL_RENDERER), "llvmpipe")) {
		GTEST_SKIP() << "not Mesa's software renderer";
	}
	ASSERT_EQ(images.size(), 3u);
	for(Image *img : images) {
		float aniso = 0;
		glBindTexture(GL_TEXTURE_2D, img->texture());
		glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
		EXPECT_EQ(aniso, 1.0f);
	}
}

TEST(World, PumpkinProfileClosesAtBothPoles)
{
	// The x of the profile must shrink to zero at v = 0 and v = 1 for every u, or the surface
	// would have a hole there.
	for(float u : {0.0f, 0.25f, 0.5f, 0.999f}) {
		Vector2 top = pumpkin_func(u, 0, nullptr), bottom = pumpkin_func(u, 1, nullptr);
		EXPECT_NEAR(top.x, 0, 1e-6) << u;
		EXPECT_GT(top.y, 0.4f);
		EXPECT_NEAR(bottom.x, 0, 1e-6) << u;
		EXPECT_LT(bottom.y, -0.4f);
	}
}
