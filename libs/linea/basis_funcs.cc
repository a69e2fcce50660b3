// Frame matrices built from axis vectors.
#include "basis_funcs.h"
#include "vector_funcs.h"

// Stores axis vectors as matrix columns; the direction variant first derives i and j from dir by
// cross products.
void basis_matrix(mat4_t res, vec3_t i, vec3_t j, vec3_t k)
{
	const vec3_t axes[3] = {i, j, k};
	for(int col = 0; col < 3; col++) {
		res[0][col] = axes[col].x;
		res[1][col] = axes[col].y;
		res[2][col] = axes[col].z;
		res[3][col] = 1;
	}
	res[0][3] = res[1][3] = res[2][3] = 0;
	res[3][3] = 1;
}

void basis_matrix_dir(mat4_t res, vec3_t dir)
{
	vec3_t k = v3_normalize(dir);
	// The length of i is the sine of the angle between dir and (0, 1, 0), so it vanishes when they
	// are parallel.
	vec3_t i = v3_cross(v3_cons(0, 1, 0), k);
	vec3_t j = v3_cross(k, i);
	basis_matrix(res, i, j, k);
}
