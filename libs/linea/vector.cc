// Out-of-line methods of the vector classes.
#include <cmath>
#include "vector.h"
#include "matrix.h"
#include "quat.h"

// Carries out the longer vector operations: normalising, transforming, rotating, reflecting,
// refracting, spherical conversion and printing. The const variants normalized and rotated copy
// the vector and run the in-place method on the copy, whereas transform in Vector3 and Vector4
// assigns the result of transformed. The normalize methods divide by the length without testing
// it, so the vector must not be zero. Reflection and refraction use the normal as given and need
// it to have unit length.
void Vector2::normalize()
{
	scalar_t len = length();
	x /= len;
	y /= len;
}

Vector2 Vector2::normalized() const
{
	Vector2 res = *this;
	res.normalize();
	return res;
}

void Vector2::transform(const Matrix3x3 &mat)
{
	// The new x waits in nx because the row for y still needs the old one.
	scalar_t nx = mat.m[0][0] * x + mat.m[0][1] * y + mat.m[0][2];
	y = mat.m[1][0] * x + mat.m[1][1] * y + mat.m[1][2];
	x = nx;
}

Vector2 Vector2::transformed(const Matrix3x3 &mat) const
{
	Vector2 res = *this;
	res.transform(mat);
	return res;
}

void Vector2::rotate(scalar_t angle)
{
	double c = std::cos((double)angle);
	double s = std::sin((double)angle);
	// The angle is in radians, and y must still see the old x: a quarter turn takes (1, 0) to (0,
	// 1).
	scalar_t nx = (scalar_t)(x * c - y * s);
	y = (scalar_t)(y * c + x * s);
	x = nx;
}

Vector2 Vector2::rotated(scalar_t angle) const
{
	Vector2 res = *this;
	res.rotate(angle);
	return res;
}

Vector2 Vector2::reflection(const Vector2 &normal) const
{
	// Keeps the part along the normal and reverses the rest: (1, 1) about (0, 1) gives (-1, 1).
	return 2 * dot_product(*this, normal) * normal - *this;
}

Vector2 Vector2::refraction(const Vector2 &normal, scalar_t src_ior, scalar_t dst_ior) const
{
	return Vector2(Vector3(*this).refraction(Vector3(normal), src_ior / dst_ior));
}

Vector3::Vector3(const SphVector &sph)
{
	*this = sph;
}

Vector3 &Vector3::operator=(const SphVector &sph)
{
	// sin_phi scales the radius down to its share in the XZ plane: phi = 0 leaves only y, phi =
	// pi/2 leaves none of it.
	double sin_phi = std::sin((double)sph.phi);
	x = (scalar_t)(sph.r * std::cos((double)sph.theta) * sin_phi);
	y = (scalar_t)(sph.r * std::cos((double)sph.phi));
	z = (scalar_t)(sph.r * std::sin((double)sph.theta) * sin_phi);
	return *this;
}

void Vector3::normalize()
{
	scalar_t len = length();
	x /= len;
	y /= len;
	z /= len;
}

Vector3 Vector3::normalized() const
{
	Vector3 res = *this;
	res.normalize();
	return res;
}

// transformed completes all three components before the assignment, so no row reads a value
// already overwritten.
void Vector3::transform(const Matrix3x3 &mat)
{
	*this = transformed(mat);
}

Vector3 Vector3::transformed(const Matrix3x3 &mat) const
{
	return Vector3(mat.m[0][0] * x + mat.m[0][1] * y + mat.m[0][2] * z,
	               mat.m[1][0] * x + mat.m[1][1] * y + mat.m[1][2] * z,
	               mat.m[2][0] * x + mat.m[2][1] * y + mat.m[2][2] * z);
}

void Vector3::transform(const Matrix4x4 &mat)
{
	*this = transformed(mat);
}

// The vector counts as a point with w = 1 and no w is computed, so a perspective matrix needs the
// Vector4 version and a divide by the caller.
Vector3 Vector3::transformed(const Matrix4x4 &mat) const
{
	return Vector3(mat.m[0][0] * x + mat.m[0][1] * y + mat.m[0][2] * z + mat.m[0][3],
	               mat.m[1][0] * x + mat.m[1][1] * y + mat.m[1][2] * z + mat.m[1][3],
	               mat.m[2][0] * x + mat.m[2][1] * y + mat.m[2][2] * z + mat.m[2][3]);
}

void Vector3::transform(const Quaternion &quat)
{
	*this = transformed(quat);
}

Vector3 Vector3::transformed(const Quaternion &quat) const
{
	// the inverse, not the conjugate, so that a non-unit quaternion does not scale
	Quaternion vq(0, *this);
	// The scalar part of this product is zero apart from rounding, so the vector part is the whole
	// result. quat must not be zero, since its inverse divides by the squared length.
	return (quat * vq * quat.inverse()).v;
}

void Vector3::rotate(const Vector3 &euler)
{
	Matrix4x4 rot;
	rot.set_rotation(euler);
	transform(rot);
}

Vector3 Vector3::rotated(const Vector3 &euler) const
{
	Vector3 res = *this;
	res.rotate(euler);
	return res;
}

Vector3 Vector3::reflection(const Vector3 &normal) const
{
	return 2 * dot_product(*this, normal) * normal - *this;
}

Vector3 Vector3::refraction(const Vector3 &normal, scalar_t ior) const
{
	// Positive when the vector travels against the normal, which is the orientation the formula
	// below expects.
	scalar_t cos_inc = dot_product(-normal, *this);
	scalar_t ior_sq = ior * ior;
	scalar_t cos_sq = cos_inc * cos_inc;
	// Squared cosine of the refracted angle, 1 - ior^2 * sin^2: ior = 1.5 with cos_inc = 0.6 gives
	// 1 - 2.25 * 0.64 = -0.44, which has no refracted ray.
	scalar_t radical = (scalar_t)(1.0 + ior_sq * (cos_sq - 1.0));

	// The negated reflection is v - 2 (v . n) n, the bounce of an incoming vector, and returning
	// here keeps the square root below from a negative argument.
	if(radical < 0) {
		// total internal reflection
		return -reflection(normal);
	}

	// Head-on, cos_inc and radical are both 1, so k = ior - 1 and the vector leaves unchanged.
	scalar_t k = (scalar_t)(ior * cos_inc - std::sqrt((double)radical));
	return ior * *this + k * normal;
}

Vector3 Vector3::refraction(const Vector3 &normal, scalar_t src_ior, scalar_t dst_ior) const
{
	return refraction(normal, src_ior / dst_ior);
}

void Vector4::normalize()
{
	scalar_t len = length();
	x /= len;
	y /= len;
	z /= len;
	w /= len;
}

Vector4 Vector4::normalized() const
{
	Vector4 res = *this;
	res.normalize();
	return res;
}

void Vector4::transform(const Matrix4x4 &mat)
{
	*this = transformed(mat);
}

// Column 3 is multiplied by w, so w = 1 applies the translation and w = 0 leaves it out.
Vector4 Vector4::transformed(const Matrix4x4 &mat) const
{
	const scalar_t(*m)[4] = mat.m;
	return Vector4(m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3] * w,
	               m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3] * w,
	               m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3] * w,
	               m[3][0] * x + m[3][1] * y + m[3][2] * z + m[3][3] * w);
}

Vector4 Vector4::reflection(const Vector4 &) const
{
	return *this;
}

Vector4 Vector4::refraction(const Vector4 &, scalar_t, scalar_t) const
{
	return *this;
}

SphVector::SphVector(const Vector3 &cvec)
{
	*this = cvec;
}

SphVector &SphVector::operator=(const Vector3 &cvec)
{
	// r comes first because phi divides by it; cvec must not be zero, as it would have no polar
	// angle.
	r = cvec.length();
	// atan2 uses the signs of both arguments, so theta covers the full circle from -pi to pi and x
	// = 0 needs no special case.
	theta = (scalar_t)std::atan2((double)cvec.z, (double)cvec.x);
	phi = (scalar_t)std::acos((double)(cvec.y / r));
	return *this;
}

// one stream helper for all three sizes: "[" components "]"
static std::ostream &print_components(std::ostream &out, const scalar_t *comp, int count)
{
	out << "[";
	for(int i = 0; i < count; i++) {
		// The separator precedes every component but the first, giving [1 2 3].
		out << (i ? " " : "") << (double)comp[i];
	}
	return out << "]";
}

std::ostream &operator<<(std::ostream &out, const Vector2 &vec)
{
	// The fields are copied to an array so that the helper can index them without relying on the
	// class layout.
	const scalar_t comp[] = {vec.x, vec.y};
	return print_components(out, comp, 2);
}

std::ostream &operator<<(std::ostream &out, const Vector3 &vec)
{
	const scalar_t comp[] = {vec.x, vec.y, vec.z};
	return print_components(out, comp, 3);
}

std::ostream &operator<<(std::ostream &out, const Vector4 &vec)
{
	const scalar_t comp[] = {vec.x, vec.y, vec.z, vec.w};
	return print_components(out, comp, 4);
}
