// Frames of the real show at chosen moments, read back from the GL back buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gl_context.h"
#include "scratch_dir.h"

#include "demo_frame.h"
#include "demo_input.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "flush.h"
#include "image.h"
#include "linea.h"
#include "mesh.h"
#include "object.h"
#include "pnoise.h"
#include "opengl.h"
#include "rng.h"
#include "scene.h"

static const int width = 1280, height = 720;

struct Pixels {
	std::vector<unsigned char> rgb;
	const unsigned char *at(int x, int y) const { return &rgb[(y * width + x) * 3]; }
	int brightness(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2]; }
};

class Frame : public testing::Test {
  protected:
	static void SetUpTestSuite()
	{
		fs::path dir = make_scratch_dir("frames");
		setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
		ASSERT_EQ(chdir(dir.c_str()), 0);

		gl_test_context(width, height);
		ASSERT_TRUE(init());
		running_before_first_frame = dsys_is_running(demo);
		camera_before_first_frame[0] = cam_theta;
		camera_before_first_frame[1] = cam_phi;
		reshape(width, height);
	}
	static void TearDownTestSuite() { cleanup(); }

	void SetUp() override
	{
		anim = true;
		wireframe = false;
		shell_scale = 1.015f;
		forced_shells = -1;
		cam_dist = 6;
		std::fill(std::begin(bnstate), std::end(bnstate), false);
		glViewport(0, 0, width, height);
	}

	static bool running_before_first_frame;
	static float camera_before_first_frame[2]; // theta, phi

	// for tests that read state, not pixels: fewer pixels to fill per frame
	static void small_viewport() { glViewport(0, 0, width / 8, height / 8); }

	static Pixels render(unsigned int msec)
	{
		EXPECT_TRUE(draw_frame(msec));
		return read_back();
	}

	static Pixels read_back()
	{
		Pixels px;
		px.rgb.resize(width * height * 3);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadBuffer(GL_BACK);
		glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, px.rgb.data());
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		return px;
	}
};

bool Frame::running_before_first_frame;
float Frame::camera_before_first_frame[2];

TEST_F(Frame, TheMainPumpkinIsOrangeAtTheCentre)
{
	Pixels px = render(5000);
	int sum[3] = {0, 0, 0};
	for(int y = height / 2 - 4; y <= height / 2 + 4; y++) {
		for(int x = width / 2 - 4; x <= width / 2 + 4; x++) {
			for(int c = 0; c < 3; c++)
				sum[c] += px.at(x, y)[c];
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
	shell_scale = 1.0f; // shells hidden inside the pumpkin: no glow around it
	Pixels plain = render(5000);

	long brighter = 0;
	for(int y = 0; y < height; y += 4) {
		for(int x = 0; x < width; x += 4) {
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
	// through the key, as a user switches: once on, a second press off again
	long solid = white_pixels(render(5000));
	keyb('w', 0, 0);
	long wires = white_pixels(render(5000));
	EXPECT_GT(wires, solid + 10000);
	keyb('w', 0, 0);
	EXPECT_EQ(white_pixels(render(5000)), solid);
}

TEST_F(Frame, TheCameraFollowsTheClock)
{
	for(unsigned int msec : {0u, 1000u, 3141u, 10000u}) {
		render(msec);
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
	render(2500);
	EXPECT_NE(cam_theta, theta);
}

// The glow as its plain definition draws it: every shell one whole mesh draw.
static void draw_glow_shell_by_shell(int shells)
{
	glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
	glDisable(GL_CULL_FACE);
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glBindTexture(GL_TEXTURE_2D, pkin_tex);
	glEnable(GL_TEXTURE_2D);
	glPushMatrix();
	glMultTransposeMatrixf(pkin_obj->xform()[0]);
	for(int i = 0; i < shells; i++) {
		float x = (float)i / (float)shells;
		float a = (float)(0.025 / (x * x));
		float black[] = {0, 0, 0, a > 1.0f ? 0.3f : 0.3f * a};
		const float glow_col[] = {0.7f, 0.5f, 0.25f, 1.0f};
		glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
		glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
		glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow_col);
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

// A button held before the first frame freezes the camera where the show starts it:
// theta 0, phi 25 degrees.
TEST_F(Frame, StartingLeavesTheCameraToTheFirstFrame)
{
	EXPECT_EQ(camera_before_first_frame[0], 0.0f);
	EXPECT_EQ(camera_before_first_frame[1], 25.0f);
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
			float s = (float)((0.8 + 0.2 * fabs(sin(12.0 * M_PI * u))) * (float)(1.0 + 0.1 * n));
			Vector3 col = pkin_col * s;
			float rgb[] = {col.x, col.y, col.z};
			for(int c = 0; c < 3; c++) {
				unsigned char want =
				    rgb[c] > 1.0f ? 255 : (rgb[c] < 0.0f ? 0 : (unsigned char)(rgb[c] * 255.0f));
				wrong += px[c] != want;
			}
			wrong += px[3] != 255;
		}
	}
	EXPECT_EQ(wrong, 0);
}

// Both noise modules fill their tables from the one unseeded rand() sequence, the terrain's
// first. These values come from a separate implementation of the two noises, written from
// their description and fed the C library's default sequence in that order; the other order
// gives other values at every one of these points.
TEST_F(Frame, NoiseTablesTakeTheirShareOfTheSequenceInOrder)
{
	struct {
		float u, v, height;
	} ground[] = {
	    {0.1f, 0.2f, 0.134288f},
	    {0.37f, 0.81f, -0.216887f},
	    {0.93f, 0.55f, 0.2366477f},
	    {0.62f, 0.04f, -0.1469208f},
	};
	for(auto &g : ground) {
		EXPECT_NEAR(ground_func(g.u, g.v, nullptr), g.height, 1e-5) << g.u << ", " << g.v;
	}

	ASSERT_EQ(images.size(), 3u);
	const Image *skin = images[1];
	ASSERT_EQ(skin->width, 1024);
	struct {
		int row, col;
		unsigned char rgba[4];
	} texels[] = {
	    {0, 102, {191, 75, 14, 255}},
	    {0, 663, {204, 80, 15, 255}},
	    {13, 68, {201, 79, 15, 255}},
	    {13, 102, {188, 74, 14, 255}},
	};
	for(auto &t : texels) {
		const unsigned char *px = skin->pixels + (t.row * skin->width + t.col) * 4;
		EXPECT_EQ(std::vector<int>(px, px + 4), std::vector<int>(t.rgba, t.rgba + 4))
		    << "row " << t.row << ", column " << t.col;
	}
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

// Swaps the show's timeline for one without ramp events, so the test sets ramp[].
class OwnTimeline {
	dsys_demo *saved = demo;

  public:
	OwnTimeline()
	{
		write_file("plain.script", "0 200000 clock\n");
		demo = dsys_open("plain.script");
		EXPECT_NE(demo, nullptr);
	}
	~OwnTimeline()
	{
		dsys_close(demo);
		demo = saved;
		std::fill(std::begin(ramp), std::end(ramp), 0.0f);
	}
};

// The shake offset, read back from the model-view matrix the frame leaves:
// M = T(0, 0, -dist) R T(offs), so offs = R^T (translation + (0, 0, dist)).
static Vector3 shake_offset()
{
	float m[16]; // column-major
	glGetFloatv(GL_MODELVIEW_MATRIX, m);
	Vector3 t(m[12], m[13], m[14] + cam_dist);
	return Vector3(m[0] * t.x + m[1] * t.y + m[2] * t.z, m[4] * t.x + m[5] * t.y + m[6] * t.z,
	               m[8] * t.x + m[9] * t.y + m[10] * t.z);
}

TEST_F(Frame, ShakeGrowsWithTheRunningRamp)
{
	small_viewport();
	OwnTimeline timeline;
	const unsigned int msec = 1300;
	const float turbulence[] = {turbulence1(5.2f, 2), turbulence1(6.2f, 2), turbulence1(7.2f, 2)};
	for(float t : turbulence)
		ASSERT_GT(std::fabs(t), 0.01f) << "pick a time where it shakes";

	const struct {
		float ramps[3], strength;
	} cases[] = {
	    {{0, 0, 0}, 0.15f},          {{0.5f, 0, 0}, 0.55f},
	    {{1, 1, 1}, 0.15f}, // a finished ramp counts as 0
	    {{0, 0.25f, 0}, 0.35f},      {{0, 0, 0.75f}, 0.75f},
	    {{0.2f, 0.9f, 0.4f}, 0.87f}, // the largest wins
	    {{0.6f, 1, 0.1f}, 0.63f},
	};
	for(const auto &c : cases) {
		std::copy(std::begin(c.ramps), std::end(c.ramps), ramp);
		ASSERT_TRUE(draw_frame(msec));
		Vector3 offs = shake_offset();
		SCOPED_TRACE(testing::Message()
		             << "ramps " << c.ramps[0] << " " << c.ramps[1] << " " << c.ramps[2]);
		for(int i = 0; i < 3; i++) {
			EXPECT_NEAR(offs[i], turbulence[i] * c.strength, 1e-4f) << "axis " << i;
		}
	}

	// a held button stops the shake
	anim = false;
	ASSERT_TRUE(draw_frame(msec));
	Vector3 still = shake_offset();
	EXPECT_NEAR(still.length(), 0, 1e-5f);
}

// The show's timeline feeds ramp[i] from the event "ramp<i>": halfway through
// each ramp in turn, that entry is 0.5 and the others hold their own events' values.
TEST_F(Frame, EachRampEventFeedsItsOwnEntry)
{
	struct dsys_event *events[3];
	for(int i = 0; i < 3; i++) {
		events[i] = dsys_event(demo, ("ramp" + std::to_string(i)).c_str());
		ASSERT_NE(events[i], nullptr) << i;
	}
	for(int i = 0; i < 3; i++) {
		SCOPED_TRACE(testing::Message() << "halfway through ramp" << i);
		dsys_seek(demo, (events[i]->t0 + events[i]->t1) / 2);
		EXPECT_FLOAT_EQ(ramp[i], 0.5f);
		for(int j = 0; j < 3; j++)
			EXPECT_EQ(ramp[j], dsys_event_value(events[j])) << j;
	}
	dsys_seek(demo, 0);
	EXPECT_EQ(ramp[0] + ramp[1] + ramp[2], 0);
}

// fbm1 is 0 at whole numbers, so when twice the second is whole the count is 45.
TEST_F(Frame, GlowShellCountFollowsTheClock)
{
	small_viewport();
	OwnTimeline timeline;
	bool varies = false;
	for(unsigned int msec : {500u, 2500u, 7500u}) {
		ASSERT_TRUE(draw_frame(msec));
		EXPECT_EQ(num_shells, 45) << msec;
	}
	for(unsigned int msec = 100; msec < 5000; msec += 1130) {
		ASSERT_TRUE(draw_frame(msec));
		EXPECT_GE(num_shells, 24) << msec;
		EXPECT_LE(num_shells, 66) << msec;
		varies |= num_shells != 45;
	}
	EXPECT_TRUE(varies);
}

// The ground is handed to the driver before the pumpkins, the scene before the first shell,
// then every 8 shells but after the last, where the swap follows.
TEST_F(Frame, TheFrameOffersAFlushAfterTheGroundTheSceneAndEvery8Shells)
{
	small_viewport();
	gourdfall::set_flush_policy(gourdfall::FLUSH_ALWAYS);
	const struct {
		int shells;
		long points;
	} cases[] = {{0, 1}, {1, 2}, {8, 2}, {9, 3}, {45, 7}, {48, 7}, {49, 8}, {73, 11}};
	for(const auto &c : cases) {
		forced_shells = c.shells;
		gourdfall::FlushRecord before = gourdfall::flush_record();
		ASSERT_TRUE(draw_frame(5000));
		gourdfall::FlushRecord after = gourdfall::flush_record();
		EXPECT_EQ(after.points - before.points, c.points) << c.shells << " shells";
		EXPECT_EQ(after.flushes - before.flushes, c.points) << c.shells << " shells";
	}
	gourdfall::set_flush_policy(gourdfall::FLUSH_AUTO);
}

TEST_F(Frame, TheFrameRestoresTheStateItChanges)
{
	small_viewport();
	ASSERT_TRUE(draw_frame(2000));
	int modelview_depth = 0, attrib_depth = 0;
	glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
	glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &attrib_depth);
	EXPECT_EQ(modelview_depth, 1);
	EXPECT_EQ(attrib_depth, 0);
	GLboolean depth_writes = GL_FALSE;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
	EXPECT_EQ(depth_writes, GL_TRUE);
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The glow alone, unclamped: an empty scene, a white mask, every shell at the
// pumpkin's own size, drawn into a float colour buffer. The centre pixel then
// holds both faces of every shell: 2 x (0.7, 0.5, 0.25) x the sum of the alphas.
TEST_F(Frame, GlowShellsAddUpTheirAlphas)
{
	OwnTimeline timeline;
	const int w = 128, h = 72;
	GLuint fbo, colour, white;
	glGenFramebuffers(1, &fbo);
	glGenRenderbuffers(1, &colour);
	glBindRenderbuffer(GL_RENDERBUFFER, colour);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, w, h);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
	if(glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		FAIL() << "no float colour buffer";
	}
	glViewport(0, 0, w, h);

	const unsigned char texel[] = {255, 255, 255, 255};
	glGenTextures(1, &white);
	glBindTexture(GL_TEXTURE_2D, white);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

	Scene *show = scn;
	Scene empty;
	unsigned int mask = pkin_tex;
	scn = &empty;
	pkin_tex = white;
	shell_scale = 1;
	anim = false;
	cam_theta = 0;
	cam_phi = 25;

	EXPECT_TRUE(draw_frame(500)); // 45 shells (see above)
	float centre[4];
	glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_FLOAT, centre);

	scn = show;
	pkin_tex = mask;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glViewport(0, 0, width, height);
	glDeleteFramebuffers(1, &fbo);
	glDeleteRenderbuffers(1, &colour);
	glDeleteTextures(1, &white);

	// of 45 shells the first 8 (i / 45 below 0.158) have 0.3; shell i > 7 has
	// 0.3 x 0.025 x 45^2 / i^2; together 4.08074
	const float alpha_sum = 4.08074f;
	EXPECT_NEAR(centre[0], 2 * 0.7f * alpha_sum, 2e-3f);
	EXPECT_NEAR(centre[1], 2 * 0.5f * alpha_sum, 2e-3f);
	EXPECT_NEAR(centre[2], 2 * 0.25f * alpha_sum, 2e-3f);
}

TEST_F(Frame, MouseDragSteersTheCamera)
{
	struct Step {
		int button, state; // -1: a motion to (x, y) instead
		int x, y;
		float theta, phi, dist; // afterwards
	};
	cam_theta = 10;
	cam_phi = 80;
	const Step steps[] = {
	    {0, GLUT_DOWN, 100, 100, 10, 80, 6},
	    {-1, 0, 120, 110, 20, 85, 6},   // left: half a degree a pixel
	    {-1, 0, 120, 140, 20, 90, 6},   // pitch stops at 90
	    {-1, 0, 100, -300, 10, -90, 6}, // and at -90
	    {-1, 0, 100, -300, 10, -90, 6}, // no movement, no change
	    {2, GLUT_DOWN, 100, -300, 10, -90, 6},
	    {-1, 0, 104, -290, 12, -85, 7}, // both buttons: turn and zoom
	    {0, GLUT_UP, 104, -290, 12, -85, 7},
	    {-1, 0, 90, -320, 12, -85, 4}, // right only: a tenth of a unit a pixel
	    {-1, 0, 90, -500, 12, -85, 0}, // never closer than 0
	    {2, GLUT_UP, 90, -500, 12, -85, 0},
	    {1, GLUT_DOWN, 90, -500, 12, -85, 0},
	    {-1, 0, 150, -400, 12, -85, 0}, // the middle button does nothing
	};
	for(const Step &s : steps) {
		if(s.button >= 0) {
			mouse(s.button, s.state, s.x, s.y);
			EXPECT_EQ(anim, s.state != GLUT_DOWN);
		} else {
			motion(s.x, s.y);
		}
		SCOPED_TRACE(testing::Message() << "after " << s.button << " at " << s.x << "," << s.y);
		EXPECT_FLOAT_EQ(cam_theta, s.theta);
		EXPECT_FLOAT_EQ(cam_phi, s.phi);
		EXPECT_NEAR(cam_dist, s.dist, 1e-5f);
	}

	// a motion that goes nowhere changes nothing, not even values out of range
	mouse(0, GLUT_DOWN, 5, 5);
	mouse(2, GLUT_DOWN, 5, 5);
	cam_phi = 95;
	cam_dist = -1;
	motion(5, 5);
	EXPECT_EQ(cam_phi, 95);
	EXPECT_EQ(cam_dist, -1);
	mouse(20, GLUT_DOWN, 5, 5); // outside the recorded buttons
	EXPECT_FALSE(anim);
}

// Projection elements in OpenGL's column-major order, for the field of view 50
// degrees (1 / tan 25 degrees = 2.1445069), near 0.5 and far 500; the same from
// GLUT's callback and from the call the capture and benchmarks make.
TEST_F(Frame, ReshapeSetsThePerspective)
{
	const struct {
		int w, h;
		float x_scale; // 2.1445069 / aspect
	} cases[] = {{640, 480, 1.6083802f},
	             {1280, 720, 1.2062851f},
	             {300, 600, 4.2890138f},
	             {800, 0, 2.1445069f / 800}};
	const struct {
		const char *name;
		void (*call)(int, int);
	} callers[] = {{"reshape", reshape}, {"set_projection", set_projection}};
	for(const auto &f : callers) {
		for(const auto &c : cases) {
			SCOPED_TRACE(testing::Message() << f.name << " " << c.w << " x " << c.h);
			f.call(c.w, c.h);
			int viewport[4], mode = 0;
			glGetIntegerv(GL_VIEWPORT, viewport);
			glGetIntegerv(GL_MATRIX_MODE, &mode);
			EXPECT_EQ(mode, GL_PROJECTION);
			EXPECT_EQ(viewport[2], c.w);
			EXPECT_EQ(viewport[3], c.h);
			float m[16];
			glGetFloatv(GL_PROJECTION_MATRIX, m);
			const float want[16] = {
			    c.x_scale,        0, 0, 0, 0, 2.1445069f, 0, 0, 0, 0, -500.5f / 499.5f, -1, 0, 0,
			    -500.0f / 499.5f, 0};
			for(int i = 0; i < 16; i++)
				EXPECT_NEAR(m[i], want[i], 2e-6f) << "element " << i;
		}
	}
	reshape(width, height);
	glMatrixMode(GL_MODELVIEW);
}

// The small pumpkins, from the generator's seed-0 sequence three draws each
// (angle, turn, tilt): radius 4 + i / 4, angle (i + a / 2) x 0.2 pi, standing on
// the ground half a unit down, tilted about X, turned about Y, scaled to 0.7.
TEST_F(Frame, SmallPumpkinsSpiralOutwardsInDrawOrder)
{
	const std::vector<Object *> &objects = scn->get_objects();
	ASSERT_EQ(objects.size(), 22u);
	EXPECT_EQ(objects[1], pkin_obj);

	RandGen draws;
	for(int i = 0; i < 20; i++) {
		float a = draws.generate_float(), turn_draw = draws.generate_float(),
		      tilt_draw = draws.generate_float();
		SCOPED_TRACE(testing::Message() << "pumpkin " << i);
		const auto &m = objects[2 + i]->xform().m;
		EXPECT_EQ(objects[2 + i]->get_mesh(), pkin_mesh);

		float x = m[0][3], y = m[1][3], z = m[2][3];
		EXPECT_NEAR(std::hypot(x, z), 4 + i / 4.0, 1e-5);
		double angle = (i + a / 2) * 0.2 * M_PI;
		EXPECT_NEAR(x, std::hypot(x, z) * std::cos(angle), 1e-4);
		EXPECT_NEAR(z, std::hypot(x, z) * std::sin(angle), 1e-4);
		EXPECT_NEAR(y, ground_func((x + 10) / 20, (10 - z) / 20, nullptr) - 0.5f, 1e-5);

		// T Rx(tilt) Ry(turn) S: the local Y axis goes to (0, cos tilt, sin tilt),
		// row 0 of the rotation is (cos turn, 0, sin turn)
		double tilt = (40 * tilt_draw - 20) * M_PI / 180, turn = 2 * M_PI * turn_draw;
		EXPECT_NEAR(m[0][1] / 0.7, 0, 1e-5);
		EXPECT_NEAR(m[1][1] / 0.7, std::cos(tilt), 1e-5);
		EXPECT_NEAR(m[2][1] / 0.7, std::sin(tilt), 1e-5);
		EXPECT_NEAR(m[0][0] / 0.7, std::cos(turn), 1e-5);
		EXPECT_NEAR(m[0][2] / 0.7, std::sin(turn), 1e-5);
		EXPECT_NEAR(Vector3(m[0][0], m[1][0], m[2][0]).length(), 0.7, 1e-5);
	}
}

static void window_position(int *x, int *y)
{
	glutDisplayFunc([] {}); // GLUT insists on one; the tests draw by themselves
	glutMainLoopEvent();    // carry out the moves GLUT has queued
	*x = glutGet(GLUT_WINDOW_X);
	*y = glutGet(GLUT_WINDOW_Y);
}

// From a full-screen start the first 'f' goes to (50, 80); from a window, 'f'
// twice comes back to where the window was.
TEST_F(Frame, FullScreenKeyTogglesAndComesBack)
{
	int x = 0, y = 0;
	fullscr = true;
	keyb('f', 0, 0);
	EXPECT_FALSE(fullscr);
	window_position(&x, &y);
	EXPECT_EQ(x, 50);
	EXPECT_EQ(y, 80);

	glutPositionWindow(230, 170);
	window_position(&x, &y);
	ASSERT_EQ(x, 230);
	keyb('F', 0, 0);
	EXPECT_TRUE(fullscr);
	glutMainLoopEvent();
	keyb('f', 0, 0);
	EXPECT_FALSE(fullscr);
	window_position(&x, &y);
	EXPECT_EQ(x, 230);
	EXPECT_EQ(y, 170);
}

TEST(World, PumpkinProfileClosesAtBothPoles)
{
	for(float u : {0.0f, 0.25f, 0.5f, 0.999f}) {
		Vector2 top = pumpkin_func(u, 0, nullptr), bottom = pumpkin_func(u, 1, nullptr);
		EXPECT_NEAR(top.x, 0, 1e-6) << u;
		EXPECT_GT(top.y, 0.4f);
		EXPECT_NEAR(bottom.x, 0, 1e-6) << u;
		EXPECT_LT(bottom.y, -0.4f);
	}
}
