// Matrix classes: post-multiplied transforms, projections, look-at,
// inversion, the identities at static initialisation and printing.
#include <cmath>
#include <sstream>
#include <gtest/gtest.h>
#include "linea.h"
#include "expect_near.h"

// built during static initialisation, before main: the identities must be ready
static const Matrix4x4 early_translation = [] {
	// Starting from zeros means the ones on the diagonal can come only from reset_identity. If it
	// copied an identity not yet built, the zeros would remain and the test below would fail.
	Matrix4x4 m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
	m.reset_identity();
	m.translate(Vector3(1, 2, 3));
	return m;
}();

static const Matrix3x3 early_rotation = [] {
	Matrix3x3 m(0, 0, 0, 0, 0, 0, 0, 0, 0);
	m.reset_identity();
	return m;
}();

TEST(Matrix, IdentitiesAreReadyBeforeMain)
{
	// The matrix was filled before main, so this checks the result of that early call, not of one
	// made now.
	expect_near(Vector3(0, 0, 0).transformed(early_translation), Vector3(1, 2, 3));
	EXPECT_EQ(early_translation.m[3][3], 1);
	EXPECT_EQ(early_rotation.m[1][1], 1);
	EXPECT_EQ(Matrix4x4::identity.m[2][2], 1);
	EXPECT_EQ(Matrix4x4::identity.m[2][3], 0);
}

TEST(Matrix, LayoutMatchesMat4)
{
	static_assert(sizeof(Matrix4x4) == sizeof(mat4_t), "same layout");
	Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
	// Row 0 has four elements, so index 7 runs on into row 1, column 3. This relies on the rows
	// being contiguous.
	EXPECT_EQ(m[0][7], 8) << "operator[](0) addresses all 16 elements row after row";
	EXPECT_EQ(m[2][1], 10);
	EXPECT_EQ(Matrix4x4(m.m).m[3][0], 13);
	expect_near(m.get_column_vector(1), Vector3(2, 6, 10));
	EXPECT_EQ(m.get_column_vector(1).w, 14);
	EXPECT_EQ(m.get_row_vector(3).x, 13);
}

TEST(Matrix, IncrementalOperationsPostMultiply)
{
	// The matrix is T * R, so the call made last acts first: (1,0,0) turns to (0,1,0), then moves
	// to (1,3,3). The other order would give (-2,2,3).
	Matrix4x4 m;
	m.translate(Vector3(1, 2, 3));
	m.rotate(Vector3(0, 0, M_PI / 2));
	expect_near(Vector3(1, 0, 0).transformed(m), Vector3(1, 3, 3));

	Matrix4x4 r;
	r.set_rotation(Vector3(M_PI / 2, 0, 0));
	expect_near(Vector3(0, 1, 0).transformed(r), Vector3(0, 0, 1));

	// the Euler rotation is Rx * Ry * Rz: z acts first
	Matrix4x4 euler, chained;
	// set_rotation must equal three separate turns made in the order x, y, z, since each call
	// multiplies on the right.
	euler.set_rotation(Vector3(0.3f, -0.7f, 1.1f));
	chained.rotate(Vector3(1, 0, 0), 0.3f);
	chained.rotate(Vector3(0, 1, 0), -0.7f);
	chained.rotate(Vector3(0, 0, 1), 1.1f);
	expect_near(euler.m, chained.m, 1e-6f);

	// the plain function agrees up to the single- versus double-precision sines
	mat4_t plain;
	// m4_rotate multiplies onto what the array already holds, so the array has to be set to
	// identity first.
	m4_identity(plain);
	m4_rotate(plain, 0.3f, -0.7f, 1.1f);
	expect_near(euler.m, plain, 1e-6f);

	Matrix4x4 scaled_rot;
	scaled_rot.rotate(Vector3(0, 0, 1), 0.5f);
	scaled_rot.set_translation(Vector3(4, 5, 6));
	{
		SCOPED_TRACE("set_translation replaces the rotation");
		expect_near(Vector3(1, 1, 1).transformed(scaled_rot), Vector3(5, 6, 7));
	}

	Matrix4x4 kept;
	// S * T moves the origin to (1,0,0) and then doubles it to (2,0,0); T * S would leave it at
	// (1,0,0).
	kept.scale(Vector4(2, 2, 2, 1));
	kept.translate(Vector3(1, 0, 0));
	{
		SCOPED_TRACE("translate keeps the scale");
		expect_near(Vector3(0, 0, 0).transformed(kept), Vector3(2, 0, 0));
	}
}

TEST(Matrix, TranslationAndScalingExtraction)
{
	Matrix4x4 m;
	m.set_translation(Vector3(7, -8, 9));
	expect_near(m.get_translation(), Vector3(7, -8, 9));

	m.set_scaling(Vector4(2, 3, 4, 1));
	expect_near(m.get_scaling(), Vector3(2, 3, 4));

	// row lengths: exact for S * R
	Matrix4x4 sr;
	// In S * R each unit row of the rotation is multiplied by one factor, so the row lengths are
	// the factors. In R * S the factors scale columns, and with uneven factors the row lengths
	// would mix them.
	sr.scale(Vector4(2, 3, 4, 1));
	sr.rotate(Vector3(0.4f, 0.9f, -0.2f));
	expect_near(sr.get_scaling(), Vector3(2, 3, 4));
}

TEST(Matrix, VectorTransforms)
{
	Matrix4x4 t;
	t.set_translation(Vector3(10, 0, 0));
	expect_near(Vector3(1, 2, 3).transformed(t), Vector3(11, 2, 3));
	// With w = 0 the translation column drops out, so a direction keeps its components.
	Vector4 dir = Vector4(1, 2, 3, 0).transformed(t);
	EXPECT_EQ(dir.x, 1);
	EXPECT_EQ(dir.w, 0);
	Vector4 pt(1, 2, 3, 1);
	pt.transform(t);
	EXPECT_EQ(pt.x, 11);

	// The bottom row copies z into w, here 3. A perspective divide would turn the result into
	// (1/3, 2/3, 1).
	Matrix4x4 projective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
	{
		SCOPED_TRACE("nothing is divided");
		expect_near(Vector3(1, 2, 3).transformed(projective), Vector3(1, 2, 3));
	}

	Vector3 spun(1, 0, 0);
	spun.rotate(Vector3(0, 0, M_PI / 2));
	expect_near(spun, Vector3(0, 1, 0));

	Matrix3x3 m3;
	m3.rotate(Vector3(1, 0, 0), M_PI / 2);
	expect_near(Vector3(0, 1, 0).transformed(m3), Vector3(0, 0, 1));

	// 2D homogeneous: the translation sits in column 2
	Matrix3x3 m2;
	// T * R again: (1,0) turns to (0,1) and then moves to (5,7). With the 99 in row 2, a divide by
	// the third coordinate would show at once.
	m2.translate(Vector2(5, 6));
	m2.rotate(M_PI / 2);
	m2.m[2][0] = 99; // row 2 is not used
	Vector2 p = Vector2(1, 0).transformed(m2);
	EXPECT_NEAR(p.x, 5, 1e-6f);
	EXPECT_NEAR(p.y, 7, 1e-6f);
}

TEST(Matrix, Projections)
{
	Matrix4x4 p;
	// Half of the 90 degree view has tangent 1, which gives the ones on the diagonal. Depth uses
	// -(f + n) / (f - n) = -101/99 and -2fn / (f - n) = -200/99. The frustum below has the same
	// edges, at 1 on a near plane of 1, so it must give the same matrix.
	p.set_perspective(M_PI / 2, 1, 1, 100);
	const mat4_t want_persp = {
	    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -101.0f / 99, -200.0f / 99}, {0, 0, -1, 0}};
	expect_near(p.m, want_persp, 1e-6f);

	Matrix4x4 f;
	f.set_frustum(-1, 1, -1, 1, 1, 100);
	expect_near(f.m, want_persp, 1e-6f);

	// the near and far planes land on clip depth -1 and +1
	Matrix4x4 g;
	g.set_frustum(-2, 1, -1, 3, 0.5f, 20);
	for(scalar_t z : {0.5f, 20.0f}) {
		// The view looks down -Z, so the distance z is negated to get a point in front of the eye.
		Vector4 clip = Vector4(0, 0, -z, 1).transformed(g);
		EXPECT_NEAR(clip.z / clip.w, z == 20 ? 1 : -1, 1e-5f);
	}

	Matrix4x4 o;
	// The scales are 2 / width = 0.5, 2 / height = 1 and -2 / depth = -0.2; the depth offset is
	// -(11 + 1) / 10 = -1.2.
	o.set_orthographic(-2, 2, -1, 1, 1, 11);
	const mat4_t want_ortho = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.2f, -1.2f}, {0, 0, 0, 1}};
	expect_near(o.m, want_ortho, 1e-6f);
}

// boxes off the axis and a wide view: every element has its own value
TEST(Matrix, ProjectionsOfUnevenBoxes)
{
	// Uneven sides keep swapped or dropped terms from going unnoticed. For the perspective row, y
	// is 1 / tan(30 degrees) = 1.732 and x is that divided by the aspect of 2. For the frustum,
	// the off-centre terms are (1 - 2) / 3 = -1/3 and (3 - 1) / 4 = 0.5.
	const struct {
		const char *what;
		void (*build)(Matrix4x4 &m);
		mat4_t want;
	} cases[] = {
	    {"perspective, 60 degrees, twice as wide",
	     [](Matrix4x4 &m) { m.set_perspective(M_PI / 3, 2, 1, 10); },
	     {{0.8660254f, 0, 0, 0},
	      {0, 1.7320508f, 0, 0},
	      {0, 0, -11.0f / 9, -20.0f / 9},
	      {0, 0, -1, 0}}},
	    {"frustum",
	     [](Matrix4x4 &m) { m.set_frustum(-2, 1, -1, 3, 0.5f, 20); },
	     {{1.0f / 3, 0, -1.0f / 3, 0},
	      {0, 0.25f, 0.5f, 0},
	      {0, 0, -20.5f / 19.5f, -20.0f / 19.5f},
	      {0, 0, -1, 0}}},
	    {"orthographic",
	     [](Matrix4x4 &m) { m.set_orthographic(-1, 3, -2, 0, 2, 10); },
	     {{0.5f, 0, 0, -0.5f}, {0, 1, 0, 1}, {0, 0, -0.25f, -1.5f}, {0, 0, 0, 1}}},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Matrix4x4 m;
		c.build(m);
		expect_near(m.m, c.want, 1e-6f);
	}
}

TEST(Matrix, FrustumDepthTermRoundsFromDouble)
{
	struct Case {
		scalar_t znear, zfar;
	} cases[] = {{0.100000001f, 79.1999969f}, {0.100000001f, 165.700012f}};
	for(const Case &c : cases) {
		scalar_t with_double = (scalar_t)(-2.0 * c.zfar * c.znear / (c.zfar - c.znear));
		// Guards the inputs: they are useful only while single and double precision round to
		// different values. If this fails, other near and far values are needed, not a looser
		// check below.
		ASSERT_NE(with_double, -2.0f * c.zfar * c.znear / (c.zfar - c.znear));
		Matrix4x4 f;
		f.set_frustum(-1, 1, -1, 1, c.znear, c.zfar);
		// Exact equality is needed, because the two results differ by too little for a tolerance
		// to tell them apart.
		EXPECT_EQ(f.m[2][3], with_double) << "near " << c.znear << " far " << c.zfar;
	}
}

TEST(Matrix, LookAt)
{
	Matrix4x4 m;
	// The eye already looks down -Z with Y up, so no rotation is left and the matrix only moves
	// the world by -5 in z.
	m.set_lookat(Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 1, 0));
	const mat4_t want = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -5}, {0, 0, 0, 1}};
	expect_near(m.m, want, 1e-6f);

	// the target lands on the -Z axis at its distance
	m.set_lookat(Vector3(3, 2, 1), Vector3(-1, 4, 2), Vector3(0, 1, 0));
	// The eye-to-target vector is (-4, 2, 1), of length sqrt(21), about 4.58.
	expect_near(Vector3(-1, 4, 2).transformed(m), Vector3(0, 0, -Vector3(-4, 2, 1).length()),
	            1e-5f);

	// With up along the view direction their cross product is zero, and normalising it yields NaN.
	// Callers must choose another up vector for such views.
	m.set_lookat(Vector3(0, 0, 0), Vector3(0, 3, 0), Vector3(0, 1, 0));
	EXPECT_TRUE(std::isnan(m.m[0][0])) << "up parallel to the view direction";
}

TEST(Matrix, DeterminantAdjointInverse)
{
	Matrix4x4 m;
	m.translate(Vector3(1, 2, 3));
	m.rotate(Vector3(0.2f, 0.5f, -0.9f));
	m.scale(Vector4(2, 0.5f, 4, 1));
	// Rotation and translation have determinant 1, so only the scale counts: 2 * 0.5 * 4 = 4. The
	// same 4 is the factor in the next check, as a matrix times its adjoint is the determinant
	// times the identity.
	EXPECT_NEAR(m.determinant(), 4, 1e-5f);
	expect_near((m * m.adjoint()).m, (Matrix4x4() * 4).m, 1e-4f);
	expect_near((m.inverse() * m).m, Matrix4x4::identity.m, 1e-5f);

	Matrix4x4 t;
	t.set_translation(Vector3(1, 2, 3));
	Matrix4x4 back;
	back.set_translation(Vector3(-1, -2, -3));
	// A pure translation inverts without any rounding, hence the tolerance of 0 for both the
	// method and the plain function.
	expect_near(t.inverse().m, back.m, 0);
	mat4_t plain;
	m4_inverse(plain, t.m);
	expect_near(plain, back.m, 0);

	Matrix3x3 m3(2, 0, 1, 1, 3, 0, 0, 1, 4);
	EXPECT_FLOAT_EQ(m3.determinant(), 2 * 12 - 0 + 1 * 1);
	Matrix3x3 m3_inv = m3.inverse();
	// Both orders are checked, since a true inverse has to work from the left and from the right.
	for(const Matrix3x3 &prod : {m3_inv * m3, m3 * m3_inv}) {
		for(int i = 0; i < 3; i++) {
			expect_near(prod.get_row_vector(i), Matrix3x3::identity.get_row_vector(i), 1e-6f);
		}
	}
	Matrix3x3 rot3;
	rot3.set_rotation(Vector3(0.5f, -1, 2));
	expect_near(Vector3(1, 2, 3).transformed(rot3).transformed(rot3.inverse()), Vector3(1, 2, 3));
	// Row 1 is twice row 0, so the determinant is 0 and the division by it leaves a non-finite
	// element. inverse() does not report a singular matrix; callers must test for one.
	EXPECT_FALSE(std::isfinite(Matrix3x3(1, 2, 3, 2, 4, 6, 0, 0, 1).inverse().m[0][0]));
	Matrix3x3 mt = m3.transposed();
	EXPECT_EQ(mt.m[0][1], 1);
	mt.transpose();
	EXPECT_EQ(streamed(mt), streamed(m3));
}

// a full bottom row: the terms an affine matrix leaves at zero count too
static const mat4_t general = {{2, 1, 0, 1}, {0, 3, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 3}};
// The adjoint divided by the determinant 34. As a check, row 0 of general times column 0 here is
// (2 * 20 + 1 * 2 + 0 * -6 + 1 * -8) / 34 = 1.
static const mat4_t general_inverse = {{20 / 34.0f, -2 / 34.0f, 1 / 34.0f, -7 / 34.0f},
                                       {2 / 34.0f, 10 / 34.0f, -5 / 34.0f, 1 / 34.0f},
                                       {-6 / 34.0f, 4 / 34.0f, 15 / 34.0f, -3 / 34.0f},
                                       {-8 / 34.0f, -6 / 34.0f, 3 / 34.0f, 13 / 34.0f}};

TEST(Matrix, DeterminantAndInverseOfAGeneralMatrix)
{
	Matrix4x4 m(general);
	EXPECT_FLOAT_EQ(m.determinant(), 34);
	EXPECT_FLOAT_EQ(m4_determinant(general), 34);
	expect_near(m.inverse().m, general_inverse, 1e-6f);
	expect_near((m * m.inverse()).m, Matrix4x4::identity.m, 1e-5f);

	mat4_t plain;
	m4_inverse(plain, general);
	expect_near(plain, general_inverse, 1e-6f);
}

TEST(Matrix, Operators)
{
	// b is default-constructed, which makes it the identity; the sums and differences below rely
	// on that.
	Matrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9), b;
	EXPECT_EQ(streamed(a * b), streamed(a));
	EXPECT_EQ((a + b).m[0][0], 2);
	EXPECT_EQ((a - b).m[1][1], 4);
	EXPECT_EQ((2 * a).m[2][2], 18);
	EXPECT_EQ((a * a).m[0][0], 1 + 8 + 21);
	Matrix3x3 c = a;
	// Follows element [0][0] through the compound operators: 1, then 30 from a * a, 29, 30 again,
	// and 15.
	c *= a;
	c -= a;
	c += b;
	c *= 0.5f;
	EXPECT_EQ(c.m[0][0], (30 - 1 + 1) * 0.5f);

	Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
	Matrix4x4 n = m;
	n *= m;
	// Row 0 times column 0: 1*1 + 2*5 + 3*9 + 4*13 = 90. The subtraction and addition below cancel
	// out, so doubling gives 180.
	EXPECT_EQ(n.m[0][0], 1 + 10 + 27 + 52);
	EXPECT_EQ(n.m[3][3], 13 * 4 + 14 * 8 + 15 * 12 + 16 * 16);
	n -= m;
	n += m;
	n *= 2;
	EXPECT_EQ(n.m[0][0], 180);
	EXPECT_EQ((m * 0.5f).m[3][3], 8);
	EXPECT_EQ((m - m).m[1][2], 0);
	EXPECT_EQ((m + m).m[1][2], 14);

	Matrix3x3 rows(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
	EXPECT_EQ(streamed(rows), streamed(a));
	// Widening puts the 3x3 in the upper left and a 1 in the corner; narrowing back takes that
	// same block.
	EXPECT_EQ(Matrix4x4(rows).m[2][1], 8);
	EXPECT_EQ(Matrix4x4(rows).m[3][3], 1);
	EXPECT_EQ(Matrix3x3(Matrix4x4(rows)).m[1][2], 6);
}

TEST(Matrix, PrintFormat)
{
	EXPECT_EQ(streamed(Matrix4x4()), "[      1.00000      0.00000      0.00000      0.00000 ]\n"
	                                 "[      0.00000      1.00000      0.00000      0.00000 ]\n"
	                                 "[      0.00000      0.00000      1.00000      0.00000 ]\n"
	                                 "[      0.00000      0.00000      0.00000      1.00000 ]\n");
	// Each number is a space and then a field of 12 with 5 decimals. 1000000.00000 needs 13
	// characters, so it pushes the rest of its row right, but the space still keeps the columns
	// apart.
	EXPECT_EQ(streamed(Matrix3x3(-2.5f, 0, 0, 0, 1e6f, 0, 0, 0, 1)),
	          "[     -2.50000      0.00000      0.00000 ]\n"
	          "[      0.00000 1000000.00000      0.00000 ]\n"
	          "[      0.00000      0.00000      1.00000 ]\n");

	// numbers wider than the field are printed whole, on their own line
	std::string wide = streamed(Matrix4x4(3e38f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
	std::string first = wide.substr(0, wide.find('\n'));
	// The first 41 characters are the bracket, a space and all 39 digits before the decimal point.
	EXPECT_EQ(first.substr(0, 41), "[ 300000000549775575777803994281145270272");
	// The closing bracket shows that the row was not cut off after the long number.
	EXPECT_EQ(first.substr(first.size() - 2), " ]");
}
