// Out-of-line methods of the Quaternion class and slerp.
#include <cmath>
#include "quat.h"
#include "quat_funcs.h"

// Implements quaternion arithmetic on a scalar part s and a vector part v, and converts axis-angle
// pairs to rotations and rotations to matrices. The compound operators and both rotate overloads
// go through operator*, so its operand order decides how rotations combine. Nothing is normalised
// implicitly: set_rotation keeps the length of the axis, and both the matrix conversion and rotate
// by a quaternion expect unit input. slerp converts to quat_t and leaves the work to quat_slerp.
Quaternion::Quaternion(const Vector3 &axis, scalar_t angle)
{
	set_rotation(axis, angle);
}

Quaternion Quaternion::operator+(const Quaternion &quat) const
{
	return Quaternion(s + quat.s, v + quat.v);
}

Quaternion Quaternion::operator-(const Quaternion &quat) const
{
	return Quaternion(s - quat.s, v - quat.v);
}

Quaternion Quaternion::operator-() const
{
	return Quaternion(-s, -v);
}

Quaternion Quaternion::operator*(const Quaternion &quat) const
{
	// The cross product makes the result depend on operand order: (0, X) * (0, Y) gives (0, Z),
	// the reverse gives (0, -Z).
	Vector3 vres = cross_product(v, quat.v);
	vres += quat.s * v + s * quat.v;
	return Quaternion(s * quat.s - dot_product(v, quat.v), vres);
}

Quaternion &Quaternion::operator+=(const Quaternion &quat)
{
	return *this = *this + quat;
}

Quaternion &Quaternion::operator-=(const Quaternion &quat)
{
	return *this = *this - quat;
}

Quaternion &Quaternion::operator*=(const Quaternion &quat)
{
	return *this = *this * quat;
}

void Quaternion::reset_identity()
{
	s = 1;
	v = Vector3(0, 0, 0);
}

Quaternion Quaternion::conjugate() const
{
	return Quaternion(s, -v);
}

scalar_t Quaternion::length() const
{
	return std::sqrt(length_sq());
}

scalar_t Quaternion::length_sq() const
{
	return s * s + dot_product(v, v);
}

void Quaternion::normalize()
{
	// The length must not be zero, as nothing here tests for it before dividing.
	scalar_t len = length();
	s /= len;
	v /= len;
}

Quaternion Quaternion::normalized() const
{
	Quaternion res = *this;
	res.normalize();
	return res;
}

Quaternion Quaternion::inverse() const
{
	// Dividing by the squared length makes q times its inverse the identity for non-unit q too: s
	// = 2, v = 0 gives 4 and then s = 0.5.
	scalar_t len_sq = length_sq();
	Quaternion res = conjugate();
	res.s /= len_sq;
	res.v /= len_sq;
	return res;
}

void Quaternion::set_rotation(const Vector3 &axis, scalar_t angle)
{
	// A vector is multiplied by the quaternion on both sides, and each side adds half of the turn.
	double half_angle = angle / 2.0;
	double sin_half = std::sin(half_angle);
	s = (scalar_t)std::cos(half_angle);
	v = Vector3((scalar_t)(axis.x * sin_half), (scalar_t)(axis.y * sin_half),
	            (scalar_t)(axis.z * sin_half));
}

void Quaternion::rotate(const Vector3 &axis, scalar_t angle)
{
	*this *= Quaternion(axis, angle);
}

void Quaternion::rotate(const Quaternion &q)
{
	*this = q * *this * q.conjugate();
}

Matrix3x3 Quaternion::get_rotation_matrix() const
{
	// Entries are for column vectors: a quarter turn about Z has s = z = 0.7071, so entry [0][1]
	// is -1 and [1][0] is 1, taking +X to +Y.
	double qs = s, x = v.x, y = v.y, z = v.z;
	return Matrix3x3((scalar_t)(1 - 2 * y * y - 2 * z * z), (scalar_t)(2 * x * y - 2 * qs * z),
	                 (scalar_t)(2 * x * z + 2 * qs * y), (scalar_t)(2 * x * y + 2 * qs * z),
	                 (scalar_t)(1 - 2 * x * x - 2 * z * z), (scalar_t)(2 * y * z - 2 * qs * x),
	                 (scalar_t)(2 * x * z - 2 * qs * y), (scalar_t)(2 * y * z + 2 * qs * x),
	                 (scalar_t)(1 - 2 * x * x - 2 * y * y));
}

static quat_t to_quat_t(const Quaternion &q)
{
	// Fields are copied by name because s leads in Quaternion while w comes last in quat_t.
	quat_t res;
	res.x = q.v.x;
	res.y = q.v.y;
	res.z = q.v.z;
	res.w = q.s;
	return res;
}

Quaternion slerp(const Quaternion &quat1, const Quaternion &q2, scalar_t t)
{
	return Quaternion(quat_slerp(to_quat_t(quat1), to_quat_t(q2), t));
}

std::ostream &operator<<(std::ostream &out, const Quaternion &q)
{
	return out << "(" << (double)q.s << ", " << q.v << ")";
}
