// Element-wise and row-wise helpers shared by the two matrix classes' operators.
#ifndef LINEA_MATRIX_ELEMENTWISE_H_
#define LINEA_MATRIX_ELEMENTWISE_H_

#include <ostream>
#include "matrix_funcs.h"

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

// one printed matrix row, "[ %12.5f ... ]\n", for the print functions and operators
void format_row(char (&buf)[256], const scalar_t *row, int n);

// each row formatted whole and written in one piece
template <class M, int N> std::ostream &write_rows(std::ostream &out, const M &mat)
{
	char buf[256];
	for(int i = 0; i < N; i++) {
		format_row(buf, mat.m[i], N);
		out << buf;
	}
	return out;
}

} // namespace linea_detail

#endif
