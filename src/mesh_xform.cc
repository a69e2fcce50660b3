// Mesh transforms (baked into positions, normals and tangents), winding and
// normal flips, and texture-coordinate transforms and projections.
#include <cmath>
#include <utility>
#include "mesh.h"

// Edits the stored vertex data in place, so repeated calls build on the last result. Both
// apply_xform overloads end in the two-matrix one, which lets a caller move directions by a
// different matrix than positions. Winding and normals flip independently, and flip() does both.
// The texture-coordinate generators read positions as they are at the time of the call, so
// transforming the mesh afterwards does not update the mapping.
void Mesh::apply_xform(const Matrix4x4 &xform)
{
	// directions take the linear part only; normals use it as is, not its inverse transpose
	apply_xform(xform, Matrix4x4(Matrix3x3(xform)));
}

void Mesh::apply_xform(const Matrix4x4 &xform, const Matrix4x4 &dir_xform)
{
	bool normals = has_attrib(MESH_ATTR_NORMAL);
	bool tangents = has_attrib(MESH_ATTR_TANGENT);

	for(unsigned int i = 0; i < nverts; i++) {
		set_attrib(MESH_ATTR_VERTEX, i, get_attrib(MESH_ATTR_VERTEX, i).transformed(xform));
		if(normals) {
			Vector3 n = get_attrib(MESH_ATTR_NORMAL, i);
			// The result is not renormalized, so a dir_xform that scales leaves normals of
			// non-unit length.
			set_attrib(MESH_ATTR_NORMAL, i, Vector4(n.transformed(dir_xform)));
		}
		if(tangents) {
			Vector3 t = get_attrib(MESH_ATTR_TANGENT, i);
			set_attrib(MESH_ATTR_TANGENT, i, Vector4(t.transformed(dir_xform)));
		}
	}
}

void Mesh::flip()
{
	flip_faces();
	flip_normals();
}

void Mesh::flip_faces()
{
	// Indexed triangles may share vertices, so only the index order changes: (0, 1, 2) becomes (0,
	// 2, 1).
	if(is_indexed()) {
		unsigned int *idx = get_index_data();
		for(unsigned int i = 0; i < nfaces; i++) {
			std::swap(idx[i * 3 + 1], idx[i * 3 + 2]);
		}
		return;
	}

	if(!get_attrib_data(MESH_ATTR_VERTEX)) return;

	// every attribute moves with its vertex, so each corner keeps its own
	// normal, texture coordinate and colour
	unsigned int ntri = nverts / 3;
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		if(!has_attrib(i)) continue;
		float *data = get_attrib_data(i);
		int nelem = vattr[i].nelem;
		for(unsigned int j = 0; j < ntri; j++) {
			// Second corner of triangle j, with the third right behind it. For j = 1 and nelem =
			// 3, floats 12..14 trade places with 15..17.
			float *b = data + (size_t)(j * 3 + 1) * nelem;
			std::swap_ranges(b, b + nelem, b + nelem);
		}
	}
}

void Mesh::flip_normals()
{
	float *norm = get_attrib_data(MESH_ATTR_NORMAL);
	if(!norm) return;

	// Counts floats, not vertices, so every stored component is negated.
	size_t count = vattr[MESH_ATTR_NORMAL].data.size();
	for(size_t i = 0; i < count; i++) {
		norm[i] = -norm[i];
	}
}

void Mesh::texcoord_apply_xform(const Matrix4x4 &xform)
{
	if(!has_attrib(MESH_ATTR_TEXCOORD)) return;

	for(unsigned int i = 0; i < nverts; i++) {
		set_attrib(MESH_ATTR_TEXCOORD, i, get_attrib(MESH_ATTR_TEXCOORD, i).transformed(xform));
	}
}

void Mesh::texcoord_gen_plane(const Vector3 &norm, const Vector3 &tang)
{
	if(!nverts) return;
	if(!has_attrib(MESH_ATTR_TEXCOORD)) set_attrib_data(MESH_ATTR_TEXCOORD, 2, nverts);

	Vector3 n = norm.normalized();
	// tang need not be perpendicular to norm, but must not be parallel to it, or this product
	// vanishes. For norm +Z and tang (1, 0, 1), b is +Y and t is +X, giving u = x and v = y.
	Vector3 b = cross_product(n, tang).normalized();
	Vector3 t = cross_product(b, n);

	for(unsigned int i = 0; i < nverts; i++) {
		Vector3 pos = get_attrib(MESH_ATTR_VERTEX, i);
		set_attrib(MESH_ATTR_TEXCOORD, i, Vector4(dot_product(pos, t), dot_product(pos, b), 0, 1));
	}
}

void Mesh::texcoord_gen_box()
{
	if(!nverts || !has_attrib(MESH_ATTR_NORMAL)) return;
	if(!has_attrib(MESH_ATTR_TEXCOORD)) set_attrib_data(MESH_ATTR_TEXCOORD, 2, nverts);

	for(unsigned int i = 0; i < nverts; i++) {
		Vector3 pos = get_attrib(MESH_ATTR_VERTEX, i);
		Vector3 norm = get_attrib(MESH_ATTR_NORMAL, i);

		// the cube -1..1 maps to 0..1; ties go to the later axis
		Vector3 q = pos * 0.5f + Vector3(0.5f, 0.5f, 0.5f);
		float ax = std::fabs(norm.x);
		float ay = std::fabs(norm.y);
		float az = std::fabs(norm.z);

		float u, v;
		// Drops the axis the normal mostly points along. The choice is made per vertex, so one
		// triangle can mix two projections.
		if(ax > az && ax > ay) {
			u = q.y;
			v = q.z;
		} else if(ay > az) {
			u = q.x;
			v = q.z;
		} else {
			u = q.x;
			v = q.y;
		}
		set_attrib(MESH_ATTR_TEXCOORD, i, Vector4(u, v, 0, 1));
	}
}
