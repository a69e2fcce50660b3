// Vector classes: Vector2, Vector3, Vector4 and the spherical SphVector.
// Plain values with the layout of vec2_t, vec3_t and vec4_t.
#ifndef LINEA_VECTOR_H_
#define LINEA_VECTOR_H_

#include <cmath>
#include <ostream>
#include "linea_types.h"
#include "linea_api.h"

// Holds vectors as bare components and does their basic arithmetic inline. The types convert
// implicitly: widening a Vector2 or Vector3 sets the added z and w to 1, and narrowing drops
// components without dividing by them. The void members change the object in place, while their
// const partners return a changed copy. The operators are free functions, so the left operand can
// be converted just like the right one.
LINEA_API_BEGIN

class Vector3;
class Vector4;
class SphVector;
class Matrix3x3;
class Matrix4x4;
// Quaternion stores a Vector3 by value, so its header has to include this one. Naming the class
// here is enough for reference parameters and avoids an include cycle.
class Quaternion;

class Vector2 {
  public:
	scalar_t x, y;

	constexpr Vector2(scalar_t x = 0, scalar_t y = 0) : x(x), y(y) {}
	constexpr Vector2(const vec2_t &vec) : x(vec.x), y(vec.y) {}
	Vector2(const Vector3 &vec);
	Vector2(const Vector4 &vec);

	// Every index other than 0, negative ones included, refers to y.
	scalar_t &operator[](int elem) { return elem ? y : x; }
	const scalar_t &operator[](int elem) const { return elem ? y : x; }

	scalar_t length() const { return std::sqrt(x * x + y * y); }
	// Comparing squared lengths orders vectors as their lengths do, without the square root.
	scalar_t length_sq() const { return x * x + y * y; }
	void normalize();
	Vector2 normalized() const;

	void transform(const Matrix3x3 &mat); // 2D point, implicit third coordinate 1
	Vector2 transformed(const Matrix3x3 &mat) const;

	void rotate(scalar_t angle); // counter-clockwise
	Vector2 rotated(scalar_t angle) const;

	Vector2 reflection(const Vector2 &normal) const;
	Vector2 refraction(const Vector2 &normal, scalar_t src_ior, scalar_t dst_ior) const;
};

class Vector3 {
  public:
	scalar_t x, y, z;

	// The defaults also make this a conversion from a number: s becomes (s, 0, 0), not (s, s, s).
	constexpr Vector3(scalar_t x = 0, scalar_t y = 0, scalar_t z = 0) : x(x), y(y), z(z) {}
	constexpr Vector3(const vec3_t &vec) : x(vec.x), y(vec.y), z(vec.z) {}
	// With z = 1 the result is a homogeneous 2D point, the same third coordinate that
	// Vector2::transform implies.
	constexpr Vector3(const Vector2 &vec) : x(vec.x), y(vec.y), z(1) {}
	Vector3(const Vector4 &vec); // w is dropped, not divided by
	Vector3(const SphVector &sph);

	Vector3 &operator=(const SphVector &sph);

	// any index past 1 reads z
	scalar_t &operator[](int elem) { return elem ? (elem == 1 ? y : z) : x; }
	const scalar_t &operator[](int elem) const { return elem ? (elem == 1 ? y : z) : x; }

	scalar_t length() const { return std::sqrt(x * x + y * y + z * z); }
	scalar_t length_sq() const { return x * x + y * y + z * z; }
	void normalize();
	Vector3 normalized() const;

	void transform(const Matrix3x3 &mat);
	Vector3 transformed(const Matrix3x3 &mat) const;
	void transform(const Matrix4x4 &mat); // point: column 3 is added, row 3 ignored
	Vector3 transformed(const Matrix4x4 &mat) const;
	void transform(const Quaternion &quat);
	Vector3 transformed(const Quaternion &quat) const;

	void rotate(const Vector3 &euler); // Rx * Ry * Rz
	Vector3 rotated(const Vector3 &euler) const;

	Vector3 reflection(const Vector3 &normal) const;
	// ior is source over destination; total internal reflection mirrors the vector
	Vector3 refraction(const Vector3 &normal, scalar_t ior) const;
	Vector3 refraction(const Vector3 &normal, scalar_t src_ior, scalar_t dst_ior) const;
};

class Vector4 {
  public:
	scalar_t x, y, z, w;

	constexpr Vector4(scalar_t x = 0, scalar_t y = 0, scalar_t z = 0, scalar_t w = 0)
	    : x(x), y(y), z(z), w(w)
	{
	}
	constexpr Vector4(const vec4_t &vec) : x(vec.x), y(vec.y), z(vec.z), w(vec.w) {}
	constexpr Vector4(const Vector2 &vec) : x(vec.x), y(vec.y), z(1), w(1) {}
	// With w = 1 the vector counts as a point, which a 4x4 matrix translates; a direction needs
	// its w set to 0 explicitly.
	constexpr Vector4(const Vector3 &vec) : x(vec.x), y(vec.y), z(vec.z), w(1) {}

	// any index past 2 reads w
	scalar_t &operator[](int elem) { return elem ? (elem == 1 ? y : (elem == 2 ? z : w)) : x; }
	const scalar_t &operator[](int elem) const
	{
		return elem ? (elem == 1 ? y : (elem == 2 ? z : w)) : x;
	}

	scalar_t length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
	scalar_t length_sq() const { return x * x + y * y + z * z + w * w; }
	void normalize();
	Vector4 normalized() const;

	void transform(const Matrix4x4 &mat);
	Vector4 transformed(const Matrix4x4 &mat) const;

	// kept for interface symmetry: both return the vector unchanged
	Vector4 reflection(const Vector4 &normal) const;
	Vector4 refraction(const Vector4 &normal, scalar_t src_ior, scalar_t dst_ior) const;
};

// theta: azimuth in XZ from +X toward +Z; phi: polar angle from +Y; r: radius
class SphVector {
  public:
	scalar_t theta, phi, r;

	// The default has phi = 0 and r = 1, the unit vector along +Y. With phi a quarter turn and r =
	// 2, theta = 0 means (2, 0, 0) and theta a quarter turn means (0, 0, 2).
	constexpr SphVector(scalar_t theta = 0, scalar_t phi = 0, scalar_t r = 1)
	    : theta(theta), phi(phi), r(r)
	{
	}
	SphVector(const Vector3 &cvec);
	SphVector &operator=(const Vector3 &cvec);
};

// These three conversions are defined down here because they read members of classes that are
// incomplete where the constructors are declared. Nothing is projected: (4, 6, 2) becomes (4, 6),
// not (2, 3).
inline Vector2::Vector2(const Vector3 &vec) : x(vec.x), y(vec.y) {}
inline Vector2::Vector2(const Vector4 &vec) : x(vec.x), y(vec.y) {}
inline Vector3::Vector3(const Vector4 &vec) : x(vec.x), y(vec.y), z(vec.z) {}

inline scalar_t dot_product(const Vector2 &v1, const Vector2 &v2)
{
	return v1.x * v2.x + v1.y * v2.y;
}

inline scalar_t dot_product(const Vector3 &v1, const Vector3 &v2)
{
	// This is the cosine of the angle only when both vectors have length 1; otherwise it is scaled
	// by both lengths.
	return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z;
}

inline Vector3 cross_product(const Vector3 &v1, const Vector3 &v2)
{
	// Order matters: X cross Y gives +Z, while Y cross X gives -Z. Parallel vectors give zero,
	// which has no direction to normalise.
	return Vector3(v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x);
}

// Vector2 needs operators of its own, since the conversions to the larger types would bring in
// components set to 1.
inline Vector2 operator+(const Vector2 &v1, const Vector2 &v2)
{
	return Vector2(v1.x + v2.x, v1.y + v2.y);
}
inline Vector2 operator-(const Vector2 &v1, const Vector2 &v2)
{
	return Vector2(v1.x - v2.x, v1.y - v2.y);
}
inline Vector2 operator*(scalar_t s, const Vector2 &v)
{
	return Vector2(v.x * s, v.y * s);
}
inline Vector2 operator*(const Vector2 &v, scalar_t s)
{
	return Vector2(v.x * s, v.y * s);
}

inline Vector3 operator-(const Vector3 &v)
{
	return Vector3(-v.x, -v.y, -v.z);
}

inline Vector3 operator+(const Vector3 &v1, const Vector3 &v2)
{
	return Vector3(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z);
}

inline Vector3 operator-(const Vector3 &v1, const Vector3 &v2)
{
	return Vector3(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z);
}

inline Vector3 &operator+=(Vector3 &v1, const Vector3 &v2)
{
	// Each component is read before it is written, so v += v doubles the vector.
	v1.x += v2.x;
	v1.y += v2.y;
	v1.z += v2.z;
	return v1;
}

inline Vector3 operator*(const Vector3 &v, scalar_t s)
{
	return Vector3(v.x * s, v.y * s, v.z * s);
}
inline Vector3 operator*(scalar_t s, const Vector3 &v)
{
	return Vector3(v.x * s, v.y * s, v.z * s);
}
inline Vector3 operator/(const Vector3 &v, scalar_t s)
{
	return Vector3(v.x / s, v.y / s, v.z / s);
}

// The divisor is taken by value, so v /= v.x uses the original x throughout: (2, 4, 6) becomes (1,
// 2, 3). With a reference, x would already be 1 when y and z are divided.
inline Vector3 &operator/=(Vector3 &v, scalar_t s)
{
	v.x /= s;
	v.y /= s;
	v.z /= s;
	return v;
}

// given so that Vector4 arithmetic does not silently convert to Vector3
inline Vector4 operator+(const Vector4 &v1, const Vector4 &v2)
{
	return Vector4(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z, v1.w + v2.w);
}

inline Vector4 operator-(const Vector4 &v1, const Vector4 &v2)
{
	// w takes part too, so the difference of two points is a direction: (5, 2, 0, 1) - (1, 2, 0,
	// 1) = (4, 0, 0, 0).
	return Vector4(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z, v1.w - v2.w);
}

inline Vector4 operator*(const Vector4 &v, scalar_t s)
{
	// Scaling w along with the rest leaves x/w, y/w and z/w unchanged for a non-zero s and w.
	return Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4 operator*(scalar_t s, const Vector4 &v)
{
	return Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
}

std::ostream &operator<<(std::ostream &out, const Vector2 &vec);
std::ostream &operator<<(std::ostream &out, const Vector3 &vec);
// Having its own overload keeps a Vector4 from being narrowed for printing, which would lose w.
std::ostream &operator<<(std::ostream &out, const Vector4 &vec);

LINEA_API_END

#endif
