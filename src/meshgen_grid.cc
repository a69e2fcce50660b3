// Grid sizing, array allocation and triangulation shared by the mesh generators.
#include "meshgen_grid.h"

namespace meshgen_detail {

// Turns subdivision counts into a grid, hands out write cursors into the mesh's arrays, and fills
// the index list quad by quad. meshgen_alloc must come first, since the put methods write through
// its cursors. They check no bounds, so a caller must put no more vertices or triangles than it
// asked for.
static void put3(float *&dst, const Vector3 &v)
{
	dst[0] = v.x;
	dst[1] = v.y;
	dst[2] = v.z;
	dst += 3;
}

void MeshgenArrays::put_vertex(const Vector3 &p, const Vector3 &n, const Vector3 &t, float s,
                               float tc)
{
	put3(pos, p);
	put3(norm, n);
	put3(tang, t);
	texc[0] = s;
	texc[1] = tc;
	texc += 2;
}

void MeshgenArrays::put_triangle(unsigned int a, unsigned int b, unsigned int c)
{
	idx[0] = a;
	idx[1] = b;
	idx[2] = c;
	idx += 3;
}

MeshgenGrid meshgen_grid(int usub, int vsub, int min_usub, int min_vsub, float urange, float vrange)
{
	MeshgenGrid grid;
	grid.usub = usub < min_usub ? min_usub : usub;
	grid.vsub = vsub < min_vsub ? min_vsub : vsub;
	grid.uverts = grid.usub + 1;
	grid.vverts = grid.vsub + 1;
	// One more column than subdivisions, so the steps span the whole range: usub = 3 with a
	// minimum of 4 and urange = 1 gives 5 columns, 0.25 apart.
	grid.du = urange / grid.usub;
	grid.dv = vrange / grid.vsub;
	return grid;
}

MeshgenArrays meshgen_alloc(Mesh *mesh, unsigned int nverts, unsigned int nfaces)
{
	mesh->clear();
	MeshgenArrays arr;
	arr.pos = mesh->set_attrib_data(MESH_ATTR_VERTEX, 3, nverts, nullptr);
	arr.norm = mesh->set_attrib_data(MESH_ATTR_NORMAL, 3, nverts, nullptr);
	arr.tang = mesh->set_attrib_data(MESH_ATTR_TANGENT, 3, nverts, nullptr);
	arr.texc = mesh->set_attrib_data(MESH_ATTR_TEXCOORD, 2, nverts, nullptr);
	arr.idx = mesh->set_index_data(nfaces * 3, nullptr);
	return arr;
}

void meshgen_quad_a(MeshgenArrays &arr, const MeshgenQuad &q)
{
	arr.put_triangle(q.a, q.row, q.diag);
	arr.put_triangle(q.a, q.diag, q.col);
}

// Splits the quad along the same a-diag diagonal as pattern A but with opposite winding.
void meshgen_quad_b(MeshgenArrays &arr, const MeshgenQuad &q)
{
	arr.put_triangle(q.a, q.diag, q.row);
	arr.put_triangle(q.a, q.col, q.diag);
}

void meshgen_grid_indices(MeshgenArrays &arr, int usub, int vsub,
                          void (*pattern)(MeshgenArrays &, const MeshgenQuad &))
{
	unsigned int vverts = vsub + 1;
	for(int i = 0; i < usub; i++) {
		for(int j = 0; j < vsub; j++) {
			// j stops before the last row, so a + 1 stays in the same column. With vsub = 2, i = 1
			// and j = 0 give a = 3, row = 4, col = 6, diag = 7.
			pattern(arr, meshgen_quad(i * vverts + j, vverts, 1));
		}
	}
}

} // namespace meshgen_detail
