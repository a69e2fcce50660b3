// Surfaces of revolution and sweeps: a caller's 2D function turned into a
// grid mesh, with normals and tangents from finite differences.
#include <cmath>
#include "meshgen.h"
#include "meshgen_grid.h"

using namespace meshgen_detail;

typedef Vector2 (*ProfileFunc)(float, float, void *);

// Below this squared length a difference is taken as degenerate (a pole).
static const float DEGENERATE_SQ = 1e-6f;

namespace {

struct RevolPoint {
	ProfileFunc rfunc;
	void *cls;

	Vector3 operator()(float u, float v) const
	{
		Vector2 p = rfunc(u, v, cls);
		float angle = u * 2.0 * MESHGEN_PI;
		return Vector3(p.x * cos(angle), p.y, p.x * sin(angle));
	}
};

struct SweepPoint {
	ProfileFunc sfunc;
	float height;
	void *cls;

	Vector3 operator()(float u, float v) const
	{
		Vector2 p = sfunc(u, v, cls);
		return Vector3(p.x, v * height, p.y);
	}
};

} // namespace

// Tangent along u as a forward chord across the seam; where the chord
// vanishes (all columns meet at a pole) it is taken a quarter row inward.
template <typename Point>
static Vector3 chord_u(const Point &point, const Vector3 &pos, float u, float v, float du, float dv)
{
	float next_u = fmod(u + du, 1.0);
	Vector3 tang = point(next_u, v) - pos;
	if(tang.length_sq() < DEGENERATE_SQ) {
		float inward_v = v > 0.5 ? v - 0.25 * dv : v + 0.25 * dv;
		tang = point(next_u, inward_v) - pos;
	}
	return tang;
}

// Forward chord along v, or the backward one where the forward one vanishes.
template <typename Point>
static Vector3 chord_v(const Point &point, const Vector3 &pos, float u, float v, float dv)
{
	Vector3 bitan = point(u, v + dv) - pos;
	if(bitan.length_sq() < DEGENERATE_SQ) {
		bitan = pos - point(u, v - dv);
	}
	return bitan;
}

// A null nfunc means normals from the v chord.
template <typename Point>
static void gen_profile_mesh(Mesh *mesh, int usub, int vsub, const Point &point, ProfileFunc nfunc,
                             void *cls)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 3, 1, 1.0f, 1.0f);
	MeshgenArrays arr = meshgen_alloc(mesh, grid.uverts * grid.vverts, 2 * grid.usub * grid.vsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			Vector3 pos = point(u, v);
			Vector3 tang = chord_u(point, pos, u, v, grid.du, grid.dv);
			Vector3 norm;
			if(nfunc) {
				Vector2 n = nfunc(u, v, cls);
				float angle = u * 2.0 * MESHGEN_PI;
				norm = Vector3(n.x * cos(angle), n.y, n.x * sin(angle));
			} else {
				norm = cross_product(tang, chord_v(point, pos, u, v, grid.dv));
			}
			arr.put_vertex(pos, norm.normalized(), tang.normalized(), u, v);
			v += grid.dv;
		}
		u += grid.du;
	}
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_b);
}

void gen_revol(Mesh *mesh, int usub, int vsub, ProfileFunc rfunc, ProfileFunc nfunc, void *cls)
{
	if(!rfunc) return;
	gen_profile_mesh(mesh, usub, vsub, RevolPoint{rfunc, cls}, nfunc, cls);
}

void gen_revol(Mesh *mesh, int usub, int vsub, ProfileFunc rfunc, void *cls)
{
	gen_revol(mesh, usub, vsub, rfunc, nullptr, cls);
}

void gen_sweep(Mesh *mesh, float height, int usub, int vsub, ProfileFunc sfunc, void *cls)
{
	if(!sfunc) return;
	gen_profile_mesh(mesh, usub, vsub, SweepPoint{sfunc, height, cls}, nullptr, cls);
}
