// The editor UI in a real GL context: drawn over a frame with a selected event, a loop and
// a reload error, it leaves every state the show relies on as it found it: matrices and
// their mode, the switches, blending, colour, texture, program, polygon mode. It draws in
// its own colours whatever program the show left bound, and a ramp's bar spans the ramp.
#include <gtest/gtest.h>

#include <vector>

#include "gl_context.h"

#include "studio_edit.h"
#include "studio_timeline_layout.h"
#include "studio_transport.h"
#include "studio_ui.h"
#include "studio_waveform.h"

namespace {

struct NoSound : TransportSound {
	double heard() override { return 0; }
	void seek(double) override {}
	void pause() override {}
	void resume() override {}
};

struct GlState {
	std::vector<float> floats;
	std::vector<int> ints;

	static GlState now()
	{
		GlState s;
		for(GLenum m : {GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX, GL_CURRENT_COLOR,
		                GL_CURRENT_RASTER_POSITION, GL_VIEWPORT}) {
			float v[16] = {};
			glGetFloatv(m, v);
			s.floats.insert(s.floats.end(), v, v + 16);
		}
		for(GLenum e :
		    {GL_LIGHTING, GL_DEPTH_TEST, GL_CULL_FACE, GL_TEXTURE_2D, GL_BLEND, GL_NORMALIZE}) {
			s.ints.push_back(glIsEnabled(e));
		}
		for(GLenum q :
		    {GL_MATRIX_MODE, GL_BLEND_SRC, GL_BLEND_DST, GL_TEXTURE_BINDING_2D, GL_CURRENT_PROGRAM,
		     GL_DEPTH_WRITEMASK, GL_FRONT_FACE, GL_POLYGON_MODE, GL_UNPACK_ALIGNMENT}) {
			int v[2] = {};
			glGetIntegerv(q, v);
			s.ints.insert(s.ints.end(), v, v + 2);
		}
		return s;
	}
};

const int width = 640, height = 360;

// A program that paints everything magenta, as no part of the UI is.
GLuint magenta_program()
{
	const char *vs = "void main() { gl_Position = ftransform(); }";
	const char *fs = "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }";
	GLuint prog = glCreateProgram();
	for(auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
		GLuint sdr = glCreateShader(type);
		glShaderSource(sdr, 1, &src, nullptr);
		glCompileShader(sdr);
		glAttachShader(prog, sdr);
		glDeleteShader(sdr);
	}
	glLinkProgram(prog);
	GLint linked = 0;
	glGetProgramiv(prog, GL_LINK_STATUS, &linked);
	EXPECT_TRUE(linked);
	return prog;
}

// Runs of columns, left to right, with a pixel in the timeline panel that `is` accepts.
std::vector<std::pair<int, int>> column_runs(const std::vector<unsigned char> &rgba,
                                             bool (*is)(const unsigned char *))
{
	std::vector<std::pair<int, int>> runs;
	for(int x = 0; x < width; x++) {
		bool hit = false;
		for(int y = 0; y < studio_ui::panel_height && !hit; y++) { // GL's rows from the bottom
			hit = is(&rgba[((size_t)y * width + x) * 4]);
		}
		if(hit && !runs.empty() && runs.back().second == x) {
			runs.back().second = x + 1;
		} else if(hit) {
			runs.push_back({x, x + 1});
		}
	}
	return runs;
}

bool unselected_event(const unsigned char *p)
{
	return p[2] > 100 && p[2] > p[0] + 50 && p[1] > 60; // the loop's tint is far darker
}

bool selected_event(const unsigned char *p)
{
	return p[0] > 200 && p[1] > 150 && p[2] < 120;
}

bool magenta(const unsigned char *p)
{
	return p[0] > 200 && p[1] < 60 && p[2] > 200;
}

TEST(StudioUiGL, RestoresTheStateItChanges)
{
	gl_test_context(width, height);
	studio_ui::init();
	studio_ui::reshape(width, height);
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	GLuint prog = magenta_program();
	glUseProgram(prog);

	// the show's state after a frame, and a little more that the UI must not keep
	glEnable(GL_BLEND);
	glEnable(GL_LIGHTING);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	glEnable(GL_NORMALIZE);
	glEnable(GL_TEXTURE_2D);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glColor4f(0.25f, 0.5f, 0.75f, 1);
	glFrontFace(GL_CW);
	glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glFrustum(-1, 1, -1, 1, 0.5, 500);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glTranslatef(1, 2, -3);
	glRasterPos3f(0.1f, 0.2f, -1);

	// steps at 12 s and 26 s (the later one selected), a ramp from 16 s to 22 s between them;
	// the view spans 20 s from 10 s, a quarter before the cursor at 15 s
	ScriptEditor editor;
	std::string error;
	ASSERT_TRUE(editor.load("12000 a\n16000 22000 ramp0\n26000 b\n", &error));
	editor.set_grid(BeatGrid{96, 0, 4});
	editor.select(2);
	TimelineLayout layout;
	layout.build(editor.doc(), editor.in_time_order());
	Waveform silence;
	NoSound sound;
	Transport transport(&sound, 108, {{"a", 12, 12}, {"ramp0", 16, 22}, {"b", 26, 26}});
	transport.seek(15);
	transport.toggle_loop();
	StudioUiView view = {&transport, &editor,    &layout,   &silence,
	                     16.7,       "96.0 BPM", {"saved"}, {"data/demo.script line: 3, error: x"}};

	std::vector<unsigned char> rgba((size_t)width * height * 4);
	for(GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
		glMatrixMode(mode);
		glClear(GL_COLOR_BUFFER_BIT);
		GlState before = GlState::now();
		studio_ui::draw(view);
		GlState after = GlState::now();
		EXPECT_EQ(before.floats, after.floats) << "matrix mode " << mode;
		EXPECT_EQ(before.ints, after.ints) << "matrix mode " << mode;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		glReadBuffer(GL_BACK);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
		long painted = 0;
		for(size_t i = 0; i < rgba.size(); i += 4) {
			painted += magenta(&rgba[i]);
		}
		EXPECT_EQ(painted, 0) << "drawn through the show's program";
	}
	glMatrixMode(GL_MODELVIEW);

	// the ramp's bar against the two steps' marks: 6 s of the 14 s between them
	std::vector<std::pair<int, int>> blue = column_runs(rgba, unselected_event);
	std::vector<std::pair<int, int>> yellow = column_runs(rgba, selected_event);
	ASSERT_EQ(blue.size(), 2u) << "the mark of a, the bar of ramp0";
	ASSERT_EQ(yellow.size(), 1u) << "the mark of b";
	double a = (blue[0].first + blue[0].second) / 2.0,
	       b = (yellow[0].first + yellow[0].second) / 2.0;
	double bar = blue[1].second - blue[1].first;
	EXPECT_NEAR(bar, (b - a) * 6 / 14, 3) << "from " << blue[1].first << " to " << blue[1].second;
	EXPECT_NEAR(blue[1].first - a, (b - a) * 4 / 14, 3);

	glUseProgram(0);
	glDeleteProgram(prog);
	glDeleteTextures(1, &tex);
	studio_ui::shutdown();
}

} // namespace
