// Bounding volumes: ray tests, unions and intersections, type errors.
#include <cmath>
#include <gtest/gtest.h>
#include "geom.h"

// Compares each component within an absolute 1e-5. These are EXPECT checks, so one bad component
// does not hide the others and the calling test goes on.
static void expect_vec(const Vector3 &v, float x, float y, float z)
{
	EXPECT_NEAR(v.x, x, 1e-5f);
	EXPECT_NEAR(v.y, y, 1e-5f);
	EXPECT_NEAR(v.z, z, 1e-5f);
}

// One row of a ray table. When hit is false, check_rays stops before dist, pos and normal, so
// misses fill them with 0 and {}.
struct RayCase {
	const char *what;
	Vector3 origin, dir;
	bool hit;
	float dist;
	Vector3 pos, normal;
};

// Tries each ray twice, with and without a HitPoint to fill, and requires the same answer both
// times.
static void check_rays(const GeomObject &obj, const RayCase *cases, int count)
{
	for(int i = 0; i < count; i++) {
		const RayCase &c = cases[i];
		SCOPED_TRACE(c.what);
		Ray ray(c.origin, c.dir);
		HitPoint hit;
		// ASSERT rather than EXPECT, because after a wrong answer the fields of hit mean nothing.
		// It leaves check_rays, so the rest of the table is skipped.
		ASSERT_EQ(obj.intersect(ray, &hit), c.hit);
		EXPECT_EQ(obj.intersect(ray, nullptr), c.hit);
		if(!c.hit) continue;
		EXPECT_NEAR(hit.dist, c.dist, 1e-5f);
		expect_vec(hit.pos, c.pos.x, c.pos.y, c.pos.z);
		expect_vec(hit.normal, c.normal.x, c.normal.y, c.normal.z);
		EXPECT_EQ(hit.obj, &obj);
	}
}

TEST(Geom, SphereRays)
{
	// dist counts lengths of the direction vector, not world units: from z = -5 the surface at z =
	// -1 is 4 away, and the direction of length 2 gives 4 / 2 = 2. A double root, as for the
	// tangent ray at x = 1, counts as a miss.
	static const RayCase cases[] = {
	    {"from outside", {0, 0, -5}, {0, 0, 1}, true, 4, {0, 0, -1}, {0, 0, -1}},
	    {"from the centre takes the far root", {0, 0, 0}, {0, 0, 1}, true, 1, {0, 0, 1}, {0, 0, 1}},
	    {"sphere behind the origin", {0, 0, 5}, {0, 0, 1}, false, 0, {}, {}},
	    {"long direction", {0, 0, -5}, {0, 0, 2}, true, 2, {0, 0, -1}, {0, 0, -1}},
	    {"tangent ray grazes and misses", {1, 0, -5}, {0, 0, 1}, false, 0, {}, {}},
	};
	check_rays(Sphere(), cases, sizeof cases / sizeof *cases);
}

TEST(Geom, BoxRays)
{
	// Normals point into the box from either side. For the last row, x is inside its slab for t
	// from 4 to 6, but z = 3 + 0.1t is within 1 only for t from -40 to -20; the ranges do not
	// overlap, so it is a miss.
	static const RayCase cases[] = {
	    {"from outside, normal points inside",
	     {-5, 0, 0},
	     {1, 0, 0},
	     true,
	     4,
	     {-1, 0, 0},
	     {1, 0, 0}},
	    {"from inside", {0, 0, 0}, {1, 0, 0}, true, 1, {1, 0, 0}, {-1, 0, 0}},
	    {"top face from above", {0.5f, 5, 0.2f}, {0, -1, 0}, true, 4, {0.5f, 1, 0.2f}, {0, -1, 0}},
	    {"parallel outside the slab", {-5, 2, 0}, {1, 0, 0}, false, 0, {}, {}},
	    {"parallel inside the slab",
	     {0.5f, 0.5f, -5},
	     {0, 0, 1},
	     true,
	     4,
	     {0.5f, 0.5f, -1},
	     {0, 0, 1}},
	    {"box behind the origin", {5, 0, 0}, {1, 0, 0}, false, 0, {}, {}},
	    {"passes beside", {-5, 0, 3}, {1, 0, 0.1f}, false, 0, {}, {}},
	};
	check_rays(AABox(Vector3(-1, -1, -1), Vector3(1, 1, 1)), cases, sizeof cases / sizeof *cases);
}

TEST(Geom, PlaneRays)
{
	// Unlike the sphere and the box, a plane behind the origin is still a hit: from y = 1 going
	// up, y = 0 is reached at t = -1. Callers that want only forward hits must test the sign of
	// dist.
	static const RayCase cases[] = {
	    {"either direction, negative distance",
	     {0, 1, 0},
	     {0, 1, 0},
	     true,
	     -1,
	     {0, 0, 0},
	     {0, 1, 0}},
	    {"from below", {2, -3, 1}, {0, 1, 0}, true, 3, {2, 0, 1}, {0, 1, 0}},
	    {"parallel", {0, 1, 0}, {1, 0, 0}, false, 0, {}, {}},
	};
	check_rays(Plane(), cases, sizeof cases / sizeof *cases);
}

TEST(Geom, PlaneConstructors)
{
	Plane from_normal(Vector3(1, 2, 3), Vector3(0, 0, 5));
	expect_vec(from_normal.normal, 0, 0, 1);

	// The normal follows the order of the points: (1,0,0) x (0,1,0) = (0,0,1). Swapping the last
	// two would flip it.
	Plane from_points(Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 1));
	expect_vec(from_points.pt, 0, 0, 1);
	expect_vec(from_points.normal, 0, 0, 1);

	// The point is the normalised normal times the distance, giving y = -3; with the raw normal of
	// length 2 it would be -6.
	Plane from_dist(Vector3(0, 2, 0), -3);
	expect_vec(from_dist.pt, 0, -3, 0);
	expect_vec(from_dist.normal, 0, 1, 0);
}

TEST(Geom, SphereUnion)
{
	// The first pair spans x from -3 to 11, so the radius is 14 / 2 = 7 and the centre 4. When one
	// sphere holds the other, the larger comes back unchanged in either argument order; concentric
	// spheres have no direction between centres to normalise.
	struct {
		Sphere a, b;
		Vector3 center;
		float radius;
	} cases[] = {
	    {{{0, 0, 0}, 3}, {{10, 0, 0}, 1}, {4, 0, 0}, 7},
	    {{{0, 0, 0}, 5}, {{1, 0, 0}, 1}, {0, 0, 0}, 5},
	    {{{1, 0, 0}, 1}, {{0, 0, 0}, 5}, {0, 0, 0}, 5},
	    {{{2, 2, 2}, 2}, {{2, 2, 2}, 2}, {2, 2, 2}, 2}, // concentric and equal
	    {{{2, 2, 2}, 1}, {{2, 2, 2}, 3}, {2, 2, 2}, 3},
	};
	for(auto &c : cases) {
		Sphere res;
		res.set_union(&c.a, &c.b);
		expect_vec(res.center, c.center.x, c.center.y, c.center.z);
		EXPECT_NEAR(res.radius, c.radius, 1e-5f);
	}

	// the receiver may be one of the arguments
	Sphere a(Vector3(0, 0, 0), 3), b(Vector3(10, 0, 0), 1);
	a.set_union(&a, &b);
	expect_vec(a.center, 4, 0, 0);
	EXPECT_NEAR(a.radius, 7, 1e-5f);
}

TEST(Geom, BoxUnionAndIntersection)
{
	AABox a(Vector3(0, 0, 0), Vector3(1, 1, 1)), b(Vector3(2, -1, 0.5f), Vector3(3, 3, 3));
	AABox res;
	res.set_union(&a, &b);
	expect_vec(res.min, 0, -1, 0);
	expect_vec(res.max, 3, 3, 3);

	AABox overlap(Vector3(0.5f, 0.5f, 0.5f), Vector3(4, 4, 4));
	// The intersection takes the larger of the two minimums and the smaller of the two maximums on
	// each axis.
	res.set_intersection(&a, &overlap);
	expect_vec(res.min, 0.5f, 0.5f, 0.5f);
	expect_vec(res.max, 1, 1, 1);

	// disjoint boxes give a flat box, never an inverted one
	AABox far(Vector3(2, 2, 2), Vector3(3, 3, 3));
	// Here the larger minimum is 2 and the smaller maximum is 1, so the maximum has to be raised
	// to 2.
	res.set_intersection(&a, &far);
	expect_vec(res.min, 2, 2, 2);
	expect_vec(res.max, 2, 2, 2);
}

TEST(Geom, WrongArgumentsAreReportedAndChangeNothing)
{
	Sphere sph(Vector3(1, 2, 3), 4);
	AABox box(Vector3(-1, -1, -1), Vector3(1, 1, 1));
	Plane plane;

	// Messages are compared whole, so the trailing newline counts: the two from Sphere::set_union
	// have none, the others do.
	struct {
		GeomObject *obj;
		bool union_op;
		const GeomObject *arg1, *arg2;
		const char *msg;
	} cases[] = {
	    {&sph, true, &sph, &box, "Sphere::set_union: arguments must be spheres"},
	    {&sph, true, nullptr, &sph, "Sphere::set_union: arguments must be spheres"},
	    {&sph, false, &sph, &sph, "Sphere::intersection undefined\n"},
	    {&box, true, &box, &sph, "AABox::set_union: arguments must be AABoxes too\n"},
	    {&box, false, &plane, &box, "AABox::set_intersection: arguments must be AABoxes too\n"},
	    {&plane, true, &plane, &plane, "Plane::set_union undefined\n"},
	    {&plane, false, &plane, &plane, "Plane::set_intersection undefined\n"},
	};
	for(auto &c : cases) {
		// gtest allows one stderr capture at a time, so each round must end its own before the
		// next begins.
		testing::internal::CaptureStderr();
		if(c.union_op) {
			c.obj->set_union(c.arg1, c.arg2);
		} else {
			c.obj->set_intersection(c.arg1, c.arg2);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.msg);
	}
	// The three objects are shared by all the cases, so checking them once at the end covers every
	// failed call above.
	expect_vec(sph.center, 1, 2, 3);
	EXPECT_EQ(sph.radius, 4);
	expect_vec(box.min, -1, -1, -1);
	expect_vec(box.max, 1, 1, 1);
	expect_vec(plane.normal, 0, 1, 0);
}
