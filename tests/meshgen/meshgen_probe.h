// Read-only views of a generated mesh and the geometric checks the generator
// tests share: vertex access, unit vectors, winding against the normals.
#ifndef TESTS_MESHGEN_MESHGEN_PROBE_H_
#define TESTS_MESHGEN_MESHGEN_PROBE_H_

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include "gl_context.h"
#include "mesh.h"

// A Mesh holds GL buffer names from construction on, so a context is current.
class MeshgenTest : public ::testing::Test {
  protected:
	static void SetUpTestSuite() { gl_test_context(); }
};

inline Vector3 attrib3(const Mesh &mesh, int attr, int idx)
{
	const float *p = mesh.get_attrib_data(attr) + idx * 3;
	return Vector3(p[0], p[1], p[2]);
}

inline Vector3 pos_of(const Mesh &mesh, int idx)
{
	return attrib3(mesh, MESH_ATTR_VERTEX, idx);
}
inline Vector3 norm_of(const Mesh &mesh, int idx)
{
	return attrib3(mesh, MESH_ATTR_NORMAL, idx);
}
inline Vector3 tang_of(const Mesh &mesh, int idx)
{
	return attrib3(mesh, MESH_ATTR_TANGENT, idx);
}

inline Vector2 texc_of(const Mesh &mesh, int idx)
{
	const float *p = mesh.get_attrib_data(MESH_ATTR_TEXCOORD) + idx * 2;
	return Vector2(p[0], p[1]);
}

inline ::testing::AssertionResult near3(const Vector3 &a, const Vector3 &b, float tol)
{
	if(fabs(a.x - b.x) <= tol && fabs(a.y - b.y) <= tol && fabs(a.z - b.z) <= tol) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure()
	       << "(" << a.x << ", " << a.y << ", " << a.z << ") differs from (" << b.x << ", " << b.y
	       << ", " << b.z << ") by more than " << tol;
}

inline bool is_unit(const Vector3 &v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
	       fabs(v.length() - 1.0f) < 1e-4f;
}

// Every normal and tangent finite and of unit length; returns the first
// offending vertex, or -1.
inline int first_non_unit_frame(const Mesh &mesh)
{
	for(int i = 0; i < mesh.get_attrib_count(MESH_ATTR_VERTEX); i++) {
		if(!is_unit(norm_of(mesh, i)) || !is_unit(tang_of(mesh, i))) return i;
	}
	return -1;
}

// Winding check: the face normal of every triangle, from its counter-clockwise
// order, must lie on the side of all three vertex normals. Triangles with a
// collapsed edge or angle (poles, apexes) have no direction and are skipped.
// Returns the number of triangles checked; failures are reported by gtest.
inline int check_winding(const Mesh &mesh)
{
	const unsigned int *idx = mesh.get_index_data();
	int checked = 0;
	for(int f = 0; f < mesh.get_poly_count(); f++) {
		const unsigned int *tri = idx + f * 3;
		Vector3 e1 = pos_of(mesh, tri[1]) - pos_of(mesh, tri[0]);
		Vector3 e2 = pos_of(mesh, tri[2]) - pos_of(mesh, tri[0]);
		Vector3 e3 = pos_of(mesh, tri[2]) - pos_of(mesh, tri[1]);
		Vector3 face = cross_product(e1, e2);
		float shortest = std::min(e1.length(), std::min(e2.length(), e3.length()));
		if(shortest < 1e-5f || face.length() < 1e-4f * e1.length() * e2.length()) continue;
		checked++;
		for(int k = 0; k < 3; k++) {
			float facing = dot_product(face.normalized(), norm_of(mesh, tri[k]));
			EXPECT_GT(facing, 0.0f) << "triangle " << f << " vertex " << tri[k];
		}
	}
	return checked;
}

#endif
