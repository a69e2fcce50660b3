// Free functions that build a mat4_t from the axes of a frame.
#ifndef LINEA_BASIS_FUNCS_H_
#define LINEA_BASIS_FUNCS_H_

#include "linea_types.h"
#include "linea_api.h"

LINEA_API_BEGIN

// i, j, k become columns 0-2, each with a 1 in row 3
void basis_matrix(mat4_t res, vec3_t i, vec3_t j, vec3_t k);
// frame looking along dir, with (0, 1, 0) as the up hint; i and j are not normalised
void basis_matrix_dir(mat4_t res, vec3_t dir);

LINEA_API_END

#endif
