// Mesh bounds and picking: boxes, spheres, face and vertex picks, Triangle.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "mesh_probe.h"

using MeshPick = GLTest;

// the unit square in z = 0, front side +z, as two indexed triangles
static void make_square(Mesh &m)
{
	const float pos[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
	const float norm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
	const unsigned int idx[] = {0, 1, 2, 0, 2, 3};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 4, pos);
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 4, norm);
	m.set_index_data(6, idx);
}

// the cube -1..1, twelve outward-facing triangles without indices
static void make_cube(Mesh &m)
{
	for(int axis = 0; axis < 3; axis++) {
		for(float side : {-1.0f, 1.0f}) {
			int u = (axis + 1) % 3, v = (axis + 2) % 3;
			const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
			const int order[] = {0, 1, 2, 0, 2, 3};
			for(int k = 0; k < 6; k++) {
				int c = side > 0 ? order[k] : order[5 - k];
				float p[3];
				p[axis] = side;
				p[u] = corners[c][0];
				p[v] = corners[c][1];
				m.vertex(p[0], p[1], p[2]);
			}
		}
	}
}

TEST_F(MeshPick, Bounds)
{
	Mesh cube;
	make_cube(cube);
	Vector3 vmin, vmax;
	cube.get_aabbox(&vmin, &vmax);
	expect_vec(vmin, -1, -1, -1);
	expect_vec(vmax, 1, 1, 1);

	Vector3 center;
	float rad = 0;
	EXPECT_NEAR(cube.get_bsphere(&center, &rad), std::sqrt(3.0f), 1e-5f);
	expect_vec(center, 0, 0, 0);
	EXPECT_NEAR(rad, std::sqrt(3.0f), 1e-5f);

	// moved positions move the bounds too
	Matrix4x4 xform;
	xform.translate(Vector3(10, 0, 0));
	cube.apply_xform(xform);
	expect_vec(cube.get_aabbox().min, 9, -1, -1);
	expect_vec(cube.get_bsphere().center, 10, 0, 0);

	Mesh none;
	EXPECT_EQ(stderr_of([&] { none.calc_aabb(); }), "get_attrib_data: unavailable attrib: 0\n");

	// a position slot without vertices leaves the box inverted
	Mesh empty;
	empty.set_attrib_data(MESH_ATTR_VERTEX, 3, 0);
	EXPECT_EQ(empty.get_aabbox().min.x, FLT_MAX);
	EXPECT_EQ(empty.get_aabbox().max.x, -FLT_MAX);
	EXPECT_EQ(empty.get_bsphere().radius, 0);
}

TEST_F(MeshPick, FaceHits)
{
	Mesh m;
	make_square(m);
	Ray ray(Vector3(0.25f, 0.5f, 1), Vector3(0, 0, -1));

	HitPoint hit;
	ASSERT_TRUE(m.intersect(ray, &hit));
	EXPECT_NEAR(hit.dist, 1, 1e-5f);
	expect_vec(hit.pos, 0.25f, 0.5f, 0);
	expect_vec(hit.normal, 0, 0, 1);
	EXPECT_EQ(hit.obj, &m);
	EXPECT_TRUE(m.intersect(ray, nullptr));

	Mesh::set_intersect_mode(ISECT_FACE);
	ASSERT_TRUE(m.intersect(ray, &hit));
	const Triangle *face = static_cast<const Triangle *>(hit.obj);
	ASSERT_NE(face, nullptr);
	EXPECT_EQ(face->id, 1);
	expect_vec(face->v[2], 0, 1, 0);

	// a ray leaving through the front is ignored by front-only picking
	Ray from_behind(Vector3(0.25f, 0.5f, -1), Vector3(0, 0, 1));
	Mesh::set_intersect_mode(ISECT_DEFAULT);
	EXPECT_TRUE(m.intersect(from_behind, &hit));
	Mesh::set_intersect_mode(ISECT_FRONT);
	EXPECT_FALSE(m.intersect(from_behind, &hit));
	EXPECT_FALSE(m.intersect(from_behind, nullptr));
	EXPECT_TRUE(m.intersect(ray, nullptr));

	// the square behind the origin: the triangle alone reports it, the mesh does not
	Ray away(Vector3(0.25f, 0.5f, -1), Vector3(0, 0, -1));
	Triangle tri(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0));
	ASSERT_TRUE(tri.intersect(Ray(Vector3(0.75f, 0.5f, -1), Vector3(0, 0, -1)), &hit));
	EXPECT_NEAR(hit.dist, -1, 1e-5f);
	Mesh::set_intersect_mode(ISECT_DEFAULT);
	EXPECT_FALSE(m.intersect(away, &hit));

	Ray beside(Vector3(3, 3, 1), Vector3(0, 0, -1));
	EXPECT_FALSE(m.intersect(beside, &hit));
	EXPECT_FALSE(m.intersect(beside, nullptr));
}

TEST_F(MeshPick, RayFromInsideTakesTheFaceBehind)
{
	Mesh cube;
	make_cube(cube);
	HitPoint hit;
	bool found = false;
	std::string err = stderr_of(
	    [&] { found = cube.intersect(Ray(Vector3(0, 0, 0.5f), Vector3(0, 0, 1)), &hit); });
	EXPECT_EQ(err, "get_attrib_data: unavailable attrib: 1\nget_index_data: indices unavailable\n");
	ASSERT_TRUE(found);
	EXPECT_NEAR(hit.dist, -1.5f, 1e-5f);
	expect_vec(hit.pos, 0, 0, -1);
}

// Faces count at any distance along the whole line, behind the origin too, once
// the ray meets the bounding box ahead of or around its origin: two squares at
// z = 0 and z = 4 share one box from z = 0 to 4.
TEST_F(MeshPick, FacesBehindTheOriginCountInsideTheBox)
{
	Mesh pair;
	make_square(pair);
	Mesh far_square;
	make_square(far_square);
	Matrix4x4 up;
	up.set_translation(Vector3(0, 0, 4));
	far_square.apply_xform(up);
	pair.append(far_square);

	const struct {
		const char *what;
		Ray ray;
		bool found;
		float dist, z; // of the nearest hit
	} cases[] = {
	    {"between, looking up: the one behind is nearer",
	     Ray(Vector3(0.25f, 0.5f, 1), Vector3(0, 0, 1)), true, -1, 0},
	    {"between, looking down", Ray(Vector3(0.25f, 0.5f, 3), Vector3(0, 0, -1)), true, -1, 4},
	    {"the smaller distance wins, not the closer face",
	     Ray(Vector3(0.25f, 0.5f, 3), Vector3(0, 0, 1)), true, -3, 0},
	    {"above, looking down", Ray(Vector3(0.25f, 0.5f, 5), Vector3(0, 0, -1)), true, 1, 4},
	    {"above, looking away: both behind", Ray(Vector3(0.25f, 0.5f, 5), Vector3(0, 0, 1)), false,
	     0, 0},
	    {"below, looking away", Ray(Vector3(0.25f, 0.5f, -2), Vector3(0, 0, -1)), false, 0, 0},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		HitPoint hit;
		bool found = false;
		stderr_of([&] { found = pair.intersect(c.ray, &hit); });
		ASSERT_EQ(found, c.found);
		stderr_of([&] { EXPECT_EQ(pair.intersect(c.ray, nullptr), c.found); });
		if(!c.found) continue;
		EXPECT_NEAR(hit.dist, c.dist, 1e-5f);
		expect_vec(hit.pos, 0.25f, 0.5f, c.z);
	}
}

// A vertex-mode pick: the vertex the ray selects, if any, and at which parameter.
struct VertexPick {
	const char *what;
	Ray ray;
	bool hit;
	float dist;
	Vector3 vert;
};

static void expect_vertex_picks(const Mesh &m, std::initializer_list<VertexPick> cases)
{
	for(const VertexPick &c : cases) {
		SCOPED_TRACE(c.what);
		HitPoint hit;
		bool found = false, found_any = false;
		stderr_of([&] {
			found = m.intersect(c.ray, &hit);
			found_any = m.intersect(c.ray, nullptr);
		});
		ASSERT_EQ(found, c.hit);
		EXPECT_EQ(found_any, c.hit);
		if(!c.hit) continue;
		EXPECT_NEAR(hit.dist, c.dist, 1e-5f);
		const Vector3 *vert = static_cast<const Vector3 *>(hit.obj);
		expect_vec(*vert, c.vert.x, c.vert.y, c.vert.z);
		expect_vec(hit.pos, 0, 0, 0);
	}
}

TEST_F(MeshPick, VertexSelection)
{
	Mesh m;
	const float pos[] = {0.005f, 0, 2, 0.02f, 0, 1, 0, 0.005f, 3, 0, -0.005f, 3};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 4, pos);
	Mesh::set_intersect_mode(ISECT_VERTICES);

	expect_vertex_picks(
	    m,
	    {
	        {"nearest qualifying vertex",
	         Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)),
	         true,
	         2,
	         {0.005f, 0, 2}},
	        {"long direction", Ray(Vector3(0, 0, 0), Vector3(0, 0, 4)), true, 0.5f, {0.005f, 0, 2}},
	        {"behind the origin",
	         Ray(Vector3(0, 0, 5), Vector3(0, 0, 1)),
	         true,
	         -3,
	         {0.005f, 0, 2}},
	        {"too far from the ray", Ray(Vector3(0.03f, 0.5f, 0), Vector3(0, 0, 1)), false, 0, {}},
	    });

	// two vertices at the same parameter: the earlier one stays
	Mesh twins;
	const float pair[] = {0, 0.005f, 3, 0, -0.005f, 3};
	twins.set_attrib_data(MESH_ATTR_VERTEX, 3, 2, pair);
	HitPoint hit;
	bool found = false;
	stderr_of([&] { found = twins.intersect(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), &hit); });
	ASSERT_TRUE(found);
	expect_vec(*static_cast<const Vector3 *>(hit.obj), 0, 0.005f, 3);

	// front-only selection skips vertices whose normal faces along the ray
	Mesh::set_intersect_mode(ISECT_VERTICES | ISECT_FRONT);
	const float away[] = {0, 0, 1, 0, 0, 1};
	twins.set_attrib_data(MESH_ATTR_NORMAL, 3, 2, away);
	stderr_of(
	    [&] { EXPECT_FALSE(twins.intersect(Ray(Vector3(0, 0, 0), Vector3(0, 0, 1)), &hit)); });
	stderr_of(
	    [&] { EXPECT_TRUE(twins.intersect(Ray(Vector3(0, 0, 9), Vector3(0, 0, -1)), &hit)); });
}

// The square's corners lie on its bounding box, which is flat in z: rays passing just outside
// the box still come within the selection distance of a corner.
TEST_F(MeshPick, VertexOnTheBoundingBox)
{
	Mesh m;
	make_square(m);
	Mesh::set_intersect_mode(ISECT_VERTICES);
	expect_vertex_picks(
	    m,
	    {
	        {"beside an edge", Ray(Vector3(1.005f, 1, 1), Vector3(0, 0, -1)), true, 1, {1, 1, 0}},
	        {"off a corner",
	         Ray(Vector3(-0.005f, -0.005f, 1), Vector3(0, 0, -1)),
	         true,
	         1,
	         {0, 0, 0}},
	        {"over the flat box",
	         Ray(Vector3(-1, 1, 0.005f), Vector3(1, 0, 0)),
	         true,
	         1,
	         {0, 1, 0}},
	        {"too far beside", Ray(Vector3(1.02f, 1, 1), Vector3(0, 0, -1)), false, 0, {}},
	    });
	Mesh::set_intersect_mode(ISECT_DEFAULT);
}

TEST_F(MeshPick, FaceAndVertexModesTogetherStop)
{
	Mesh m;
	make_square(m);
	Mesh::set_intersect_mode(ISECT_FACE | ISECT_VERTICES);
	// the driver runs threads of its own, so the dying child starts afresh
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Ray ray(Vector3(0.25f, 0.5f, 1), Vector3(0, 0, -1));
	EXPECT_DEATH(m.intersect(ray, nullptr), "Assertion");
	Mesh::set_intersect_mode(ISECT_DEFAULT);
}

TEST_F(MeshPick, Triangle)
{
	Triangle tri(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));
	EXPECT_EQ(tri.id, -1);
	expect_vec(tri.get_normal(), 0, 0, 1);

	struct {
		Vector3 pos, bary;
	} cases[] = {
	    {{0, 0, 0}, {1, 0, 0}},
	    {{0.5f, 0.5f, 0}, {0.5f, 0.25f, 0.25f}},
	    {{2, 2, 0}, {1, 1, 1}}, // outside: the sum exceeds 1
	};
	for(auto &c : cases) {
		expect_vec(tri.calc_barycentric(c.pos), c.bary.x, c.bary.y, c.bary.z);
	}

	Triangle line(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
	expect_vec(line.calc_barycentric(Vector3(1, 1, 1)), 0, 0, 0);
	EXPECT_FALSE(line.intersect(Ray(Vector3(1, 1, 5), Vector3(0, 0, -1)), nullptr));

	// parallel rays miss
	EXPECT_FALSE(tri.intersect(Ray(Vector3(0, 0, 1), Vector3(1, 0, 0)), nullptr));

	Matrix4x4 xform;
	xform.translate(Vector3(0, 0, 3));
	xform.rotate(Vector3(1, 0, 0), (float)M_PI);
	tri.transform(xform);
	expect_vec(tri.v[2], 0, -2, 3);
	expect_vec(tri.get_normal(), 0, 0, -1);

	// six corners, so that without indices there is a face 1 to take
	const Vector3 verts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
	const unsigned int idx[] = {0, 1, 2, 2, 1, 3};
	Triangle face(1, verts, idx);
	EXPECT_EQ(face.id, 1);
	expect_vec(face.v[2], 1, 1, 0);
	Triangle triple(1, verts, nullptr);
	expect_vec(triple.v[0], 1, 1, 0);
	expect_vec(triple.v[1], 2, 1, 0);
	expect_vec(triple.v[2], 1, 2, 0);
}

TEST_F(MeshPick, UnusualLayouts)
{
	// four components per position are read as points, not as packed triples
	Mesh wide;
	const float pos[] = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
	wide.set_attrib_data(MESH_ATTR_VERTEX, 4, 3, pos);
	HitPoint hit;
	bool found = false;
	stderr_of(
	    [&] { found = wide.intersect(Ray(Vector3(0.25f, 0.25f, 1), Vector3(0, 0, -1)), &hit); });
	ASSERT_TRUE(found);
	expect_vec(hit.pos, 0.25f, 0.25f, 0);

	// a face naming a vertex the mesh does not have is passed over
	Mesh stray;
	make_square(stray);
	const unsigned int idx[] = {0, 1, 99, 0, 2, 3};
	stray.set_index_data(6, nullptr);
	std::copy(idx, idx + 6, stray.get_index_data());
	EXPECT_FALSE(stray.intersect(Ray(Vector3(0.75f, 0.25f, 1), Vector3(0, 0, -1)), nullptr));
	EXPECT_TRUE(stray.intersect(Ray(Vector3(0.25f, 0.75f, 1), Vector3(0, 0, -1)), nullptr));
}
