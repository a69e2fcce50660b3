// The editor UI in a real GL context: drawn over a frame with a selected event, a loop and
// a reload error, it leaves every state the show relies on as it found it: matrices and
// their mode, the switches, blending, colour, texture, polygon mode.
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

TEST(StudioUiGL, RestoresTheStateItChanges)
{
	gl_test_context(320, 180);
	studio_ui::init();
	studio_ui::reshape(320, 180);
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);

	// the show's state after a frame, and a little more that the UI must not keep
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

	ScriptEditor editor;
	std::string error;
	ASSERT_TRUE(editor.load("0 intro\n10000 30000 ramp0\n30000 theme\n", &error));
	editor.set_grid(BeatGrid{96, 0, 4});
	editor.cursor_moved(20000);
	TimelineLayout layout;
	layout.build(editor.doc(), editor.in_time_order());
	Waveform silence;
	NoSound sound;
	Transport transport(&sound, 108, {{"intro", 0, 0}, {"ramp0", 10, 30}, {"theme", 30, 30}});
	transport.seek(20);
	transport.toggle_loop();
	StudioUiView view = {&transport, &editor,    &layout,   &silence,
	                     16.7,       "96.0 BPM", {"saved"}, {"data/demo.script line: 3, error: x"}};

	for(GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
		glMatrixMode(mode);
		GlState before = GlState::now();
		studio_ui::draw(view);
		GlState after = GlState::now();
		EXPECT_EQ(before.floats, after.floats) << "matrix mode " << mode;
		EXPECT_EQ(before.ints, after.ints) << "matrix mode " << mode;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	glMatrixMode(GL_MODELVIEW);
	glDeleteTextures(1, &tex);
	studio_ui::shutdown();
}

} // namespace
