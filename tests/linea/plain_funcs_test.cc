// The free functions on the plain structs: vectors, quaternions, frames,
// ray transform and the m4_ matrix functions.
#include <cmath>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>
#include "linea.h"
#include "expect_near.h"

// Checks the plain-struct functions against values worked by hand or against a second route to the
// same result, such as a quaternion rotation against an axis-angle matrix. v and q lift vec3_t and
// quat_t into the classes that expect_near compares, and printed captures stream output for the
// format tests. Matrices are indexed row first, with the translation in column 3. A quat_t lists
// its scalar last, while the Quaternion constructor takes it first, so expected values look
// reordered. The tests build their own inputs and share no state, so their order is free.
static Vector3 v(vec3_t u)
{
	return Vector3(u);
}

// whatever a function writes to a stdio stream, as a string
template <class Print> static std::string printed(Print print)
{
	FILE *fp = tmpfile();
	print(fp);
	// The stream still stands at the end of what print wrote, so ftell gives its length. This has
	// to be read before rewind, which would make it 0.
	std::string text(ftell(fp), '\0');
	rewind(fp);
	size_t got = fread(&text[0], 1, text.size(), fp);
	fclose(fp);
	// Drops the padding if fread delivered fewer bytes than the length promised.
	text.resize(got);
	return text;
}

TEST(VectorFuncs, Basics)
{
	expect_near(v(v3_cross(v3_cons(1, 0, 0), v3_cons(0, 1, 0))), Vector3(0, 0, 1));
	expect_near(v(v3_cross(v3_cons(0, 1, 0), v3_cons(1, 0, 0))), Vector3(0, 0, -1));
	expect_near(v(v3_normalize(v3_cons(3, 0, 4))), Vector3(0.6f, 0, 0.8f));
	EXPECT_FLOAT_EQ(v3_dot(v3_cons(1, 2, 3), v3_cons(4, -5, 6)), 12);
	EXPECT_FLOAT_EQ(v2_dot(v2_normalize(v2_cons(3, 4)), v2_cons(1, 0)), 0.6f);
	EXPECT_FLOAT_EQ(v4_dot(v4_cons(1, 2, 3, 4), v4_scale(v4_cons(1, 1, 1, 1), 2)), 20);

	// There is no guard for zero length: 0 / 0 makes each component NaN, so callers have to check
	// the length themselves.
	vec3_t zero = v3_normalize(v3_cons(0, 0, 0));
	EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(VectorFuncs, TransformsByMat4)
{
	mat4_t m;
	m4_set_translation(m, 10, 20, 30);
	m[3][0] = 5; // row 3 is ignored by the point transform
	expect_near(v(v3_transform(v3_cons(1, 2, 3), m)), Vector3(11, 22, 33));

	// The four-component transform does use row 3: w = 5 * 1 + 0 * 2 + 0 * 3 + 1 * 1 = 6.
	vec4_t p = v4_transform(v4_cons(1, 2, 3, 1), m);
	EXPECT_FLOAT_EQ(p.x, 11);
	EXPECT_FLOAT_EQ(p.w, 6);
	// With w = 0 the translation column is multiplied by zero, so x stays 1 instead of becoming
	// 11.
	vec4_t dir = v4_transform(v4_cons(1, 2, 3, 0), m);
	EXPECT_FLOAT_EQ(dir.x, 1);
	EXPECT_FLOAT_EQ(dir.z, 3);
}

static Quaternion q(quat_t u)
{
	return Quaternion(u);
}

TEST(QuatFuncs, ProductRotationAndConjugate)
{
	const quat_t identity = {0, 0, 0, 1};
	const quat_t i = {1, 0, 0, 0}, j = {0, 1, 0, 0}, k = {0, 0, 1, 0};
	// Hamilton: i j = k, j i = -k, i i = -1
	expect_near(q(quat_mul(i, j)), Quaternion(0, 0, 0, 1));
	expect_near(q(quat_mul(j, i)), Quaternion(0, 0, 0, -1));
	expect_near(q(quat_mul(i, i)), Quaternion(-1, 0, 0, 0));
	expect_near(q(quat_mul(k, identity)), q(k));
	expect_near(q(quat_conjugate(quat_t{1, 2, 3, 4})), Quaternion(4, -1, -2, -3));

	// The quaternion holds half the angle: 90 degrees about z stores sin 45 in z and cos 45 in the
	// scalar.
	quat_t rz = quat_rotate(identity, M_PI / 2, 0, 0, 1);
	expect_near(q(rz), Quaternion(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)));

	mat4_t m;
	quat_to_mat4(m, rz);
	expect_near(v(v3_transform(v3_cons(1, 0, 0), m)), Vector3(0, 1, 0));
	EXPECT_EQ(m[3][3], 1);
	EXPECT_EQ(m[0][3], 0);
	EXPECT_EQ(m[3][0], 0);

	// rotating the pure quaternion i by 90 degrees about z gives j
	expect_near(q(quat_rotate_quat(i, rz)), Quaternion(0, 0, 1, 0));
}

TEST(QuatFuncs, RotateUsesDoubleHalfAngleSine)
{
	const quat_t identity = {0, 0, 0, 1};
	// At these angles a float sine and a double sine round to different products. The ASSERT_NE
	// confirms that, since otherwise the exact comparison could not tell the two apart. The axis
	// of length 0.3 goes into x as it is, so quat_rotate does not normalise its axis.
	for(scalar_t angle : {0.790000021f, 1.71000004f, 3.55000019f}) {
		double half = angle / 2.0;
		scalar_t with_double = (scalar_t)(0.3f * std::sin(half));
		ASSERT_NE(with_double, 0.3f * std::sin((scalar_t)half));
		quat_t r = quat_rotate(identity, angle, 0.3f, 0, 0);
		EXPECT_EQ(r.x, with_double) << "angle " << angle;
		EXPECT_EQ(r.w, (scalar_t)std::cos(half));
	}
}

TEST(QuatFuncs, Slerp)
{
	const quat_t identity = {0, 0, 0, 1};
	quat_t rz90 = quat_rotate(identity, M_PI / 2, 0, 0, 1);
	quat_t unit = {0.5f, 0.5f, 0.5f, 0.5f};
	quat_t neg_unit = {-0.5f, -0.5f, -0.5f, -0.5f};

	// Equal ends have no angle between them, where the usual weights sin((1 - t)a) / sin(a) would
	// be 0 / 0. The result still has to be the common value for any t tried here.
	for(scalar_t t : {0.0f, 0.3f, 1.0f}) {
		expect_near(q(quat_slerp(unit, unit, t)), q(unit));
	}
	// q1 is negated first, so opposite quaternions do not cancel
	expect_near(q(quat_slerp(unit, neg_unit, 0.5f)), q(neg_unit));

	// Halfway through 90 degrees is 45, and the quaternion stores half of that, hence pi / 8.
	expect_near(q(quat_slerp(identity, rz90, 0.5f)),
	            Quaternion(std::cos(M_PI / 8), 0, 0, std::sin(M_PI / 8)));
	expect_near(q(quat_slerp(identity, rz90, 0)), q(identity));
	expect_near(q(quat_slerp(identity, rz90, 1)), q(rz90));
}

TEST(QuatFuncs, PrintFormat)
{
	EXPECT_EQ(printed([](FILE *fp) {
		          quat_print(fp, quat_t{0, 0, 0, 1});
	          }),
	          "([ 0.0000 0.0000 0.0000 ] 1.0000)");
	// Four decimals, rounded: -3.14159 prints as -3.1416. The scalar follows the bracketed vector
	// part and no newline is written.
	EXPECT_EQ(printed([](FILE *fp) {
		          quat_print(fp, quat_t{-0.5f, 1.25f, 2, -3.14159f});
	          }),
	          "([ -0.5000 1.2500 2.0000 ] -3.1416)");
}

TEST(BasisFuncs, Matrices)
{
	mat4_t m;
	basis_matrix(m, v3_cons(1, 0, 0), v3_cons(0, 1, 0), v3_cons(0, 0, 1));
	const mat4_t want = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}};
	expect_near(m, want, 0);

	// The length 5 is normalised away, so the matrix equals the one from unit axes exactly.
	basis_matrix_dir(m, v3_cons(0, 0, 5));
	expect_near(m, want, 0);

	// a vertical direction leaves nothing to build i and j from
	basis_matrix_dir(m, v3_cons(0, 1, 0));
	// The axes are columns: 0 is i, 1 is j and 2 is k. The loop reads the three components of i
	// and j, and m[1][2] is the y of k, which stays 1.
	for(int col = 0; col < 2; col++) {
		for(int row = 0; row < 3; row++) {
			EXPECT_EQ(m[row][col], 0) << "row " << row << " col " << col;
		}
	}
	EXPECT_EQ(m[1][2], 1);
}

// ray_transform sends both members through the full point transform, so a translation shifts the
// direction too: (0, 0, 1) becomes (10, 20, 31). The Ray class behaves differently and leaves its
// direction alone under a translation.
TEST(RayFuncs, TransformCarriesDirLikeAPoint)
{
	ray_t r = {v3_cons(1, 2, 3), v3_cons(0, 0, 1)};
	mat4_t t;
	m4_set_translation(t, 10, 20, 30);
	ray_t moved = ray_transform(r, t);
	expect_near(v(moved.origin), Vector3(11, 22, 33));
	expect_near(v(moved.dir), Vector3(10, 20, 31));

	mat4_t affine;
	m4_set_rotation_z(affine, 0.7f);
	m4_scale(affine, 2, 3, 4);
	// Written into the matrix after the rotation and scale, so the x translation is exactly -4 and
	// is not scaled.
	affine[0][3] = -4;
	ray_t turned = ray_transform(r, affine);
	expect_near(v(turned.dir), v(v3_transform(r.dir, affine)), 1e-5f);
}

TEST(MatrixFuncs, BuildAndCombine)
{
	mat4_t m, n, res;
	m4_cons(m, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
	EXPECT_EQ(m[1][2], 7);
	EXPECT_EQ(m[3][0], 13);

	m4_copy(n, m);
	// Here n is both the result and the left operand. A product written straight into it would
	// overwrite elements still to be read, and n would differ from res.
	m4_mult(n, n, m); // the result may alias an operand
	m4_mult(res, m, m);
	expect_near(n, res, 0);
	EXPECT_EQ(res[0][0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);

	m4_transpose(n, m);
	EXPECT_EQ(n[0][3], 13);
	// In place, where each pair has to be swapped rather than copied; the second transpose brings
	// m back.
	m4_transpose(n, n);
	expect_near(n, m, 0);

	m4_set_column(n, vec4_t{-1, -2, -3, -4}, 2);
	EXPECT_EQ(n[0][2], -1);
	EXPECT_EQ(n[3][2], -4);

	scalar_t m3[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
	m3_to_m4(n, m3);
	const mat4_t embedded = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}};
	expect_near(n, embedded, 0);
	scalar_t back[3][3];
	m4_to_m3(back, m);
	EXPECT_EQ(back[2][1], 10);
}

// Each incremental call multiplies on the right, so the transform added last is the first to act
// on a point. (1, 0, 0) turns into (0, 1, 0) and is then moved to (1, 3, 3).
TEST(MatrixFuncs, IncrementalTransformsPostMultiply)
{
	mat4_t m;
	m4_set_translation(m, 1, 2, 3);
	m4_rotate_z(m, M_PI / 2);
	// the rotation acts first, then the translation
	expect_near(v(v3_transform(v3_cons(1, 0, 0), m)), Vector3(1, 3, 3));

	// The calls accumulate, so the matrix is reset before each rotation that is to be seen alone.
	m4_identity(m);
	m4_rotate_x(m, M_PI / 2);
	expect_near(v(v3_transform(v3_cons(0, 1, 0), m)), Vector3(0, 0, 1));
	m4_identity(m);
	m4_rotate_y(m, M_PI / 2);
	expect_near(v(v3_transform(v3_cons(0, 0, 1), m)), Vector3(1, 0, 0));

	mat4_t axis, euler;
	m4_set_rotation_axis(axis, 0.4f, 0, 1, 0);
	m4_set_rotation_y(euler, 0.4f);
	expect_near(axis, euler, 1e-6f);

	m4_identity(m);
	m4_scale(m, 2, 3, 4);
	// The translation acts before the scale: the origin moves to (1, 1, 1) and is then scaled to
	// (2, 3, 4).
	m4_translate(m, 1, 1, 1);
	expect_near(v(v3_transform(v3_cons(0, 0, 0), m)), Vector3(2, 3, 4));

	// the quaternion rotation matches the axis-angle one
	m4_identity(m);
	// The axis must be of unit length, 0.36 + 0.64 = 1, because quat_rotate uses it unscaled.
	m4_rotate_quat(m, quat_rotate(quat_t{0, 0, 0, 1}, 1.1f, 0, 0.6f, 0.8f));
	m4_set_rotation_axis(axis, 1.1f, 0, 0.6f, 0.8f);
	expect_near(m, axis, 1e-5f);
}

TEST(MatrixFuncs, RotationUsesDoubleSineAndCosine)
{
	for(scalar_t angle : {0.33f, 1.2f, 2.9f, -0.75f}) {
		mat4_t m;
		m4_set_rotation_x(m, angle);
		// Compared exactly: sine and cosine are taken in double and rounded once to scalar_t.
		// Calling the float versions could change the last bit.
		EXPECT_EQ(m[1][1], (scalar_t)std::cos((double)angle));
		EXPECT_EQ(m[2][1], (scalar_t)std::sin((double)angle));
		EXPECT_EQ(m[1][2], -(scalar_t)std::sin((double)angle));
	}
}

TEST(MatrixFuncs, DeterminantAdjointInverse)
{
	mat4_t m;
	m4_set_translation(m, 1, 2, 3);
	m4_rotate(m, 0.3f, -0.5f, 1.2f);
	m4_scale(m, 2, 0.5f, 3);
	// Translation and rotation contribute a factor of 1, so the scale alone decides: 2 * 0.5 * 3 =
	// 3.
	EXPECT_NEAR(m4_determinant(m), 3, 1e-5f);

	mat4_t adj, prod;
	m4_adjoint(adj, m);
	// A matrix times its adjoint is the determinant times the identity, hence 3 along the
	// diagonal.
	m4_mult(prod, m, adj);
	const mat4_t three = {{3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3}};
	expect_near(prod, three, 1e-5f);

	mat4_t inv;
	m4_inverse(inv, m);
	m4_mult(prod, inv, m);
	const mat4_t identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	expect_near(prod, identity, 1e-5f);

	m4_set_translation(m, 1, 2, 3);
	m4_inverse(inv, m);
	mat4_t back;
	m4_set_translation(back, -1, -2, -3);
	expect_near(inv, back, 0);

	// Row 1 is twice row 0, so the determinant is 0. m4_inverse does not report this; the division
	// by zero shows up as elements that are not finite.
	mat4_t singular = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	m4_inverse(inv, singular);
	EXPECT_FALSE(std::isfinite(inv[0][0]));
}

TEST(MatrixFuncs, PrintFormat)
{
	const mat4_t identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
	EXPECT_EQ(printed([&](FILE *fp) { m4_print(fp, identity); }),
	          "[      1.00000      0.00000      0.00000      0.00000 ]\n"
	          "[      0.00000      1.00000      0.00000      0.00000 ]\n"
	          "[      0.00000      0.00000      1.00000      0.00000 ]\n"
	          "[      0.00000      0.00000      0.00000      1.00000 ]\n");
	// Numbers are right-aligned in twelve columns with five decimals. 123456.25000 fills its field
	// exactly, leaving just the separating space in front.
	const scalar_t m3[3][3] = {{-1.5f, 123456.25f, 0}, {0, 1, 0}, {0, 0, 2}};
	EXPECT_EQ(printed([&](FILE *fp) { m3_print(fp, m3); }),
	          "[     -1.50000 123456.25000      0.00000 ]\n"
	          "[      0.00000      1.00000      0.00000 ]\n"
	          "[      0.00000      0.00000      2.00000 ]\n");
}
