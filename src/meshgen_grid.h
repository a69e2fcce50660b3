// Layout shared by the mesh generators: the four vertex arrays, the index
// list and the two triangle patterns over a grid of quads.
#ifndef MESHGEN_GRID_H_
#define MESHGEN_GRID_H_

#include "mesh.h"

constexpr double MESHGEN_PI = 3.141592653589793;

// the generators' own helpers, in a namespace so no program's names meet them
namespace meshgen_detail {

// Write cursors into the arrays of a freshly cleared mesh; each put advances.
struct MeshgenArrays {
	float *pos, *norm, *tang, *texc;
	unsigned int *idx;

	void put_vertex(const Vector3 &p, const Vector3 &n, const Vector3 &t, float s, float tc);
	void put_triangle(unsigned int a, unsigned int b, unsigned int c);
};

// Subdivisions raised to their minimums, with the vertex counts and the
// parameter steps of a grid spanning urange x vrange.
struct MeshgenGrid {
	int usub, vsub;
	int uverts, vverts;
	float du, dv;
};

MeshgenGrid meshgen_grid(int usub, int vsub, int min_usub, int min_vsub, float urange,
                         float vrange);

// Clears the mesh, then sizes position, normal, tangent, texture coordinate
// and index data once, in that order.
MeshgenArrays meshgen_alloc(Mesh *mesh, unsigned int nverts, unsigned int nfaces);

// The corners of one grid quad: a, one row on, one column on, and both.
struct MeshgenQuad {
	unsigned int a, row, col, diag;
};

inline MeshgenQuad meshgen_quad(unsigned int a, unsigned int col_stride, unsigned int row_stride)
{
	return {a, a + row_stride, a + col_stride, a + col_stride + row_stride};
}

// Pattern A: (a, a+1, a+n+1), (a, a+n+1, a+n).
void meshgen_quad_a(MeshgenArrays &arr, const MeshgenQuad &q);
// Pattern B: (a, a+n+1, a+1), (a, a+n, a+n+1).
void meshgen_quad_b(MeshgenArrays &arr, const MeshgenQuad &q);

// Both triangles of every quad of a usub x vsub grid stored column by column
// from vertex 0, in grid order.
void meshgen_grid_indices(MeshgenArrays &arr, int usub, int vsub,
                          void (*pattern)(MeshgenArrays &, const MeshgenQuad &));

} // namespace meshgen_detail

#endif
