// Surfaces of revolution and sweeps: the pumpkin-sized grid, pole fallbacks,
// the order and number of profile calls, and the normal-function form.
#include <algorithm>
#include <cmath>
#include <vector>
#include "meshgen.h"
#include "meshgen_probe.h"

namespace {

using MeshgenRevol = MeshgenTest;
using MeshgenSweep = MeshgenTest;

struct Call {
	float u, v;
};

// Travels through the generators' user pointer and keeps the profile calls in the order they were
// made.
struct Recorder {
	std::vector<Call> calls;
};

void record(void *cls, float u, float v)
{
	// A null pointer means the call is not counted, so tests can evaluate a profile themselves
	// without disturbing the totals.
	if(cls) static_cast<Recorder *>(cls)->calls.push_back({u, v});
}

// A ribbed gourd: twelve ribs around the axis, fading out toward the poles
// so that every column meets in one point there.
Vector2 ribbed_gourd(float u, float v, void *cls)
{
	record(cls, u, v);
	// At v = 0 and v = 1 the sine vanishes and r is 0.5, which puts the poles at heights 0.5 and
	// -0.5. Halfway down, r swings between 1 and 1.02 with the ribs.
	double theta = v * M_PI;
	double r = 0.5 + (0.5 + 0.02 * fabs(sin(12 * M_PI * u))) * sin(theta);
	return Vector2(r * sin(theta), r * cos(theta));
}

Vector2 unit_sphere_profile(float u, float v, void *cls)
{
	record(cls, u, v);
	return Vector2(sin(v * M_PI), cos(v * M_PI));
}

// Unit cylinder whose height falls with v; it stops at v = 1.
Vector2 capped_column(float u, float v, void *cls)
{
	record(cls, u, v);
	// Clamping v makes a step past the last row return the same point, so a forward difference
	// there is zero.
	return Vector2(1, 1 - std::min(v, 1.0f));
}

Vector2 outward_normal(float u, float v, void *cls)
{
	record(cls, u, v);
	return Vector2(1, 0);
}

Vector2 unit_circle(float u, float v, void *cls)
{
	record(cls, u, v);
	return Vector2(cos(u * 2 * M_PI), sin(u * 2 * M_PI));
}

Vector2 shrinking_circle(float u, float v, void *)
{
	// At v = 1 the radius is zero and all columns meet in one tip.
	float r = 1 - v;
	return Vector2(r * cos(u * 2 * M_PI), r * sin(u * 2 * M_PI));
}

// The expected surface point, worked out apart from the generator: profile x is the distance from
// the axis, profile y the height, and the angle runs from +X toward +Z. A quarter turn takes (1,
// y) to (0, y, 1).
Vector3 revolved(Vector2 (*rfunc)(float, float, void *), float u, float v)
{
	Vector2 p = rfunc(u, v, nullptr);
	double angle = (float)(u * 2 * M_PI);
	return Vector3(p.x * cos(angle), p.y, p.x * sin(angle));
}

TEST_F(MeshgenRevol, PumpkinGrid)
{
	Mesh mesh;
	Recorder rec;
	gen_revol(&mesh, 64, 20, ribbed_gourd, &rec);
	// A grid of 64 by 20 cells needs 65 by 21 vertices, since the seam column is stored twice; two
	// triangles per cell make 2560.
	const int uverts = 65, vverts = 21, nverts = 1365;
	ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), nverts);
	EXPECT_EQ(mesh.get_poly_count(), 2560);
	EXPECT_EQ(mesh.get_index_count(), 7680);
	// three per vertex, plus the tangent fallback at both pole rows
	EXPECT_EQ(rec.calls.size(), 3u * nverts + 2 * uverts);

	EXPECT_EQ(first_non_unit_frame(mesh), -1);
	// In a pole row one triangle of each cell has two corners on the pole, so 64 are skipped at
	// either end and 2432 are checked.
	EXPECT_EQ(check_winding(mesh), 2560 - 2 * 64) << "only the pole triangles collapse";
	// The gourd surrounds the origin, so an outward normal has a positive product with the
	// position.
	for(int k = 0; k < nverts; k++) {
		EXPECT_GT(dot_product(norm_of(mesh, k), pos_of(mesh, k)), 0) << "vertex " << k;
	}

	const float du = 1.0f / 64, dv = 1.0f / 20;
	for(int i = 0; i < uverts; i++) {
		SCOPED_TRACE(i);
		// The neighbour's u wraps at 1: column 63 looks to u = 0 and column 64 to u = 1/64.
		float ahead = fmod(i * du + du, 1.0);
		// Vertices are stored column by column, so a column's rows are consecutive.
		int top = i * vverts, bottom = top + vverts - 1;
		Vector3 top_pos = pos_of(mesh, top), bottom_pos = pos_of(mesh, bottom);
		EXPECT_TRUE(near3(top_pos, Vector3(0, 0.5, 0), 1e-6));
		EXPECT_TRUE(near3(bottom_pos, Vector3(0, -0.5, 0), 1e-6));
		float bottom_v = texc_of(mesh, bottom).y;
		// At a pole the next column gives the same point and no direction. The tangent therefore
		// aims at the next column a quarter row into the surface, v = 0.0125 at the top and about
		// 0.9875 at the bottom.
		Vector3 top_tang = (revolved(ribbed_gourd, ahead, 0.25f * dv) - top_pos).normalized();
		Vector3 bottom_tang =
		    (revolved(ribbed_gourd, ahead, bottom_v - 0.25f * dv) - bottom_pos).normalized();
		EXPECT_TRUE(near3(tang_of(mesh, top), top_tang, 1e-4));
		EXPECT_TRUE(near3(tang_of(mesh, bottom), bottom_tang, 1e-4));
	}

	// the seam: column 64 (u = 1) repeats column 0 and looks ahead to u = du
	for(int j = 0; j < vverts; j++) {
		SCOPED_TRACE(j);
		int first = j, last = 64 * vverts + j;
		EXPECT_EQ(texc_of(mesh, last).x, 1.0f);
		EXPECT_TRUE(near3(pos_of(mesh, last), pos_of(mesh, first), 1e-5));
		EXPECT_TRUE(near3(norm_of(mesh, last), norm_of(mesh, first), 1e-4));
		EXPECT_TRUE(near3(tang_of(mesh, last), tang_of(mesh, first), 1e-4));
	}
}

TEST_F(MeshgenRevol, ProfileCallOrderWithTangentFallback)
{
	Mesh mesh;
	Recorder rec;
	gen_revol(&mesh, 4, 2, unit_sphere_profile, &rec);
	// pos, next column, the quarter-row fallback at the pole, next row
	const Call expected[] = {{0, 0}, {0.25, 0}, {0.25, 0.125}, {0, 0.5},      {0, 0.5}, {0.25, 0.5},
	                         {0, 1}, {0, 1},    {0.25, 1},     {0.25, 0.875}, {0, 1.5}};
	// The steps 0.25 and 0.5 are exact in binary, so arguments can be compared for equality. The
	// bottom row still looks ahead to v = 1.5, so a profile must accept v beyond 1.
	ASSERT_EQ(rec.calls.size(), 3u * 15 + 2 * 5);
	for(size_t k = 0; k < sizeof expected / sizeof *expected; k++) {
		EXPECT_EQ(rec.calls[k].u, expected[k].u) << "call " << k;
		EXPECT_EQ(rec.calls[k].v, expected[k].v) << "call " << k;
	}
	// the last column wraps its look-ahead to the second one
	const Call last_vertex[] = {{1, 1}, {0.25, 1}, {0.25, 0.875}, {1, 1.5}};
	for(int k = 0; k < 4; k++) {
		const Call &c = rec.calls[rec.calls.size() - 4 + k];
		EXPECT_EQ(c.u, last_vertex[k].u) << "call " << k;
		EXPECT_EQ(c.v, last_vertex[k].v) << "call " << k;
	}

	for(int i = 0; i < 5; i++) {
		EXPECT_TRUE(near3(pos_of(mesh, i * 3), Vector3(0, 1, 0), 1e-6));
		EXPECT_TRUE(is_unit(tang_of(mesh, i * 3)));
	}
	EXPECT_EQ(first_non_unit_frame(mesh), -1);
}

TEST_F(MeshgenRevol, BackwardDifferenceWhereTheProfileStops)
{
	Mesh mesh;
	Recorder rec;
	gen_revol(&mesh, 4, 4, capped_column, &rec);
	// The radius stays 1, so tangents need no fallback; the extra five calls come from the row
	// difference.
	ASSERT_EQ(rec.calls.size(), 3u * 25 + 5) << "one fallback per bottom vertex";
	const Call expected[] = {{0, 1}, {0.25, 1}, {0, 1.25}, {0, 0.75}};
	// Vertex 4 is the bottom of column 0. The four vertices before it take three calls each, so
	// its own begin at call 12: position, next column, the row ahead at 1.25, which has not moved,
	// then the row behind at 0.75.
	for(int k = 0; k < 4; k++) {
		EXPECT_EQ(rec.calls[4 * 3 + k].u, expected[k].u) << "call " << k;
		EXPECT_EQ(rec.calls[4 * 3 + k].v, expected[k].v) << "call " << k;
	}
	for(int i = 0; i < 5; i++) {
		// The backward difference has to keep the forward direction, or the bottom normals would
		// point the opposite way from the top ones.
		EXPECT_TRUE(near3(norm_of(mesh, i * 5 + 4), norm_of(mesh, i * 5), 1e-6));
	}
}

TEST_F(MeshgenRevol, ChordNormalsLeadByHalfAColumn)
{
	Mesh mesh;
	gen_revol(&mesh, 8, 3, capped_column, nullptr);
	const float du = 1.0f / 8;
	for(int k = 0; k < mesh.get_attrib_count(MESH_ATTR_VERTEX); k++) {
		// The tangent is the chord to the next column, and the perpendicular of a chord points
		// midway between its ends. With eight columns the normal at u = 0 therefore stands at 22.5
		// degrees.
		double angle = 2 * M_PI * (texc_of(mesh, k).x + du / 2);
		EXPECT_TRUE(near3(norm_of(mesh, k), Vector3(cos(angle), 0, sin(angle)), 1e-5))
		    << "vertex " << k;
	}
	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(1, 1, 0), 0)) << "u = 0 lies on +X";
	EXPECT_TRUE(near3(pos_of(mesh, 2 * 4), Vector3(0, 1, 1), 1e-6)) << "u grows toward +Z";
	EXPECT_EQ(check_winding(mesh), 2 * 8 * 3);
}

TEST_F(MeshgenRevol, NormalFunctionReplacesTheRowDifference)
{
	Mesh mesh;
	Recorder profile_calls, normal_calls;
	// One user pointer serves both functions, so it carries a recorder for each and the lambdas
	// pick theirs.
	struct Both {
		Recorder *profile, *normal;
	} both{&profile_calls, &normal_calls};
	auto profile = [](float u, float v, void *cls) {
		return capped_column(u, v, static_cast<Both *>(cls)->profile);
	};
	auto normal = [](float u, float v, void *cls) {
		return outward_normal(u, v, static_cast<Both *>(cls)->normal);
	};
	gen_revol(&mesh, 8, 4, profile, normal, &both);
	const unsigned int nverts = 9 * 5;
	// Position and next column remain as profile calls, 90 for 45 vertices; the third is replaced
	// by one normal call.
	EXPECT_EQ(profile_calls.calls.size(), 2 * nverts);
	EXPECT_EQ(normal_calls.calls.size(), nverts);
	for(const Call &c : profile_calls.calls)
		EXPECT_LE(c.v, 1.0f) << "no row look-ahead";
	for(unsigned int k = 0; k < nverts; k++) {
		// No chord is involved, so normals sit at the vertex's own angle without the half-column
		// lead.
		double angle = (float)(2 * M_PI * texc_of(mesh, k).x);
		EXPECT_TRUE(near3(norm_of(mesh, k), Vector3(cos(angle), 0, sin(angle)), 1e-6))
		    << "vertex " << k;
	}
}

TEST_F(MeshgenRevol, NullFunctionLeavesTheMeshAlone)
{
	Mesh mesh;
	gen_plane(&mesh, 1, 1, 1, 1);
	gen_revol(&mesh, 8, 8, nullptr, nullptr);
	// A normal function alone is not enough: without a profile the plane's 4 vertices and 2
	// triangles must survive.
	gen_revol(&mesh, 8, 8, nullptr, outward_normal, nullptr);
	gen_sweep(&mesh, 1, 8, 8, nullptr, nullptr);
	EXPECT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), 4);
	EXPECT_EQ(mesh.get_poly_count(), 2);
}

TEST_F(MeshgenSweep, CircleGivesAnInwardFacingTube)
{
	Mesh mesh;
	Recorder rec;
	gen_sweep(&mesh, 2, 16, 4, unit_circle, &rec);
	const int nverts = 17 * 5;
	ASSERT_EQ(mesh.get_attrib_count(MESH_ATTR_VERTEX), nverts);
	EXPECT_EQ(rec.calls.size(), 3u * nverts);
	EXPECT_TRUE(near3(pos_of(mesh, 0), Vector3(1, 0, 0), 0));
	EXPECT_TRUE(near3(pos_of(mesh, nverts - 1), Vector3(1, 2, 0), 1e-6));
	EXPECT_EQ(texc_of(mesh, 0).x, 0.0f);
	EXPECT_EQ(texc_of(mesh, 0).y, 0.0f);
	EXPECT_EQ(texc_of(mesh, nverts - 1).x, 1.0f);
	EXPECT_EQ(texc_of(mesh, nverts - 1).y, 1.0f);
	for(int k = 0; k < nverts; k++) {
		Vector3 p = pos_of(mesh, k), n = norm_of(mesh, k);
		// Chord normals are off by half a column, 11.25 degrees, so the product is about -0.981
		// rather than -1.
		EXPECT_LT(dot_product(n, Vector3(p.x, 0, p.z)), -0.97f) << "vertex " << k;
	}
	EXPECT_EQ(first_non_unit_frame(mesh), -1);
	EXPECT_EQ(check_winding(mesh), 2 * 16 * 4) << "the faces turn inward with the normals";
}

TEST_F(MeshgenSweep, TipTangentDropsAQuarterRow)
{
	Mesh mesh;
	gen_sweep(&mesh, 2, 4, 2, shrinking_circle, nullptr);
	// column 0's tip looks toward column 1 (a quarter turn) at v = 0.875
	EXPECT_TRUE(near3(pos_of(mesh, 2), Vector3(0, 2, 0), 0));
	// At v = 0.875 the radius is 0.125 and the height 1.75. Column 1 lies on +Z, so the step from
	// the tip at height 2 is (0, -0.25, 0.125).
	EXPECT_TRUE(near3(tang_of(mesh, 2), Vector3(0, -0.25, 0.125).normalized(), 1e-6));
	EXPECT_EQ(first_non_unit_frame(mesh), -1);
}

} // namespace
