// Quaternion, Basis and Ray classes.
#include <cmath>
#include <sstream>
#include <gtest/gtest.h>
#include "linea.h"
#include "expect_near.h"

// Checks quaternion algebra, conversion to and from matrices, interpolation, axis frames and rays,
// with this quarter turn about Z as the common rotation. Interpolation is compared with
// along_shorter_arc, a separate double-precision route built on QuatD and mul, and both slerp and
// the plain quat_slerp have to agree with it. Quaternions are written scalar first. The ray tests
// go through the RayTest fixture because Ray::env_ior is static and constructors read it, so a
// changed value would reach later tests.
static const Quaternion rot_z90(Vector3(0, 0, 1), M_PI / 2);

TEST(Quaternion, RotationAndItsMatrix)
{
	expect_near(rot_z90, Quaternion(std::cos(M_PI / 4), 0, 0, std::sin(M_PI / 4)));
	expect_near(Vector3(1, 0, 0).transformed(rot_z90.get_rotation_matrix()), Vector3(0, 1, 0));
	expect_near(Vector3(1, 0, 0).transformed(rot_z90), Vector3(0, 1, 0));

	// the inverse, not the conjugate: a scaled quaternion rotates without scaling
	Quaternion scaled(rot_z90.s * 3, rot_z90.v * 3);
	// The factor 3 cancels between the quaternion and its inverse. With the conjugate the result
	// would be 9 times as long.
	expect_near(Vector3(1, 2, 3).transformed(scaled), Vector3(-2, 1, 3), 1e-5f);

	Matrix4x4 m;
	m.set_rotation(rot_z90);
	expect_near(Vector3(2, 0, 0).transformed(m), Vector3(0, 2, 0));
	// set_translation replaces the rotation set above. The following rotate then acts first on the
	// point: (1, 0, 0) turns to (0, 1, 0) and moves to (1, 1, 0).
	m.set_translation(Vector3(1, 0, 0));
	m.rotate(rot_z90);
	expect_near(Vector3(1, 0, 0).transformed(m), Vector3(1, 1, 0));

	// the matrix elements are evaluated in double and rounded once
	for(scalar_t angle : {0.100000001f, 1.00999999f, 1.13999999f}) {
		Quaternion r(Vector3(0.48f, 0.6f, 0.64f), angle);
		double s = r.s, x = r.v.x, y = r.v.y, z = r.v.z;
		scalar_t with_double = (scalar_t)(2 * x * y - 2 * s * z);
		// Only an angle where float and double evaluation differ can show which one is used; a new
		// angle that fails here has to be swapped for another.
		ASSERT_NE(with_double, 2 * r.v.x * r.v.y - 2 * r.s * r.v.z);
		EXPECT_EQ(r.get_rotation_matrix().m[0][1], with_double) << "angle " << angle;
	}

	// set_rotation computes the half-angle sine in double
	Quaternion q(Vector3(0.3f, 0, 0), 1.71000004f);
	// The axis of length 0.3 is kept as given, so set_rotation does not normalise it.
	EXPECT_EQ(q.v.x, (scalar_t)(0.3f * std::sin(1.71000004f / 2.0)));
	EXPECT_EQ(q.s, (scalar_t)std::cos(1.71000004f / 2.0));
}

TEST(Quaternion, AlgebraIdentities)
{
	// The first two are not of unit length, so inverse has to divide by the squared length, 30 for
	// the first, to pass. For unit quaternions inverse and conjugate agree.
	const Quaternion samples[] = {Quaternion(1, 2, 3, 4), Quaternion(-0.5f, 0.1f, 7, -2),
	                              Quaternion(Vector3(0.6f, 0.8f, 0), 2.2f)};
	for(const Quaternion &q : samples) {
		SCOPED_TRACE(streamed(q));
		expect_near(q * q.inverse(), Quaternion(), 1e-5f);
		expect_near(q.normalized() * q.normalized().conjugate(), Quaternion(), 1e-5f);
		expect_near(q.normalized().inverse(), q.normalized().conjugate(), 1e-5f);
		EXPECT_NEAR(q.length_sq(), q.length() * q.length(), 1e-4f);
		expect_near((q + q) - q, q);
		expect_near(-q + q, Quaternion(0, 0, 0, 0));
	}

	// Hamilton product: i j = k, j i = -k
	Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0);
	expect_near(i * j, Quaternion(0, 0, 0, 1));
	expect_near(j * i, Quaternion(0, 0, 0, -1));
	// Steps through i * j = k, then 1 + k, then back to 1 once k is subtracted.
	Quaternion acc = i;
	acc *= j;
	acc += Quaternion(1, 0, 0, 0);
	acc -= Quaternion(0, 0, 0, 1);
	expect_near(acc, Quaternion(1, 0, 0, 0));

	Quaternion zero(0, 0, 0, 0);
	// Neither call guards against zero length, so the result is NaN from 0 / 0.
	EXPECT_TRUE(std::isnan(zero.normalized().s));
	EXPECT_TRUE(std::isnan(zero.inverse().v.x));
}

TEST(Quaternion, IncrementalRotation)
{
	const Vector3 axis = Vector3(1, -2, 0.5f).normalized();
	Quaternion q;
	// Turns about one axis add up: 0.4 + 0.9 = 1.3.
	q.rotate(axis, 0.4f);
	q.rotate(axis, 0.9f);
	expect_near(q, Quaternion(axis, 1.3f), 1e-6f);

	Quaternion pure(0, 1, 0, 0);
	// This overload turns the quaternion itself, multiplying by the rotation on one side and its
	// inverse on the other. A single product would leave half of i in place instead of giving
	// exactly j.
	pure.rotate(rot_z90);
	expect_near(pure, Quaternion(0, 0, 1, 0));

	pure.reset_identity();
	expect_near(pure, Quaternion(1, 0, 0, 0), 0);
	expect_near(Quaternion(quat_t{1, 2, 3, 4}), Quaternion(4, 1, 2, 3), 0);
}

TEST(Quaternion, Slerp)
{
	const Quaternion p = Quaternion(Vector3(0, 1, 0), 0.5f);
	const Quaternion q = Quaternion(Vector3(1, 0, 0), 1.2f);
	expect_near(slerp(p, q, 0), p);
	expect_near(slerp(p, q, 1), q);
	{
		SCOPED_TRACE("the shorter arc negates the first");
		// At t = 0 the result is the negated first argument, not the argument itself. Both stand
		// for the same rotation, so compare with care for the sign.
		expect_near(slerp(-p, q, 0), p);
	}
	for(scalar_t t : {0.0f, 0.4f, 1.0f}) {
		expect_near(slerp(p, p, t), p);
	}

	Quaternion half = slerp(Quaternion(), rot_z90, 0.5f);
	expect_near(half, Quaternion(Vector3(0, 0, 1), M_PI / 4), 1e-6f);
	EXPECT_NEAR(half.length(), 1, 1e-6f);

	// a dot product above 1 keeps the linear weights, and nothing normalises the result
	Quaternion twice(p.s * 2, p.v * 2);
	// The dot product of p and 2p is 2, outside the range of acos. Weights of 0.5 each give 0.5p +
	// 0.5 * 2p = 1.5p.
	expect_near(slerp(p, twice, 0.5f), Quaternion(p.s * 1.5f, p.v * 1.5f));
}

// Independent reference for the shorter arc, in double: from the start, turn
// by the fraction t of the relative rotation, found as an axis and an angle.
struct QuatD {
	double s, x, y, z;
};

// Hamilton product. It does not commute, so the order of arguments below matters.
static QuatD mul(const QuatD &a, const QuatD &b)
{
	return {a.s * b.s - a.x * b.x - a.y * b.y - a.z * b.z,
	        a.s * b.x + a.x * b.s + a.y * b.z - a.z * b.y,
	        a.s * b.y - a.x * b.z + a.y * b.s + a.z * b.x,
	        a.s * b.z + a.x * b.y - a.y * b.x + a.z * b.s};
}

// Expects unit quaternions that stand for different rotations: for the same rotation sin_half is 0
// and the division fails.
static Quaternion along_shorter_arc(const Quaternion &from, const Quaternion &to, double t)
{
	QuatD p = {from.s, from.v.x, from.v.y, from.v.z}, q = {to.s, to.v.x, to.v.y, to.v.z};
	// The conjugate is the inverse of a unit quaternion, so rel is the turn for which p * rel = q.
	// Its scalar part equals the dot product of p and q.
	QuatD rel = mul({p.s, -p.x, -p.y, -p.z}, q);
	if(rel.s < 0) { // the other start of the same rotation is nearer
		// Both change sign together, which keeps p * rel equal to q.
		p = {-p.s, -p.x, -p.y, -p.z};
		rel = {-rel.s, -rel.x, -rel.y, -rel.z};
	}
	// rel.s is now at least 0, so half is at most 90 degrees and the turn itself at most 180.
	double half = std::acos(rel.s), sin_half = std::sin(half);
	// t = 0 gives the identity and t = 1 gives rel back. Dividing by sin_half leaves the unit
	// axis.
	QuatD step = {std::cos(t * half), rel.x / sin_half * std::sin(t * half),
	              rel.y / sin_half * std::sin(t * half), rel.z / sin_half * std::sin(t * half)};
	// The step goes on the right because rel was formed as the inverse of p times q.
	QuatD r = mul(p, step);
	return Quaternion((scalar_t)r.s, (scalar_t)r.x, (scalar_t)r.y, (scalar_t)r.z);
}

TEST(Quaternion, SlerpAcrossHemispheresTakesTheShorterArc)
{
	const struct {
		Quaternion from, to;
	} pairs[] = {
	    {Quaternion(Vector3(0, 1, 0), 0.5f), -Quaternion(Vector3(1, 0, 0), 1.2f)},
	    {Quaternion(Vector3(1, 2, 3).normalized(), 2.5f),
	     Quaternion(Vector3(-1, 0.5f, 2).normalized(), -2.0f)},
	};
	for(const auto &pair : pairs) {
		// A pair with a positive dot product would not reach the negated start, and the test would
		// say nothing about it.
		ASSERT_LT(dot_product(pair.from.v, pair.to.v) + pair.from.s * pair.to.s, 0);
		for(scalar_t t : {0.25f, 0.5f, 0.8f}) {
			SCOPED_TRACE(testing::Message() << pair.from << " to " << pair.to << " at " << t);
			Quaternion want = along_shorter_arc(pair.from, pair.to, t);
			expect_near(slerp(pair.from, pair.to, t), want, 2e-6f);

			// The plain struct takes the scalar last.
			quat_t from = {pair.from.v.x, pair.from.v.y, pair.from.v.z, pair.from.s};
			quat_t to = {pair.to.v.x, pair.to.v.y, pair.to.v.z, pair.to.s};
			expect_near(Quaternion(quat_slerp(from, to, t)), want, 2e-6f);
		}
	}
	// same axis, by hand: from 20 degrees to the far side of 100 degrees about Z,
	// a quarter of the way is the far side of 40 degrees
	Quaternion quarter = slerp(Quaternion(Vector3(0, 0, 1), 20 * M_PI / 180),
	                           -Quaternion(Vector3(0, 0, 1), 100 * M_PI / 180), 0.25f);
	// Half of 40 degrees is 20, with cosine 0.9396926 and sine 0.3420201; both are negative
	// because the result lies on the side of the second argument.
	expect_near(quarter, Quaternion(-0.9396926f, 0, 0, -0.3420201f), 1e-6f);
}

TEST(Quaternion, FromRotationMatrix)
{
	// At 180 degrees the scalar part is 0, so a formula dividing by it cannot recover the axis.
	// One case per axis makes each diagonal element the largest in turn.
	struct Case {
		const char *name;
		Matrix3x3 m;
		Quaternion want;
	} cases[] = {
	    {"identity", Matrix3x3(), Quaternion(1, 0, 0, 0)},
	    {"120 degrees about (1, 1, 1)", Matrix3x3(0, 0, 1, 1, 0, 0, 0, 1, 0),
	     Quaternion(0.5f, 0.5f, 0.5f, 0.5f)},
	    {"180 degrees about X", Matrix3x3(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternion(0, 1, 0, 0)},
	    {"180 degrees about Y", Matrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternion(0, 0, 1, 0)},
	    {"180 degrees about Z", Matrix3x3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternion(0, 0, 0, 1)},
	    {"90 degrees about Z", rot_z90.get_rotation_matrix(), rot_z90},
	};
	for(const Case &c : cases) {
		SCOPED_TRACE(c.name);
		expect_near(c.m.get_rotation_quat(), c.want, 1e-6f);
		expect_near(Matrix4x4(c.m).get_rotation_quat(), c.want, 1e-6f);
	}

	// an arbitrary rotation survives the round trip
	Quaternion q = Quaternion(Vector3(2, -1, 3).normalized(), 2.7f);
	Quaternion back = q.get_rotation_matrix().get_rotation_quat();
	// q and -q give the same matrix, so the sign is lost on the way and has to be matched before
	// comparing.
	if(back.s * q.s < 0) back = -back;
	expect_near(back, q, 1e-5f);
}

TEST(Quaternion, PrintFormat)
{
	EXPECT_EQ(streamed(Quaternion()), "(1, [0 0 0])");
	EXPECT_EQ(streamed(Quaternion(0.5f, -1, 2, 3)), "(0.5, [-1 2 3])");
}

TEST(Basis, Construction)
{
	Basis b;
	expect_near(b.i, Vector3(1, 0, 0));
	expect_near(b.k, Vector3(0, 0, 1));

	// Nothing is normalised here, so lengths multiply: k of length 2 gives i of length 2 and j of
	// length 2 * 2 = 4.
	Matrix3x3 m = Basis(Vector3(0, 0, 2), false).create_rotation_matrix();
	expect_near(m.get_column_vector(0), Vector3(2, 0, 0));
	expect_near(m.get_column_vector(1), Vector3(0, 4, 0));
	expect_near(m.get_column_vector(2), Vector3(0, 0, 2));

	// The direction is vertical, so i and j have to come out as zero vectors, not NaN, even with
	// the second argument true.
	Basis vertical(Vector3(0, 3, 0), true);
	expect_near(vertical.i, Vector3(0, 0, 0));
	expect_near(vertical.j, Vector3(0, 0, 0));

	Matrix3x3 cols =
	    Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)).create_rotation_matrix();
	// The axes are stored as columns, so row 0 collects the three x components.
	expect_near(cols.get_row_vector(0), Vector3(1, 4, 7));
}

TEST(Basis, RotationsAgree)
{
	// Four overloads describe the same quarter turn and have to give the same frame: x goes to y
	// and y to -x.
	Basis euler, axis, quat, matrix;
	euler.rotate(0, 0, M_PI / 2);
	axis.rotate(Vector3(0, 0, 1), M_PI / 2);
	quat.rotate(rot_z90);
	Matrix4x4 m;
	m.set_rotation(Vector3(0, 0, 1), M_PI / 2);
	matrix.rotate(m);
	for(const Basis *b : {&euler, &axis, &quat, &matrix}) {
		expect_near(b->i, Vector3(0, 1, 0));
		expect_near(b->j, Vector3(-1, 0, 0));
		expect_near(b->k, Vector3(0, 0, 1));
	}

	// the point transform moves the axes by a translation
	Basis moved;
	Matrix4x4 t;
	t.set_translation(Vector3(1, 2, 3));
	moved.rotate(t);
	expect_near(moved.i, Vector3(2, 2, 3));
	expect_near(moved.j, Vector3(1, 3, 3));
	expect_near(moved.k, Vector3(1, 2, 4));
}

// restores the medium so that other tests start from the default
class RayTest : public testing::Test {
  protected:
	void TearDown() override { Ray::env_ior = 1; }
};

TEST_F(RayTest, DefaultsAndMedium)
{
	Ray r;
	EXPECT_EQ(r.energy, 1);
	EXPECT_EQ(r.iter, 0);
	EXPECT_EQ(r.ior, 1);
	EXPECT_EQ(r.time, 0);
	EXPECT_EQ(sizeof r.time, 8u);
	expect_near(r.origin, Vector3(0, 0, 0));

	Ray::env_ior = 1.33f;
	Ray water(Vector3(1, 2, 3), Vector3(0, 0, 1));
	EXPECT_FLOAT_EQ(water.ior, 1.33f);
	expect_near(water.origin, Vector3(1, 2, 3));

	// Built while env_ior is still 1.33, so ior has to be set to 1 by hand.
	Ray air;
	air.ior = 1;
	// Entering gives the current index over the new one, 1 / 1.5, and does not change ior; enter
	// does that.
	EXPECT_FLOAT_EQ(air.calc_ior(true, 1.5f), 1 / 1.5f);
	air.enter(1.5f);
	EXPECT_FLOAT_EQ(air.ior, 1.5f);
	air.leave();
	EXPECT_FLOAT_EQ(air.ior, 1.5f) << "no record of media is kept";
	EXPECT_FLOAT_EQ(air.calc_ior(false, 2), 1);
}

TEST_F(RayTest, Transform)
{
	Ray r(Vector3(1, 2, 3), Vector3(0, 0, 1));
	r.energy = 0.25f;
	r.iter = 3;

	Matrix4x4 t;
	t.set_translation(Vector3(10, 20, 30));
	Ray moved = r.transformed(t);
	expect_near(moved.origin, Vector3(11, 22, 33));
	// A translation leaves the direction alone, unlike the plain ray_transform.
	expect_near(moved.dir, Vector3(0, 0, 1));
	EXPECT_EQ(moved.energy, 0.25f);
	EXPECT_EQ(moved.iter, 3);
	{
		SCOPED_TRACE("transformed leaves the ray alone");
		expect_near(r.origin, Vector3(1, 2, 3));
	}

	// The last call acts first: (1, 2, 3) scales to (2, 4, 6), turns to (-4, 2, 6) and moves by 5
	// to (1, 2, 6).
	Matrix4x4 rs;
	rs.translate(Vector3(5, 0, 0));
	rs.rotate(Vector3(0, 0, M_PI / 2));
	rs.scale(Vector4(2, 2, 2, 1));
	r.transform(rs);
	expect_near(r.origin, Vector3(1, 2, 6));
	// The direction takes the scale and is not normalised again, so its length is now 2.
	expect_near(r.dir, Vector3(0, 0, 2));
}
