// Quaternion class: rotations and their spherical interpolation. The scalar
// part comes first here, unlike quat_t.
#ifndef LINEA_QUAT_H_
#define LINEA_QUAT_H_

#include <ostream>
#include "linea_types.h"
#include "vector.h"
#include "matrix.h"
#include "linea_api.h"

LINEA_API_BEGIN

class Quaternion {
  public:
	scalar_t s;
	Vector3 v;

	constexpr Quaternion() : s(1), v(0, 0, 0) {}
	constexpr Quaternion(scalar_t s, const Vector3 &v) : s(s), v(v) {}
	constexpr Quaternion(scalar_t s, scalar_t x, scalar_t y, scalar_t z) : s(s), v(x, y, z) {}
	Quaternion(const Vector3 &axis, scalar_t angle);
	constexpr Quaternion(const quat_t &quat) : s(quat.w), v(quat.x, quat.y, quat.z) {}

	Quaternion operator+(const Quaternion &quat) const;
	Quaternion operator-(const Quaternion &quat) const;
	Quaternion operator-() const;
	Quaternion operator*(const Quaternion &quat) const; // Hamilton product, this on the left

	Quaternion &operator+=(const Quaternion &quat);
	Quaternion &operator-=(const Quaternion &quat);
	Quaternion &operator*=(const Quaternion &quat);

	void reset_identity();

	Quaternion conjugate() const;
	scalar_t length() const;
	scalar_t length_sq() const;
	void normalize();
	Quaternion normalized() const;
	Quaternion inverse() const; // conjugate / length_sq

	void set_rotation(const Vector3 &axis, scalar_t angle); // axis is used as given
	void rotate(const Vector3 &axis, scalar_t angle);       // this * rotation
	void rotate(const Quaternion &q);                       // q * this * conjugate(q)

	Matrix3x3 get_rotation_matrix() const;
};

// t = 0 gives quat1, t = 1 gives q2, along the shorter arc; not normalised
Quaternion slerp(const Quaternion &quat1, const Quaternion &q2, scalar_t t);

std::ostream &operator<<(std::ostream &out, const Quaternion &q);

LINEA_API_END

#endif
