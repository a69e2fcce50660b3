// A 16x16 offscreen target with an orthographic view of -1..1 on both axes,
// and quad meshes to draw into it, for checking rendered pixels and state.
#ifndef TESTS_RENDER_OFFSCREEN_H_
#define TESTS_RENDER_OFFSCREEN_H_

#include "gl_context.h"
#include "mesh.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

// Gives rendering tests a small framebuffer of their own, so pixels can be checked without a
// window's contents getting in the way. A test derives from Offscreen, draws meshes from
// quad_mesh, then reads back colours as Rgb, or depths. SetUp resets the matrices, switches and
// clear values that the expected pixels depend on, and TearDown fails the test if a GL error is
// pending.
struct Rgb {
	int r, g, b;
	bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets googletest print the two colours when a comparison fails.
inline std::ostream &operator<<(std::ostream &out, const Rgb &c)
{
	return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A quad in z = 0 from (x0, y0) to (x1, y1), texture coordinates 0..1, facing +z.
inline Mesh *quad_mesh(float x0, float y0, float x1, float y1)
{
	// Allocated with new: the caller owns the mesh until it hands it to an Object through
	// set_mesh.
	Mesh *mesh = new Mesh;
	const float verts[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
	const float norms[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
	const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
	// Both triangles run counterclockwise seen from +z and share the diagonal from corner 0 to
	// corner 2.
	const unsigned int idx[] = {0, 1, 2, 0, 2, 3};
	mesh->set_attrib_data(MESH_ATTR_VERTEX, 3, 4, verts);
	mesh->set_attrib_data(MESH_ATTR_NORMAL, 3, 4, norms);
	mesh->set_attrib_data(MESH_ATTR_TEXCOORD, 2, 4, uvs);
	mesh->set_index_data(6, idx);
	return mesh;
}

class Offscreen : public testing::Test {
  protected:
	static const int size = 16;

	void SetUp() override
	{
		gl_test_context();
		glGenFramebuffers(1, &fbo);
		glGenRenderbuffers(2, rbuf);
		glBindRenderbuffer(GL_RENDERBUFFER, rbuf[0]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
		glBindRenderbuffer(GL_RENDERBUFFER, rbuf[1]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size, size);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbuf[0]);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rbuf[1]);
		// A fatal failure here makes googletest skip the test body, though TearDown still runs.
		ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

		glViewport(0, 0, size, size);
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		glOrtho(-1, 1, -1, 1, -1, 1);
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		glDisable(GL_LIGHTING);
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_TEXTURE_2D);
		glUseProgram(0);
		glColor4f(1, 1, 1, 1);
		glClearColor(0, 0, 0, 0);
		glClearDepth(1);
		// Comes last, since it needs the new framebuffer bound and the clear values set.
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}

	void TearDown() override
	{
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &fbo);
		glDeleteRenderbuffers(2, rbuf);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}

	static Rgb pixel(int x, int y)
	{
		unsigned char p[4];
		// Rows count from the bottom, and each pixel spans 2 / 16 = 0.125 units: the centre of
		// pixel 8 is at 0.0625.
		glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
		return {p[0], p[1], p[2]};
	}

	static float depth(int x, int y)
	{
		float d;
		glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
		return d;
	}

	unsigned int fbo;
	unsigned int rbuf[2];
};

#endif
