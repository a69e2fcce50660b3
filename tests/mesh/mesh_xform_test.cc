// Mesh transforms, flips and texture-coordinate generation.
#include <cmath>
#include "mesh_probe.h"

using MeshXform = GLTest;

// one triangle, with a normal, a tangent and texture coordinates per corner
static void make_triangle(Mesh &m)
{
	// The corners run counter-clockwise seen from +z, so the winding agrees with the normals, and
	// each corner's texture coordinates equal its x and y.
	const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
	const float norm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
	const float tang[] = {1, 0, 0, 1, 0, 0, 1, 0, 0};
	const float uv[] = {0, 0, 1, 0, 0, 1};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 3, pos);
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 3, norm);
	m.set_attrib_data(MESH_ATTR_TANGENT, 3, 3, tang);
	m.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 3, uv);
}

TEST_F(MeshXform, TranslationMovesPositionsOnly)
{
	Mesh m;
	make_triangle(m);
	Matrix4x4 xform;
	xform.translate(Vector3(1, 2, 3));
	m.apply_xform(xform);

	// Vertex 1 goes from (1, 0, 0) to (2, 2, 3), while directions ignore the translation.
	expect_vec(m.get_attrib(MESH_ATTR_VERTEX, 1), 2, 2, 3);
	expect_vec(m.get_attrib(MESH_ATTR_NORMAL, 1), 0, 0, 1);
	expect_vec(m.get_attrib(MESH_ATTR_TANGENT, 1), 1, 0, 0);
}

TEST_F(MeshXform, RotationTurnsDirections)
{
	Mesh m;
	make_triangle(m);
	Matrix4x4 xform;
	xform.translate(Vector3(0, 0, 5));
	xform.rotate(Vector3(1, 0, 0), (float)M_PI / 2);
	m.apply_xform(xform);

	// The rotation reaches the points first although it is called second: (0, 1, 0) turns to (0,
	// 0, 1), then moves to (0, 0, 6). The other order would give a different point.
	expect_vec(m.get_attrib(MESH_ATTR_VERTEX, 2), 0, 0, 6);
	expect_vec(m.get_attrib(MESH_ATTR_NORMAL, 0), 0, -1, 0);
	// The tangent lies on the rotation axis, so it stays put.
	expect_vec(m.get_attrib(MESH_ATTR_TANGENT, 0), 1, 0, 0);

	// the two-matrix form takes directions through the second matrix as given
	Matrix4x4 scale;
	scale.set_scaling(Vector4(2, 2, 2, 1));
	m.apply_xform(Matrix4x4(), scale);
	expect_vec(m.get_attrib(MESH_ATTR_VERTEX, 2), 0, 0, 6);
	// The doubled length shows that transformed normals are not normalized again.
	expect_vec(m.get_attrib(MESH_ATTR_NORMAL, 0), 0, -2, 0);
}

TEST_F(MeshXform, FlipFaces)
{
	MeshProbe indexed;
	make_triangle(indexed);
	const unsigned int idx[] = {0, 1, 2, 2, 1, 0};
	indexed.set_index_data(6, idx);
	indexed.flip_faces();
	// The second and third index of a triple trade places, so the first corner stays: (2, 1, 0)
	// becomes (2, 0, 1).
	EXPECT_EQ(indexed.indices(), (std::vector<unsigned int>{0, 2, 1, 2, 0, 1}));

	// without indices the corners swap with everything they carry
	Mesh plain;
	make_triangle(plain);
	// A normal unlike its neighbours lets the swap be followed: it starts at corner 1 and must end
	// at corner 2.
	plain.set_attrib(MESH_ATTR_NORMAL, 1, Vector4(0, 1, 0, 1));
	plain.flip_faces();
	expect_vec(plain.get_attrib(MESH_ATTR_VERTEX, 0), 0, 0, 0);
	expect_vec(plain.get_attrib(MESH_ATTR_VERTEX, 1), 0, 1, 0);
	expect_vec(plain.get_attrib(MESH_ATTR_VERTEX, 2), 1, 0, 0);
	expect_vec(plain.get_attrib(MESH_ATTR_NORMAL, 2), 0, 1, 0);
	expect_vec(plain.get_attrib(MESH_ATTR_TEXCOORD, 1), 0, 1, 0);
}

TEST_F(MeshXform, FlipNormalsAndBoth)
{
	MeshProbe m;
	make_triangle(m);
	const unsigned int idx[] = {0, 1, 2};
	m.set_index_data(3, idx);
	m.flip();
	// With indices the winding changes in the index list, while the normals are negated where they
	// are.
	EXPECT_EQ(m.indices(), (std::vector<unsigned int>{0, 2, 1}));
	for(int i = 0; i < 3; i++) {
		expect_vec(m.get_attrib(MESH_ATTR_NORMAL, i), 0, 0, -1);
	}

	Mesh bare;
	EXPECT_EQ(stderr_of([&] { bare.flip_normals(); }), "get_attrib_data: unavailable attrib: 1\n");
}

TEST_F(MeshXform, TexcoordTransformKeepsComponentCount)
{
	MeshProbe m;
	make_triangle(m);
	Matrix4x4 xform;
	xform.translate(Vector3(0.5f, 0.25f, 3));
	xform.scale(Vector4(2, 2, 2, 1));
	m.texcoord_apply_xform(xform);
	EXPECT_EQ(m.elements(MESH_ATTR_TEXCOORD), 2);
	// Scaling comes before the shift, so (1, 0) becomes (2, 0) and then (2.5, 0.25). The z shift
	// has no component to land in. These values are exact in binary, which permits comparing
	// floats for equality.
	EXPECT_EQ(m.floats(MESH_ATTR_TEXCOORD),
	          (std::vector<float>{0.5f, 0.25f, 2.5f, 0.25f, 0.5f, 2.25f}));

	Mesh bare;
	bare.set_attrib_data(MESH_ATTR_VERTEX, 3, 3);
	EXPECT_EQ(stderr_of([&] { bare.texcoord_apply_xform(xform); }), "");
	EXPECT_FALSE(bare.has_attrib(MESH_ATTR_TEXCOORD));
}

TEST_F(MeshXform, PlanarProjection)
{
	MeshProbe m;
	const float pos[] = {1, 2, 3, -4, 5, 6};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 2, pos);
	m.texcoord_gen_plane(Vector3(0, 0, 2), Vector3(1, 0, 0));
	EXPECT_EQ(m.elements(MESH_ATTR_TEXCOORD), 2);
	// The normal of length 2 must not stretch the result: v stays 2 for the first point, not 4.
	expect_vec(m.get_attrib(MESH_ATTR_TEXCOORD, 0), 1, 2, 0);
	expect_vec(m.get_attrib(MESH_ATTR_TEXCOORD, 1), -4, 5, 0);

	// projected along x: the tangent's own direction is made perpendicular
	m.texcoord_gen_plane(Vector3(1, 0, 0), Vector3(1, 0, 1));
	// Removing the normal's part from (1, 0, 1) leaves +z, so u = z = 3. The second axis is normal
	// cross tangent, which is -y, so v = -2.
	expect_vec(m.get_attrib(MESH_ATTR_TEXCOORD, 0), 3, -2, 0);
}

TEST_F(MeshXform, BoxProjection)
{
	struct {
		Vector3 normal;
		float u, v;
	} cases[] = {
	    {{1, 0, 0}, 0.6f, 0.3f}, {{0, 0, 1}, 1, 0.6f},
	    {{0, -1, 0}, 1, 0.3f},   {{1, 1, 0}, 1, 0.3f}, // ties go to the later axis
	    {{1, 1, 1}, 1, 0.6f},
	};
	// The largest normal component, whatever its sign, picks the axis to drop, and the other two
	// coordinates map from -1..1 to 0..1. For (1, 0.2, -0.4) that gives 1, 0.6 and 0.3, so a
	// normal along x yields (y, z) = (0.6, 0.3).
	for(auto &c : cases) {
		MeshProbe m;
		const float pos[] = {1, 0.2f, -0.4f};
		m.set_attrib_data(MESH_ATTR_VERTEX, 3, 1, pos);
		const float norm[] = {c.normal.x, c.normal.y, c.normal.z};
		m.set_attrib_data(MESH_ATTR_NORMAL, 3, 1, norm);
		m.texcoord_gen_box();
		EXPECT_EQ(m.elements(MESH_ATTR_TEXCOORD), 2);
		Vector4 tc = m.get_attrib(MESH_ATTR_TEXCOORD, 0);
		EXPECT_NEAR(tc.x, c.u, 1e-6f);
		EXPECT_NEAR(tc.y, c.v, 1e-6f);
	}

	Mesh no_normals;
	no_normals.set_attrib_data(MESH_ATTR_VERTEX, 3, 1);
	no_normals.texcoord_gen_box();
	// Without normals there is no axis to choose, and no texture coordinates are created.
	EXPECT_FALSE(no_normals.has_attrib(MESH_ATTR_TEXCOORD));
}
