// Planes, spheres and their ray intersections on the plain structs.
#include <cmath>
#include <initializer_list>
#include <gtest/gtest.h>
#include "linea.h"
#include "expect_near.h"

// Checks how planes and spheres are built and where rays meet them, with t counted in lengths of
// dir, so the hit lies at origin + t * dir. expect_ray_cases runs a table of these records through
// either intersect function. The shapes treat range differently: a plane reports hits behind the
// origin or past the end of dir, while a sphere skips roots at 0, below it or beyond the end.
struct RayCase {
	const char *name;
	ray_t ray;
	int hit;
	scalar_t t; // -1 where nothing is hit
};

// Each case with and without a place for t, which starts at -1; expect_t checks t.
template <class Shape, class ExpectT>
static void expect_ray_cases(int (*intersect)(ray_t, Shape, scalar_t *), const Shape &shape,
                             std::initializer_list<RayCase> cases, ExpectT expect_t)
{
	for(const RayCase &c : cases) {
		scalar_t t = -1;
		EXPECT_EQ(intersect(c.ray, shape, &t), c.hit) << c.name;
		expect_t(t, c);
		// Without a place for t the answer has to be the same, so callers may ask just whether
		// there is a hit.
		EXPECT_EQ(intersect(c.ray, shape, nullptr), c.hit) << c.name;
	}
}

TEST(Plane, ConstructionAndDistances)
{
	plane_t p = plane_poly(v3_cons(0, 0, 0), v3_cons(1, 0, 0), v3_cons(0, 1, 0));
	expect_near(Vector3(p.norm), Vector3(0, 0, 1));
	EXPECT_FLOAT_EQ(p.d, 0);

	// The winding order sets the side: the edges (0, 2, 0) and (2, 0, 0) have the cross product
	// (0, 0, -4), so the normal points down and d = -1 * 3 = -3.
	p = plane_poly(v3_cons(0, 0, 3), v3_cons(0, 2, 3), v3_cons(2, 0, 3));
	expect_near(Vector3(p.norm), Vector3(0, 0, -1));
	EXPECT_FLOAT_EQ(p.d, -3);

	p = plane_ptnorm(v3_cons(1, 1, 1), v3_cons(0, 2, 0)); // not normalised
	expect_near(Vector3(p.norm), Vector3(0, 2, 0));
	// d is the dot product of normal and point, 2 * 1 = 2, so it grows with the length of the
	// normal.
	EXPECT_FLOAT_EQ(p.d, 2);

	plane_t up2 = plane_cons(0, 0, 1, 2);
	EXPECT_FLOAT_EQ(plane_signed_dist(up2, v3_cons(0, 0, 5)), 3);
	EXPECT_FLOAT_EQ(plane_signed_dist(up2, v3_cons(0, 0, 0)), -2);
	EXPECT_FLOAT_EQ(plane_dist(up2, v3_cons(0, 0, 0)), 2);
	expect_near(Vector3(plane_point(up2)), Vector3(0, 0, 2));
	// Norm and d are both negated, which describes the same points seen from the other side.
	plane_t down = plane_invert(up2);
	expect_near(Vector3(down.norm), Vector3(0, 0, -1));
	EXPECT_FLOAT_EQ(down.d, -2);

	// Points on one line have a zero cross product, and normalising it gives NaN.
	plane_t degenerate = plane_poly(v3_cons(0, 0, 0), v3_cons(1, 1, 1), v3_cons(2, 2, 2));
	EXPECT_TRUE(std::isnan(degenerate.norm.x));
}

TEST(Plane, RayIntersection)
{
	// From z = 5 the result is (2 - 5) / 1 = -3, and the oblique ray gives 2 / 4 = 0.5. A divisor
	// as small as 9e-8 already counts as parallel.
	expect_ray_cases(plane_ray_intersect, plane_cons(0, 0, 1, 2),
	                 {
	                     {"beyond the segment end", {{0, 0, 0}, {0, 0, 1}}, 1, 2},
	                     {"behind the origin", {{0, 0, 5}, {0, 0, 1}}, 1, -3},
	                     {"oblique", {{0, 0, 0}, {1, 0, 4}}, 1, 0.5f},
	                     {"parallel", {{0, 0, 0}, {1, 0, 0}}, 0, -1},
	                     {"nearly parallel", {{0, 0, 0}, {1, 0, 9e-8f}}, 0, -1},
	                 },
	                 [](scalar_t t, const RayCase &c) {
		                 EXPECT_FLOAT_EQ(t, c.t) << c.name << ": a miss leaves pos untouched";
	                 });
}

TEST(Sphere, RayIntersection)
{
	// The front hit travels 4 of 10 units, so t is 0.4. From the centre the roots are -0.5 and
	// 0.5, and the positive one is taken.
	expect_ray_cases(
	    sphere_ray_intersect, sphere_cons(0, 0, 0, 1),
	    {
	        {"front hit", {{0, 0, -5}, {0, 0, 10}}, 1, 0.4f},
	        {"both roots beyond the end", {{0, 0, -5}, {0, 0, 1}}, 0, -1},
	        {"inside reports the exit", {{0, 0, 0}, {0, 0, 2}}, 1, 0.5f},
	        {"starting on the surface ignores t = 0", {{0, 0, -1}, {0, 0, 4}}, 1, 0.5f},
	        {"sphere behind the origin", {{0, 0, 5}, {0, 0, 1}}, 0, -1},
	        {"tangent", {{1, 0, -2}, {0, 0, 4}}, 1, 0.5f},
	        {"miss", {{2, 0, -2}, {0, 0, 4}}, 0, -1},
	    },
	    [](scalar_t t, const RayCase &c) { EXPECT_NEAR(t, c.t, 1e-6f) << c.name; });

	sphere_t off = sphere_cons(10, 0, 0, 2);
	scalar_t t;
	ASSERT_EQ(sphere_ray_intersect(ray_t{{0, 0, 0}, {20, 0, 0}}, off, &t), 1);
	// The near side is at x = 10 - 2 = 8, and 8 / 20 = 0.4.
	EXPECT_FLOAT_EQ(t, 0.4f);
}

TEST(Sphere, SphereIntersectionIsNotProvided)
{
	// The 7s are markers: the call returns -1 and must leave both outputs as they were.
	scalar_t pos = 7, rad = 7;
	EXPECT_EQ(sphere_sphere_intersect(sphere_cons(0, 0, 0, 1), sphere_cons(1, 0, 0, 1), &pos, &rad),
	          -1);
	EXPECT_EQ(pos, 7);
	EXPECT_EQ(rad, 7);
}
