// Parametric generators: counts and minimums, winding, and the exact vertices
// of the sphere, box, cylinder caps, cone apex and terrain.
#include <cmath>
#include <functional>
#include <vector>
#include "meshgen.h"
#include "meshgen_probe.h"

namespace {

using MeshgenBox = MeshgenTest;
using MeshgenCone = MeshgenTest;
using MeshgenCylinder = MeshgenTest;
using MeshgenHeightmap = MeshgenTest;
using MeshgenShapes = MeshgenTest;
using MeshgenSphere = MeshgenTest;
using MeshgenTorus = MeshgenTest;

// Outline for the sweep cases: u from 0 to 1 goes once round the circle, so u = 0.25 gives (0, 1).
// The second parameter is ignored, which keeps the cross-section the same along the whole sweep.
Vector2 unit_circle(float u, float, void *)
{
	return Vector2(cos(u * 2 * M_PI), sin(u * 2 * M_PI));
}

// Falls from the top pole (v = 0) to the bottom pole (v = 1).
Vector2 unit_sphere_profile(float, float v, void *)
{
	// x is the distance from the axis and y the height: v = 0.5 gives (1, 0), the widest point.
	// The radius vanishes at both ends, so one triangle per column collapses at each pole.
	return Vector2(sin(v * M_PI), cos(v * M_PI));
}

// A curved surface that differs along u and v. On the 8 by 6 winding grid its slope stays within
// (4.2 + 0.3) / 8, about 0.56, along x and 3 / 6 = 0.5 along y.
float rolling_hills(float u, float v, void *)
{
	return 0.6f * sin(7 * u) * cos(5 * v) + 0.3f * u;
}

// One generator call with the layout it must produce. The build function receives the mesh to
// fill, so each test decides the mesh's lifetime.
struct ShapeCase {
	const char *name;
	std::function<void(Mesh *)> build;
	int verts, tris;
	int winding_checked; // winding cases: triangles with a direction (poles and apexes collapse)
};

std::vector<ShapeCase> minimum_cases()
{
	// Grids have one more vertex than subdivisions each way, so 4x2 gives 5 * 3 = 15 vertices and
	// 4 * 2 * 2 = 16 triangles. Caps add their own vertices: with one ring, each cylinder cap has
	// 5 columns of 2 vertices, 5 * 4 for both. The winding count is 0 because the test using these
	// cases never reads it.
	return {
	    {"sphere raised to 4x2", [](Mesh *m) { gen_sphere(m, 1, 1, 1, 1, 1); }, 15, 16, 0},
	    {"torus raised to 4x2", [](Mesh *m) { gen_torus(m, 2, 0.5, 0, -3, 1, 1); }, 15, 16, 0},
	    {"cylinder raised to 4x1, no caps", [](Mesh *m) { gen_cylinder(m, 1, 2, 1, 0, 0, 1, 1); },
	     10, 8, 0},
	    {"cylinder with one cap ring", [](Mesh *m) { gen_cylinder(m, 1, 2, 4, 1, 1, 1, 1); },
	     10 + 4 * 5, 8 + 4 * 4, 0},
	    {"cone raised to 4x1 with two cap rings", [](Mesh *m) { gen_cone(m, 1, 2, 2, 0, 2, 1, 1); },
	     10 + 5 * 3, 8 + 2 * 4 * 2, 0},
	    {"heightmap raised to 1x1",
	     [](Mesh *m) { gen_heightmap(m, 1, 1, 0, -1, rolling_hills, nullptr); }, 4, 2, 0},
	    {"plane 3x2", [](Mesh *m) { gen_plane(m, 4, 2, 3, 2); }, 12, 12, 0},
	    {"box raised to 1x1", [](Mesh *m) { gen_box(m, 1, 1, 1, 0, -2); }, 24, 12, 0},
	    {"box 2x3", [](Mesh *m) { gen_box(m, 1, 2, 3, 2, 3); }, 6 * 12, 12 * 6, 0},
	    {"revolution raised to 3x1",
	     [](Mesh *m) { gen_revol(m, 2, 0, unit_sphere_profile, nullptr); }, 8, 6, 0},
	    {"sweep raised to 3x1", [](Mesh *m) { gen_sweep(m, 1, 1, 0, unit_circle, nullptr); }, 8, 6,
	     0},
	};
}

// Shapes at a resolution where every non-collapsed triangle has a clear facing.
std::vector<ShapeCase> winding_cases()
{
	// The last number subtracts the collapsed triangles, one per column at each point where a
	// column shrinks to nothing. The full sphere loses 16 at each pole, the half sphere only those
	// at the top. The cylinder loses 12 at each cap centre; the cone loses 12 at the apex and 12
	// at its single cap's centre.
	return {
	    {"sphere", [](Mesh *m) { gen_sphere(m, 2, 16, 8, 1, 1); }, 17 * 9, 256, 256 - 2 * 16},
	    {"half sphere", [](Mesh *m) { gen_sphere(m, 2, 16, 8, 0.5, 0.5); }, 17 * 9, 256, 256 - 16},
	    {"torus", [](Mesh *m) { gen_torus(m, 2, 0.5, 16, 8, 1, 1); }, 17 * 9, 256, 256},
	    {"capped cylinder", [](Mesh *m) { gen_cylinder(m, 1.5, 3, 12, 3, 2, 1, 1); },
	     13 * 4 + 2 * 13 * 3, 72 + 96, 72 + 96 - 2 * 12},
	    {"capped cone", [](Mesh *m) { gen_cone(m, 1.5, 3, 12, 3, 2, 1, 1); }, 13 * 4 + 13 * 3,
	     72 + 48, 72 + 48 - 12 - 12},
	    {"plane", [](Mesh *m) { gen_plane(m, 4, 2, 5, 3); }, 24, 30, 30},
	    {"heightmap", [](Mesh *m) { gen_heightmap(m, 8, 6, 20, 15, rolling_hills, nullptr); },
	     21 * 16, 600, 600},
	    {"box", [](Mesh *m) { gen_box(m, 2, 1, 3, 3, 2); }, 6 * 12, 72, 72},
	    {"revolution", [](Mesh *m) { gen_revol(m, 16, 8, unit_sphere_profile, nullptr); }, 17 * 9,
	     256, 256 - 2 * 16},
	    {"sweep", [](Mesh *m) { gen_sweep(m, 2, 16, 4, unit_circle, nullptr); }, 17 * 5, 128, 128},
	};
}

// Shared by both table tests: all four attributes must have one entry per vertex, and the
// triangles must refer only to those vertices.
void expect_layout(const ShapeCase &c, const Mesh &mesh)
{
	SCOPED_TRACE(c.name);
	for(int attr : {MESH_ATTR_VERTEX, MESH_ATTR_NORMAL, MESH_ATTR_TANGENT, MESH_ATTR_TEXCOORD}) {
		EXPECT_EQ(mesh.get_attrib_count(attr), c.verts) << "attribute " << attr;
	}
	EXPECT_FALSE(mesh.has_attrib(MESH_ATTR_COLOR));
	EXPECT_EQ(mesh.get_poly_count(), c.tris);
	// The loop below reads this many indices, so a wrong count must stop here. ASSERT leaves only
	// this helper; the calling test still goes on to its next step.
	ASSERT_EQ(mesh.get_index_count(), 3 * c.tris);
	const unsigned int *idx = mesh.get_index_data();
	for(int i = 0; i < mesh.get_index_count(); i++) {
		ASSERT_LT(idx[i], (unsigned int)c.verts) << "index " << i;
	}
}

TEST_F(MeshgenShapes, CountsAndMinimums)
{
	for(const ShapeCase &c : minimum_cases()) {
		Mesh mesh;
		c.build(&mesh);
		expect_layout(c, mesh);
	}
}

TEST_F(MeshgenShapes, TrianglesWindCounterClockwiseSeenFromTheNormals)
{
	for(const ShapeCase &c : winding_cases()) {
		Mesh mesh;
		c.build(&mesh);
		expect_layout(c, mesh);
		SCOPED_TRACE(c.name);
		// Comparing the number of triangles checked, not just their direction, also catches a mesh
		// in which more or fewer triangles collapse than the shape should have.
		EXPECT_EQ(check_winding(mesh), c.winding_checked);
	}
}

TEST_F(MeshgenShapes, RegeneratingReplacesTheContents)
{
	Mesh mesh;
	// The box leaves 6 * 25 = 150 vertices and 6 * 32 = 192 triangles, far more than the sphere
	// that follows, so anything kept or appended would show in the counts.
	gen_box(&mesh, 1, 1, 1, 4, 4);
	gen_sphere(&mesh, 1, 1, 1, 1, 1);
	EXPECT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 15);
	EXPECT_EQ(mesh.get_poly_count(), 16);
}

TEST_F(MeshgenSphere, PoleSeamAndDoublyScaledTexcoords)
{
	Mesh mesh;
	// The subdivisions are raised to 4x2, giving 5 columns of 3 vertices stored column by column:
	// 0 is the top pole, 1 the equator, 2 the bottom pole, and column c starts at 3 * c.
	gen_sphere(&mesh, 3, 1, 1, 1, 1);
	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(0, 3, 0), 1e-6));
	EXPECT_TRUE(near3(norm_of(mesh, 0), Vector3(0, 1, 0), 1e-6));
	EXPECT_EQ(texc_of(mesh, 0).x, 0.0f);
	EXPECT_EQ(texc_of(mesh, 0).y, 0.0f);
	EXPECT_TRUE(near3(pos_of(mesh, 2), Vector3(0, -3, 0), 1e-6));
	// the seam: column 4 repeats column 0 as separate vertices
	for(int j = 0; j < 3; j++) {
		// The sine of a full turn is not exactly 0 in floating point, so the two sides of the seam
		// agree only within a tolerance.
		EXPECT_TRUE(near3(pos_of(mesh, 12 + j), pos_of(mesh, j), 1e-5));
		EXPECT_TRUE(near3(norm_of(mesh, 12 + j), norm_of(mesh, j), 1e-5));
	}
	EXPECT_TRUE(near3(tang_of(mesh, 1), Vector3(1, 0, 0), 1e-6));
	// the equator tangent serves the whole column, poles included
	EXPECT_TRUE(near3(tang_of(mesh, 0), tang_of(mesh, 1), 0));

	// The range factors shorten the sweep but leave the grid at 8x4, so the last vertex is 9 * 5 -
	// 1 = 44.
	gen_sphere(&mesh, 1, 8, 4, 0.5, 0.5);
	int last = mesh.get_attrib_count(MESH_ATTR_VERTEX) - 1;
	// Texture coordinates carry the range factor twice: 0.5 * 0.5 = 0.25 at the far edge, while
	// the position below shows the factor applied once.
	EXPECT_NEAR(texc_of(mesh, last).x, 0.25, 1e-6);
	EXPECT_NEAR(texc_of(mesh, last).y, 0.25, 1e-6);
	EXPECT_TRUE(near3(pos_of(mesh, last), Vector3(0, 0, -1), 1e-6))
	    << "half turn, down to the equator";
}

TEST_F(MeshgenTorus, InnerEquatorFacesTheAxis)
{
	Mesh mesh;
	// Each column goes round the tube in 4 steps, starting on the inside: vertex 0 lies 2 - 0.5 =
	// 1.5 from the axis, and vertex 1, a quarter turn on, is at the full 2 and raised by 0.5.
	gen_torus(&mesh, 2, 0.5, 8, 4, 1, 1);
	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(0, 0, -1.5), 1e-6));
	EXPECT_TRUE(near3(norm_of(mesh, 0), Vector3(0, 0, 1), 1e-6));
	EXPECT_TRUE(near3(pos_of(mesh, 1), Vector3(0, 0.5, -2), 1e-6)) << "top of the tube";
	EXPECT_TRUE(near3(norm_of(mesh, 1), Vector3(0, 1, 0), 1e-6));
	EXPECT_TRUE(near3(tang_of(mesh, 0), Vector3(-1, 0, 0), 1e-6));
	EXPECT_EQ(first_non_unit_frame(mesh), -1);
}

TEST_F(MeshgenCylinder, BodyThenInterleavedCaps)
{
	Mesh mesh;
	gen_cylinder(&mesh, 2, 3, 4, 1, 1, 1, 1);
	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(0, -1.5, 2), 1e-6));
	EXPECT_TRUE(near3(pos_of(mesh, 1), Vector3(0, 1.5, 2), 1e-6));
	EXPECT_TRUE(near3(norm_of(mesh, 0), Vector3(0, 0, 1), 1e-6));
	// The body comes first: 5 columns of 2 vertices, bottom then top.
	const int body = 10;
	for(int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		// A cap column has a centre and a rim vertex, and the top and bottom caps alternate, so
		// each column takes 4 entries. For i = 1 they are 14 and 15 (centres, top then bottom),
		// then 16 and 17 (rims).
		int top = body + 2 * (i * 2);
		EXPECT_TRUE(near3(pos_of(mesh, top), Vector3(0, 1.5, 0), 1e-6)) << "centre, repeated";
		EXPECT_TRUE(near3(pos_of(mesh, top + 1), Vector3(0, -1.5, 0), 1e-6));
		EXPECT_TRUE(near3(norm_of(mesh, top), Vector3(0, 1, 0), 0));
		EXPECT_TRUE(near3(norm_of(mesh, top + 1), Vector3(0, -1, 0), 0));
		EXPECT_TRUE(near3(tang_of(mesh, top + 1), -tang_of(mesh, top), 0));
		// The distance is measured from the origin, not the axis: radius 2 and half height 1.5
		// give 2.5.
		EXPECT_NEAR(pos_of(mesh, top + 2).length(), sqrt(4 + 1.5 * 1.5), 1e-5) << "rim";
		EXPECT_EQ(texc_of(mesh, top + 2).y, 1.0f);
	}
}

TEST_F(MeshgenCone, ApexNormalsStayDefined)
{
	Mesh mesh;
	// No cap, so the mesh is just 9 columns of 3 vertices, running from the base at y = 0 to the
	// apex at y = 3.
	gen_cone(&mesh, 2, 3, 8, 2, 0, 1, 1);
	EXPECT_EQ(first_non_unit_frame(mesh), -1);
	for(int i = 0; i < 9; i++) {
		int apex = i * 3 + 2;
		SCOPED_TRACE(i);
		EXPECT_TRUE(near3(pos_of(mesh, apex), Vector3(0, 3, 0), 1e-6));
		Vector3 n = norm_of(mesh, apex);
		// All apex vertices share one position on the axis, which gives no outward direction. The
		// base vertex of the same column supplies it, so each apex normal must lean towards its
		// own side.
		Vector3 out = pos_of(mesh, i * 3);
		EXPECT_GT(n.y, 0);
		EXPECT_GT(dot_product(n, Vector3(out.x, 0, out.z)), 0);
	}
	// the slope comes from the unit-radius profile: rad does not tilt it
	EXPECT_TRUE(near3(norm_of(mesh, 0), Vector3(0, 1, 3).normalized(), 1e-5));
}

TEST_F(MeshgenBox, FacesInTableOrderAfterScaling)
{
	// The order matters: entry f belongs to vertices 4 * f to 4 * f + 3, since at 1x1 each face
	// has four vertices of its own.
	const Vector3 face_normals[] = {{0, 0, 1},  {1, 0, 0},  {0, 0, -1},
	                                {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
	// The second size differs on all three axes, so a face scaled along the wrong one is caught.
	// The z values 1 and 4 are enough to tell the two runs apart in the trace.
	for(Vector3 size : {Vector3(2, 1, 1), Vector3(2, 3, 4)}) {
		SCOPED_TRACE(size.z);
		Mesh mesh;
		gen_box(&mesh, size.x, size.y, size.z, 1, 1);
		ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 24);
		Vector3 half = size * 0.5f;
		for(int f = 0; f < 6; f++) {
			SCOPED_TRACE(f);
			const Vector3 &n = face_normals[f];
			Vector3 centre;
			for(int k = f * 4; k < f * 4 + 4; k++) {
				EXPECT_TRUE(near3(norm_of(mesh, k), n, 1e-6));
				EXPECT_TRUE(is_unit(tang_of(mesh, k)));
				EXPECT_NEAR(dot_product(tang_of(mesh, k), n), 0, 1e-6);
				// The mean of the four corners must be the face's centre: for size (2, 3, 4) the
				// +x face averages to (1, 0, 0).
				centre += pos_of(mesh, k) * 0.25f;
			}
			EXPECT_TRUE(near3(centre, Vector3(n.x * half.x, n.y * half.y, n.z * half.z), 1e-6));
		}
		// each face keeps the plane's vertex order, (-x, -y) first
		EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(-half.x, -half.y, half.z), 1e-6));
		EXPECT_TRUE(near3(pos_of(mesh, 4), Vector3(half.x, -half.y, half.z), 1e-6));
	}
}

struct HeightCall {
	float u, v;
};

// The user pointer must be a vector of HeightCall, which records the samples in call order. The
// height itself is a plane, so the expected normals can be worked out exactly.
float recorded_height(float u, float v, void *cls)
{
	static_cast<std::vector<HeightCall> *>(cls)->push_back({u, v});
	return 0.25f * u - 0.5f * v;
}

TEST_F(MeshgenHeightmap, TerrainCallOrderAndForwardDifferences)
{
	Mesh mesh;
	std::vector<HeightCall> calls;
	// 51 * 51 = 2601 vertices and 50 * 50 * 2 triangles of 3 indices. The height function runs
	// three times per vertex: once for the height and twice for the slopes.
	gen_heightmap(&mesh, 20, 20, 50, 50, recorded_height, &calls);
	ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 2601);
	EXPECT_EQ(mesh.get_index_count(), 15000);
	ASSERT_EQ(calls.size(), 3u * 2601);

	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(-10, -10, 0), 0));
	EXPECT_EQ(pos_of(mesh, 50).x, -10.0f);
	EXPECT_NEAR(pos_of(mesh, 50).y, 10, 1e-4);
	// Vertices run up y first: 50 ends the first column and 51 starts the second, 20 / 50 = 0.4
	// further along x.
	EXPECT_NEAR(pos_of(mesh, 51).x, -9.6, 1e-6);
	EXPECT_EQ(pos_of(mesh, 51).y, -10.0f);

	const float step = 1.0f / 50;
	for(int k : {0, 50, 51, 2600}) {
		SCOPED_TRACE(k);
		// Calls come in threes in vertex order: the point itself, one step along u, then one step
		// along v.
		const HeightCall *c = &calls[3 * k];
		Vector2 uv = texc_of(mesh, k);
		EXPECT_EQ(c[0].u, uv.x);
		EXPECT_EQ(c[0].v, uv.y);
		EXPECT_EQ(c[1].u, uv.x + step);
		EXPECT_EQ(c[1].v, uv.y);
		EXPECT_EQ(c[2].u, uv.x);
		EXPECT_EQ(c[2].v, uv.y + step);
		EXPECT_FLOAT_EQ(pos_of(mesh, k).z, 0.25f * uv.x - 0.5f * uv.y);
		// a plane's forward differences are exact: (-dz/dx, -dz/dy, 1)
		EXPECT_TRUE(near3(norm_of(mesh, k), Vector3(-0.25f / 20, 0.5f / 20, 1).normalized(), 1e-5));
		// The tangent stays exactly on x although the surface rises 0.25 / 20 = 0.0125 per unit of
		// x; it does not follow the slope.
		EXPECT_TRUE(near3(tang_of(mesh, k), Vector3(1, 0, 0), 0));
	}
	// The final call belongs to the last vertex, at v = 1 plus a step of 0.02, so a height
	// function must accept arguments slightly above 1.
	EXPECT_GT(calls.back().v, 1.0f) << "the last row samples beyond the edge";
}

// Width, height and the two subdivision counts all differ, so a swapped pair shows: 5 columns
// of 4 vertices (column by column), x from -4 to 4 in steps of 2, y from -3 to 3 in steps of 2.
TEST_F(MeshgenHeightmap, OblongGridKeepsItsAxesApart)
{
	Mesh mesh;
	std::vector<HeightCall> calls;
	gen_heightmap(&mesh, 8, 6, 4, 3, recorded_height, &calls);
	ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 20);
	EXPECT_EQ(mesh.get_index_count(), 72);
	ASSERT_EQ(calls.size(), 60u);

	// Vertex k is column * 4 + row. So 13 is column 3, row 1: x = -4 + 3 * 2 = 2, y = -3 + 2 = -1,
	// u = 3 / 4 and v = 1 / 3.
	struct {
		int k;
		float x, y, u, v;
	} cases[] = {
	    {0, -4, -3, 0, 0},     {1, -4, -1, 0, 1 / 3.0f},   {3, -4, 3, 0, 1},
	    {4, -2, -3, 0.25f, 0}, {10, 0, 1, 0.5f, 2 / 3.0f}, {13, 2, -1, 0.75f, 1 / 3.0f},
	    {19, 4, 3, 1, 1},
	};
	// the plane z = u / 4 - v / 2 rises 1/32 per unit of x and falls 1/12 per unit of y
	Vector3 normal = Vector3(-1 / 32.0f, 1 / 12.0f, 1).normalized();
	for(auto &c : cases) {
		SCOPED_TRACE(c.k);
		EXPECT_NEAR(pos_of(mesh, c.k).x, c.x, 1e-5);
		EXPECT_NEAR(pos_of(mesh, c.k).y, c.y, 1e-5);
		EXPECT_NEAR(pos_of(mesh, c.k).z, c.u / 4 - c.v / 2, 1e-6);
		EXPECT_NEAR(texc_of(mesh, c.k).x, c.u, 1e-6);
		EXPECT_NEAR(texc_of(mesh, c.k).y, c.v, 1e-6);
		EXPECT_TRUE(near3(norm_of(mesh, c.k), normal, 1e-5));
		const HeightCall *call = &calls[3 * c.k];
		// The sampling step follows each axis's own subdivision count, 1 / 4 along u and 1 / 3
		// along v, while the other coordinate is passed on unchanged.
		EXPECT_NEAR(call[1].u - call[0].u, 0.25f, 1e-6);
		EXPECT_EQ(call[1].v, call[0].v);
		EXPECT_EQ(call[2].u, call[0].u);
		EXPECT_NEAR(call[2].v - call[0].v, 1 / 3.0f, 1e-6);
	}
}

TEST_F(MeshgenHeightmap, WithoutHeightFunctionIsFlat)
{
	Mesh mesh;
	// The zero subdivision count is raised to 1, giving 4 columns of 2 vertices; vertex 7 is
	// therefore the corner at half of each size.
	gen_plane(&mesh, 2, 4, 3, 0);
	ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 8);
	for(int k = 0; k < 8; k++) {
		EXPECT_EQ(pos_of(mesh, k).z, 0.0f);
		EXPECT_TRUE(near3(norm_of(mesh, k), Vector3(0, 0, 1), 0));
	}
	EXPECT_TRUE(near3(pos_of(mesh, 7), Vector3(1, 2, 0), 1e-6));
	EXPECT_EQ(texc_of(mesh, 7).y, 1.0f);
}

} // namespace
