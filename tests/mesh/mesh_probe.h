// Shared by the mesh tests: a Mesh that shows its buffer names and counts, a
// reader of GL buffer contents, and a fixture with a real GL context.
#ifndef TESTS_MESH_PROBE_H_
#define TESTS_MESH_PROBE_H_

#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gl_context.h"
#include "mesh.h"
#include "opengl.h"

struct MeshProbe : Mesh {
	unsigned int vbo(int attr) const { return vattr[attr].vbo; }
	unsigned int index_buffer() const { return ibo; }
	unsigned int wire_buffer() const { return wire_ibo; }
	unsigned int face_count() const { return nfaces; }
	size_t stored_indices() const { return idata.size(); }
	size_t stored_floats(int attr) const { return vattr[attr].data.size(); }
	int elements(int attr) const { return vattr[attr].nelem; }
	std::vector<float> floats(int attr) const { return vattr[attr].data; }
	std::vector<unsigned int> indices() const { return idata; }
};

// The whole contents of a buffer object, read back from GL.
template <class T> std::vector<T> buffer_contents(GLenum target, unsigned int buf)
{
	GLint size = 0;
	glBindBuffer(target, buf);
	glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
	std::vector<T> res(size / sizeof(T));
	if(size > 0) glGetBufferSubData(target, 0, size, res.data());
	glBindBuffer(target, 0);
	return res;
}

class GLTest : public testing::Test {
  protected:
	void SetUp() override
	{
		gl_test_context();
		init_opengl();
		Mesh::use_custom_sdr_attr = true;
		for(int i = 0; i < NUM_MESH_ATTR; i++) {
			Mesh::set_attrib_location(i, i);
		}
		Mesh::set_intersect_mode(ISECT_DEFAULT);
		Mesh::set_vertex_select_distance(0.01f);
	}
	void TearDown() override { EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR); }
};

// Runs f and returns what it wrote to the standard error stream.
template <class F> std::string stderr_of(F f)
{
	testing::internal::CaptureStderr();
	f();
	return testing::internal::GetCapturedStderr();
}

// the first three components of v, within 1e-5
inline void expect_vec(const Vector3 &v, float x, float y, float z)
{
	EXPECT_NEAR(v.x, x, 1e-5f);
	EXPECT_NEAR(v.y, y, 1e-5f);
	EXPECT_NEAR(v.z, z, 1e-5f);
}

#endif
