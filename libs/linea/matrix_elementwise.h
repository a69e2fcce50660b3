// Element-wise and row-wise helpers shared by the two matrix classes' operators.
#ifndef LINEA_MATRIX_ELEMENTWISE_H_
#define LINEA_MATRIX_ELEMENTWISE_H_

#include <cstdio>
#include <ostream>
#include "linea_types.h"

namespace linea_detail {

// element-wise combination of two matrices of the same size
template <class M, int N, class Op> M combine(const M &m1, const M &m2, Op op)
{
	M res;
	for(int i = 0; i < N; i++) {
		for(int j = 0; j < N; j++) {
			res.m[i][j] = op(m1.m[i][j], m2.m[i][j]);
		}
	}
	return res;
}

template <class M, int N> M scaled(const M &mat, scalar_t scalar)
{
	return combine<M, N>(mat, mat, [scalar](scalar_t a, scalar_t) { return a * scalar; });
}

inline scalar_t add(scalar_t a, scalar_t b)
{
	return a + b;
}

inline scalar_t sub(scalar_t a, scalar_t b)
{
	return a - b;
}

// one bracketed line per row, each element as %12.5f
template <class M, int N> std::ostream &write_rows(std::ostream &out, const M &mat)
{
	for(int i = 0; i < N; i++) {
		out << '[';
		for(int j = 0; j < N; j++) {
			char buf[64];
			snprintf(buf, sizeof buf, " %12.5f", mat.m[i][j]);
			out << buf;
		}
		out << " ]\n";
	}
	return out;
}

} // namespace linea_detail

#endif
