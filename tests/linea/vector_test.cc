// Vector classes: conversions, indexing, rotation, reflection, refraction,
// spherical coordinates and printing.
#include <cmath>
#include <sstream>
#include <gtest/gtest.h>
#include "linea.h"
#include "expect_near.h"

TEST(Vector, ConversionsFillWithOne)
{
	// Lifting a Vector2 fills z with 1, as for a point in homogeneous coordinates, while the
	// default constructor leaves zeros.
	expect_near(Vector3(Vector2(2, 3)), Vector3(2, 3, 1));
	// The w of 2 is dropped and not divided by: the result stays (2, 4, 6) and does not become (1,
	// 2, 3).
	expect_near(Vector3(Vector4(2, 4, 6, 2)), Vector3(2, 4, 6));
	expect_near(Vector3(vec3_t{1, 2, 3}), Vector3(1, 2, 3));
	expect_near(Vector3(), Vector3(0, 0, 0));

	struct Case {
		Vector4 got, want;
	} cases[] = {
	    {Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 1)},
	    {Vector4(Vector2(1, 2)), Vector4(1, 2, 1, 1)},
	    {Vector4(), Vector4(0, 0, 0, 0)},
	    {Vector4(vec4_t{1, 2, 3, 4}), Vector4(1, 2, 3, 4)},
	};
	for(const Case &c : cases) {
		EXPECT_EQ(streamed(c.got), streamed(c.want));
	}

	Vector2 from3(Vector3(5, 6, 7)), from4(Vector4(8, 9, 10, 11));
	EXPECT_EQ(streamed(from3), "[5 6]");
	EXPECT_EQ(streamed(from4), "[8 9]");
}

TEST(Vector, IndexOutsideTheRangeReadsTheLastComponent)
{
	Vector3 v3(1, 2, 3);
	Vector4 v4(1, 2, 3, 4);
	const Vector2 v2(5, 6);
	EXPECT_EQ(v3[0], 1);
	EXPECT_EQ(v3[1], 2);
	EXPECT_EQ(v3[2], 3);
	EXPECT_EQ(v3[7], 3);
	EXPECT_EQ(v3[-1], 3);
	EXPECT_EQ(v4[2], 3);
	EXPECT_EQ(v4[3], 4);
	EXPECT_EQ(v4[-1], 4);
	EXPECT_EQ(v2[0], 5);
	EXPECT_EQ(v2[1], 6);

	// The non-const operator hands out a reference, so a write through an out-of-range index lands
	// in z.
	v3[9] = 8;
	EXPECT_EQ(v3.z, 8);
}

TEST(Vector, LayoutIsPackedScalars)
{
	static_assert(sizeof(Vector2) == 2 * sizeof(scalar_t), "packed");
	static_assert(sizeof(Vector3) == 3 * sizeof(scalar_t), "packed");
	static_assert(sizeof(Vector4) == 4 * sizeof(scalar_t), "packed");
	Vector3 arr[2] = {Vector3(1, 2, 3), Vector3(4, 5, 6)};
	// Without padding the two vectors form one run of six scalars, so flat[4] is arr[1].y: three
	// scalars of arr[0], then one past arr[1].x.
	const scalar_t *flat = &arr[0].x;
	EXPECT_EQ(flat[4], 5);
}

TEST(Vector, ArithmeticAndProducts)
{
	Vector3 a(1, 2, 3), b(4, -5, 6);
	expect_near(a + b, Vector3(5, -3, 9));
	expect_near(a - b, Vector3(-3, 7, -3));
	expect_near(-a, Vector3(-1, -2, -3));
	expect_near(a * 2, Vector3(2, 4, 6));
	expect_near(2 * a, Vector3(2, 4, 6));
	expect_near(a / 2, Vector3(0.5f, 1, 1.5f));
	Vector3 c = a;
	c += b;
	c /= 2;
	expect_near(c, Vector3(2.5f, -1.5f, 4.5f));
	EXPECT_FLOAT_EQ(dot_product(a, b), 12);
	// x = 2 * 6 - 3 * -5 = 27, y = 3 * 4 - 1 * 6 = 6, z = 1 * -5 - 2 * 4 = -13; swapping the
	// arguments would flip the signs.
	expect_near(cross_product(a, b), Vector3(27, 6, -13));
	EXPECT_FLOAT_EQ(dot_product(Vector2(1, 2), Vector2(3, 4)), 11);
	EXPECT_EQ(streamed(Vector2(3, 4) - Vector2(1, 1)), "[2 3]");
	EXPECT_EQ(streamed(0.5f * Vector2(3, 4)), "[1.5 2]");

	EXPECT_FLOAT_EQ(Vector3(2, 3, 6).length(), 7);
	EXPECT_FLOAT_EQ(Vector3(2, 3, 6).length_sq(), 49);
	EXPECT_FLOAT_EQ(Vector2(3, 4).normalized().x, 0.6f);
	EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).normalized().w, 0.5f);
	// A zero vector has no direction: 0 / 0 makes each component NaN, so callers that may hold one
	// must test the length first.
	Vector3 zero = Vector3(0, 0, 0).normalized();
	EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(Vector, Rotate2D)
{
	// A positive angle turns x towards y.
	Vector2 r = Vector2(1, 0).rotated(M_PI / 2);
	EXPECT_NEAR(r.x, 0, 1e-6f);
	EXPECT_NEAR(r.y, 1, 1e-6f);

	// evaluated in double and rounded once
	for(scalar_t angle : {0.330000013f, 0.560000002f, 0.790000021f}) {
		Vector2 v(0.7f, 1.3f);
		scalar_t with_double =
		    (scalar_t)(0.7f * std::cos((double)angle) - 1.3f * std::sin((double)angle));
		// Guards the choice of angles: if single precision gave the same value, the exact
		// comparison below could not tell the two ways of computing apart.
		ASSERT_NE(with_double, 0.7f * std::cos(angle) - 1.3f * std::sin(angle));
		v.rotate(angle);
		EXPECT_EQ(v.x, with_double) << "angle " << angle;
	}
}

TEST(Vector, ReflectionAndRefraction)
{
	const Vector3 up(0, 1, 0);
	// The vector points away from the surface here: 2 * dot(v, n) * n - v = (0, 2, 0) - (1, 1, 0)
	// = (-1, 1, 0).
	expect_near(Vector3(1, 1, 0).reflection(up), Vector3(-1, 1, 0));
	EXPECT_EQ(streamed(Vector2(1, 1).reflection(Vector2(0, 1))), "[-1 1]");

	// Refraction takes a vector that travels into the surface, against the normal, unlike
	// reflection. Head-on it passes straight through whatever the indices.
	expect_near(Vector3(0, -1, 0).refraction(up, 1), Vector3(0, -1, 0));
	expect_near(Vector3(0, -1, 0).refraction(up, 1.5f, 1.5f), Vector3(0, -1, 0));

	// glass to air at a grazing angle: total internal reflection
	Vector3 grazing = Vector3(1, -0.1f, 0).normalized();
	// The sine of the incident angle is about 0.995, and 1.5 * 0.995 exceeds 1, so no refracted
	// direction exists and the mirrored one is returned.
	Vector3 reflected = grazing.refraction(up, 1.5f);
	expect_near(reflected, Vector3(grazing.x, -grazing.y, 0));
	EXPECT_GT(reflected.y, 0);

	// air to water bends toward the normal, following Snell's law
	Vector3 incident = Vector3(1, -1, 0).normalized();
	Vector3 bent = incident.refraction(up, 1.0f, 1.33f);
	EXPECT_NEAR(bent.length(), 1, 1e-5f);
	EXPECT_NEAR(bent.x, incident.x / 1.33f, 1e-5f);
	EXPECT_LT(bent.y, 0);

	// in the plane: vector and normal both lifted with z = 1, ior = source / destination
	const struct {
		Vector2 v, normal;
		scalar_t src_ior, dst_ior;
		Vector2 want;
	} flat[] = {
	    {{1, 0}, {0, 1}, 1, 2, {0.5f, -1.5f}},
	    {{1, -1}, {0, 1}, 1, 2, {0.5f, -1.3660254f}},
	    {{1, -0.5f}, {0, 1}, 2, 1, {1, -1.5f}}, // total internal reflection
	};
	// First case: lifted v = (1, 0, 1), n = (0, 1, 1), ior = 0.5, so the cosine -dot(v, n) is -1
	// and the radical 1 + 0.25 * (1 - 1) is 1. The result is 0.5 * v + (0.5 * -1 - 1) * n, whose x
	// and y are (0.5, -1.5). Nothing is normalised on the way.
	for(const auto &c : flat) {
		Vector2 got = c.v.refraction(c.normal, c.src_ior, c.dst_ior);
		EXPECT_NEAR(got.x, c.want.x, 1e-6f) << c.v << " " << c.src_ior << "/" << c.dst_ior;
		EXPECT_NEAR(got.y, c.want.y, 1e-6f) << c.v << " " << c.src_ior << "/" << c.dst_ior;
	}

	Vector4 v4(1, 2, 3, 4);
	// For four components both operations return the vector unchanged.
	EXPECT_EQ(streamed(v4.reflection(Vector4(0, 1, 0, 0))), "[1 2 3 4]");
	EXPECT_EQ(streamed(v4.refraction(Vector4(0, 1, 0, 0), 1, 1.5f)), "[1 2 3 4]");
}

TEST(Vector, SphericalCoordinates)
{
	// phi is measured from the positive y axis, so a point on that axis has phi 0.
	SphVector s(Vector3(0, 2, 0));
	EXPECT_FLOAT_EQ(s.r, 2);
	EXPECT_FLOAT_EQ(s.phi, 0);
	EXPECT_FLOAT_EQ(s.theta, 0);

	// The arguments are theta, phi, r. With phi at a right angle, theta 0 points along x and theta
	// at a right angle points along z.
	expect_near(Vector3(SphVector(0, M_PI / 2, 1)), Vector3(1, 0, 0));
	expect_near(Vector3(SphVector(M_PI / 2, M_PI / 2, 3)), Vector3(0, 0, 3));

	// the round trip through spherical form
	for(Vector3 p : {Vector3(1, 2, 3), Vector3(-4, 0.5f, -2), Vector3(0.1f, -7, 0.2f)}) {
		Vector3 back;
		// Assigning to an existing vector exercises the assignment operator, where the checks
		// above use the converting constructor.
		back = SphVector(p);
		expect_near(back, p, 1e-5f);
	}

	// evaluated in double and rounded once
	for(scalar_t phi : {0.909999967f, 1.98999989f, 2.52999997f}) {
		const scalar_t theta = 0.1f, r = 2.5f;
		scalar_t with_double = (scalar_t)(r * std::cos((double)theta) * std::sin((double)phi));
		ASSERT_NE(with_double, r * std::cos(theta) * std::sin(phi));
		EXPECT_EQ(Vector3(SphVector(theta, phi, r)).x, with_double) << "phi " << phi;
	}

	SphVector zero(Vector3(0, 0, 0));
	EXPECT_EQ(zero.r, 0);
	// At the origin the angle from the y axis is undefined and comes out as NaN, while r is still
	// a usable 0.
	EXPECT_TRUE(std::isnan(zero.phi));
}

TEST(Vector, PrintFormat)
{
	EXPECT_EQ(streamed(Vector3(1, 2, 3)), "[1 2 3]");
	EXPECT_EQ(streamed(Vector2(-0.5f, 4)), "[-0.5 4]");
	EXPECT_EQ(streamed(Vector4(1, 2, 3, 4)), "[1 2 3 4]");

	std::ostringstream fixed;
	fixed.setf(std::ios::fixed);
	fixed.precision(2);
	// The stream's own flags and precision apply to each component, not just to the first.
	fixed << Vector3(0.1f, 1, -2);
	EXPECT_EQ(fixed.str(), "[0.10 1.00 -2.00]");
}
