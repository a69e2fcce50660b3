// Helpers for the vector math tests: component-wise near-equality, printed text.
#ifndef LINEA_TEST_EXPECT_NEAR_H_
#define LINEA_TEST_EXPECT_NEAR_H_

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "linea.h"

// what operator<< writes for value
template <class T> std::string streamed(const T &value)
{
	// A fresh stream has default formatting, so the text depends only on operator<< and the value.
	std::ostringstream out;
	out << value;
	return out.str();
}

inline void expect_near(const Vector3 &got, const Vector3 &want, scalar_t tol = 1e-5f)
{
	EXPECT_NEAR(got.x, want.x, tol) << "got " << got << ", want " << want;
	EXPECT_NEAR(got.y, want.y, tol) << "got " << got << ", want " << want;
	EXPECT_NEAR(got.z, want.z, tol) << "got " << got << ", want " << want;
}

// Compares components, not rotations: q and -q turn a vector the same way but fail here.
inline void expect_near(const Quaternion &got, const Quaternion &want, scalar_t tol = 1e-5f)
{
	EXPECT_NEAR(got.s, want.s, tol) << "got " << got << ", want " << want;
	expect_near(got.v, want.v, tol);
}

// Takes row pointers, so both a plain mat4_t and the m member of Matrix4x4 fit. A tol of 0 demands
// equal values.
inline void expect_near(const scalar_t (*got)[4], const scalar_t (*want)[4], scalar_t tol = 1e-5f)
{
	for(int i = 0; i < 4; i++) {
		for(int j = 0; j < 4; j++) {
			EXPECT_NEAR(got[i][j], want[i][j], tol) << "element [" << i << "][" << j << "]";
		}
	}
}

#endif
