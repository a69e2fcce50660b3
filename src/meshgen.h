// Procedural mesh generators: parametric shapes, height fields, surfaces of
// revolution and sweeps. Each one replaces the mesh's contents.
#ifndef MESHGEN_H_
#define MESHGEN_H_

#include "mesh.h"
#include "engine_api.h"

ENGINE_API_BEGIN

// Every generator fills position, normal, tangent (along u) and texture
// coordinate, and an indexed triangle list. Vertices are stored column by
// column (index = column * rows + row); u and v are accumulated in single
// precision, and seam columns and pole rows are separate vertices.
// Subdivision counts below a generator's minimum are raised to it.

// Shapes. The ranges (1 for a whole turn) limit how far u and v sweep.
void gen_sphere(Mesh *mesh, float rad, int usub, int vsub, float urange, float vrange);
void gen_torus(Mesh *mesh, float mainrad, float ringrad, int usub, int vsub, float urange,
               float vrange);
void gen_cylinder(Mesh *mesh, float rad, float height, int usub, int vsub, int capsub, float urange,
                  float vrange); // capsub 0: no caps
void gen_cone(Mesh *mesh, float rad, float height, int usub, int vsub, int capsub, float urange,
              float vrange); // apex at y = height; capsub 0: no base
void gen_box(Mesh *mesh, float xsz, float ysz, float zsz, int usub, int vsub);

// Grids in the XY plane, centred on the origin, facing +Z.
void gen_plane(Mesh *mesh, float width, float height, int usub, int vsub);
// hf(u, v, hfdata) gives the height along +Z, called three times per vertex;
// a null hf makes the field flat.
void gen_heightmap(Mesh *mesh, float width, float height, int usub, int vsub,
                   float (*hf)(float, float, void *), void *hfdata);

// Profile rfunc(u, v, cls) = (distance from the Y axis, height), spun around Y.
// nfunc, if given, returns the profile normal in the same frame; otherwise
// normals come from finite differences. A null rfunc leaves the mesh alone.
void gen_revol(Mesh *mesh, int usub, int vsub, Vector2 (*rfunc)(float, float, void *),
               Vector2 (*nfunc)(float, float, void *), void *cls);
void gen_revol(Mesh *mesh, int usub, int vsub, Vector2 (*rfunc)(float, float, void *), void *cls);

// Section sfunc(u, v, cls) = (x, z), stacked from y = 0 to y = height.
// A null sfunc leaves the mesh alone.
void gen_sweep(Mesh *mesh, float height, int usub, int vsub, Vector2 (*sfunc)(float, float, void *),
               void *cls);

ENGINE_API_END

#endif
