// The demo's shader pair on a real Mesa context: it compiles and links, and
// lights a ground plane with a spot centred on the world's origin.
#include "gl_context.h"
#include "sdr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The demo's own loading path; it prints the compile and link logs.
GLuint build_program()
{
	gl_test_context();
	std::string vfile = std::string(GOURDFALL_SOURCE_DIR) + "/sdr/default.v.glsl";
	std::string pfile = std::string(GOURDFALL_SOURCE_DIR) + "/sdr/spot.p.glsl";
	GLuint prog = create_program_load(vfile.c_str(), pfile.c_str());
	EXPECT_NE(prog, 0u);
	return prog;
}

float luminance_at(int x, int y)
{
	unsigned char px[4];
	glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	return (px[0] + px[1] + px[2]) / 3.0f;
}

} // namespace

TEST(Shaders, CompileAndLinkWithWorldMatrix)
{
	GLuint prog = build_program();
	EXPECT_NE(glGetUniformLocation(prog, "world_matrix"), -1);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A white 20 x 20 ground seen from straight above, the light where the demo puts
// it; the object's own transform (given to both GL and the uniform) must not move
// the spot off the world's centre.
TEST(Shaders, SpotIsAimedAtTheWorldCentre)
{
	GLuint prog = build_program();
	glViewport(0, 0, 64, 64);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(-10, 10, -10, 10, -100, 100);

	GLuint white;
	unsigned char texel[4] = {255, 255, 255, 255};
	glGenTextures(1, &white);
	glBindTexture(GL_TEXTURE_2D, white);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);

	struct Case {
		const char *what;
		float lift; // the object sits this far up and is drawn lowered by as much
	} cases[] = {{"identity", 0.0f}, {"translated object", 0.9f}};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.what);
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glRotatef(90, 1, 0, 0); // look down the -Y axis
		const float light_pos[4] = {-10, 10, 10, 1};
		glLightfv(GL_LIGHT0, GL_POSITION, light_pos);

		glPushMatrix();
		glTranslatef(0, c.lift, 0);
		const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, c.lift, 0, 1};
		glUseProgram(prog);
		glUniformMatrix4fv(glGetUniformLocation(prog, "world_matrix"), 1, GL_FALSE, world);
		const float diffuse[4] = {1, 1, 1, 1};
		glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
		glBegin(GL_QUADS);
		glNormal3f(0, 1, 0);
		glTexCoord2f(0, 0);
		glVertex3f(-10, -c.lift, -10);
		glTexCoord2f(0, 1);
		glVertex3f(-10, -c.lift, 10);
		glTexCoord2f(1, 1);
		glVertex3f(10, -c.lift, 10);
		glTexCoord2f(1, 0);
		glVertex3f(10, -c.lift, -10);
		glEnd();
		glUseProgram(0);
		glPopMatrix();
		glFinish();

		float centre = luminance_at(32, 32); // the world's origin
		float outside = luminance_at(60, 3); // near (9, 0, 9), beside the cone
		EXPECT_GT(centre, 100.0f);
		EXPECT_GT(centre, 3.0f * outside);
	}
	glDeleteTextures(1, &white);
	EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
