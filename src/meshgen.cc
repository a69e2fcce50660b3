// Parametric mesh generators: sphere, torus, cylinder, cone, plane, height
// field and box, on the shared grid layout.
#include <cmath>
#include "meshgen.h"
#include "meshgen_grid.h"

using namespace meshgen_detail;

// Samples each shape on a grid of u columns and v rows and writes it through forward-moving
// cursors. A generator sizes its grid, allocates the exact vertex and triangle totals, puts
// vertices column by column, then emits triangles that find those vertices by their position in
// that order. Loop bounds, totals and index arithmetic must therefore change together. Caps go
// after the body's vertices and are indexed from there. gen_plane is gen_heightmap without a
// height function, and gen_box assembles its sides from gen_plane.
static Vector3 sphvec(float theta, float phi)
{
	float sin_phi = sin(phi);
	return Vector3(sin(theta) * sin_phi, cos(phi), cos(theta) * sin_phi);
}

// phi = 0 lies on the side of the tube facing the axis: with mr = 2 and rr = 0.5, theta = phi = 0
// gives (0, 0, -1.5). With rr = 0 the result is the centre of the tube, which gen_torus needs for
// its normals.
static Vector3 torusvec(float theta, float phi, float mr, float rr)
{
	float rx = mr - rr * (float)cos(phi);
	return Vector3(rx * (float)sin(-theta), rr * (float)sin(phi), -rx * (float)cos(-theta));
}

static Vector3 cylvec(float theta, float height)
{
	return Vector3(sin(theta), height, cos(theta));
}

// Base radius is 1 here; callers scale by their own radius. height must not be zero. At y = height
// the scale is 0, the apex, and above it the scale turns negative, which puts the point across the
// axis.
static Vector3 conevec(float theta, float y, float height)
{
	float scale = 1.0f - y / height;
	return Vector3(scale * (float)sin(theta), y, scale * (float)cos(theta));
}

// Central difference of +-0.1 radian along the unit circle in XZ.
static Vector3 circle_tangent(float theta)
{
	// The wide step costs no accuracy: the chord is symmetric about theta, so its normalized
	// direction is (cos theta, 0, -sin theta), which is +X at theta = 0.
	return (cylvec(theta + 0.1, 0) - cylvec(theta - 0.1, 0)).normalized();
}

static float angle_of(float t, double full_turn)
{
	return (float)(t * full_turn);
}

void gen_sphere(Mesh *mesh, float rad, int usub, int vsub, float urange, float vrange)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 4, 2, urange, vrange);
	MeshgenArrays arr = meshgen_alloc(mesh, grid.uverts * grid.vverts, 2 * grid.usub * grid.vsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		Vector3 tang = circle_tangent(theta); // along the equator
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			Vector3 p = sphvec(theta, angle_of(v, MESHGEN_PI));
			// On the unit sphere the point is its own normal, so only the position is scaled by
			// rad. Columns coincide at a pole but keep their own tangent and u.
			arr.put_vertex(p * rad, p, tang, urange * u, vrange * v);
			v += grid.dv;
		}
		u += grid.du;
	}
	// v runs down from the +Y pole, the reverse of the cylinder's upward v, so the sphere needs
	// the opposite triangle pattern to face outward.
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_a);
}

void gen_torus(Mesh *mesh, float mainrad, float ringrad, int usub, int vsub, float urange,
               float vrange)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 4, 2, urange, vrange);
	MeshgenArrays arr = meshgen_alloc(mesh, grid.uverts * grid.vverts, 2 * grid.usub * grid.vsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			float phi = angle_of(v, 2.0 * MESHGEN_PI);
			Vector3 pos = torusvec(theta, phi, mainrad, ringrad);
			// The offset from the tube's centre has length ringrad, so dividing by it gives a unit
			// normal; ringrad must not be zero.
			Vector3 norm = (pos - torusvec(theta, phi, mainrad, 0)) / ringrad;
			Vector3 tang = (torusvec(theta + 0.1, phi, mainrad, ringrad) -
			                torusvec(theta - 0.1, phi, mainrad, ringrad))
			                   .normalized();
			arr.put_vertex(pos, norm, tang, urange * u, vrange * v);
			v += grid.dv;
		}
		u += grid.du;
	}
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_a);
}

void gen_cylinder(Mesh *mesh, float rad, float height, int usub, int vsub, int capsub, float urange,
                  float vrange)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 4, 1, urange, vrange);
	if(capsub < 0) capsub = 0;
	int capvverts = capsub ? capsub + 1 : 0;
	int body_verts = grid.uverts * grid.vverts;

	// Two caps add 2 * uverts * capvverts vertices and two triangles per cap quad. With usub = 4,
	// vsub = 1 and capsub = 1 that is 10 + 20 vertices and 8 + 16 triangles.
	MeshgenArrays arr = meshgen_alloc(mesh, body_verts + 2 * grid.uverts * capvverts,
	                                  2 * grid.usub * grid.vsub + 4 * grid.usub * capsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		float sin_theta = sin(theta);
		float cos_theta = cos(theta);
		Vector3 norm(sin_theta, 0, cos_theta);
		Vector3 tang = circle_tangent(theta);
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			float y = (v - 0.5) * height;
			arr.put_vertex(Vector3(rad * sin_theta, y, rad * cos_theta), norm, tang, urange * u,
			               vrange * v);
			v += grid.dv;
		}
		u += grid.du;
	}
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_b);

	if(!capsub) return;
	float half = height / 2.0f;
	float dcap = 1.0f / capsub;
	u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		float sin_theta = sin(theta);
		float cos_theta = cos(theta);
		Vector3 tang = circle_tangent(theta);
		float v = 0;
		for(int j = 0; j < capvverts; j++) {
			// Caps grow from the centre out to the rim. They have their own rim vertices because
			// their normals point along Y while the body's point sideways.
			float r = v * rad;
			// top and bottom rings are interleaved, top first
			arr.put_vertex(Vector3(r * sin_theta, half, r * cos_theta), Vector3(0, 1, 0), tang,
			               urange * u, v);
			arr.put_vertex(Vector3(r * sin_theta, -half, r * cos_theta), Vector3(0, -1, 0), -tang,
			               urange * u, v);
			v += dcap;
		}
		u += grid.du;
	}
	unsigned int col_stride = 2 * capvverts;
	for(int i = 0; i < grid.usub; i++) {
		for(int j = 0; j < capsub; j++) {
			// Interleaving doubles both strides, and the bottom twin of a top vertex is the next
			// index. In the example of 10 body vertices and capsub = 1, i = 1 and j = 0 give a =
			// 14, row = 16, col = 18, diag = 20.
			MeshgenQuad top = meshgen_quad(body_verts + 2 * (i * capvverts + j), col_stride, 2);
			arr.put_triangle(top.a, top.diag, top.col);
			arr.put_triangle(top.a, top.row, top.diag);
			MeshgenQuad bottom = meshgen_quad(top.a + 1, col_stride, 2);
			// Wound the other way round from the top cap, since this one faces down.
			arr.put_triangle(bottom.a, bottom.col, bottom.diag);
			arr.put_triangle(bottom.a, bottom.diag, bottom.row);
		}
	}
}

void gen_cone(Mesh *mesh, float rad, float height, int usub, int vsub, int capsub, float urange,
              float vrange)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 4, 1, urange, vrange);
	if(capsub < 0) capsub = 0;
	int capvverts = capsub ? capsub + 1 : 0;
	int body_verts = grid.uverts * grid.vverts;

	MeshgenArrays arr = meshgen_alloc(mesh, body_verts + grid.uverts * capvverts,
	                                  2 * grid.usub * grid.vsub + 2 * grid.usub * capsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		Vector3 tang =
		    (conevec(theta + 0.1, 0, height) - conevec(theta - 0.1, 0, height)).normalized();
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			float y = v * height;
			Vector3 p = conevec(theta, y, height);
			// looking up the slope keeps the apex normal defined
			Vector3 bitan = (conevec(theta, y + 0.1f, height) - p).normalized();
			// tang is horizontal and bitan lies in the plane through the axis, so the two unit
			// vectors are perpendicular and their product needs no normalizing.
			arr.put_vertex(Vector3(rad * p.x, p.y, rad * p.z), cross_product(tang, bitan), tang,
			               urange * u, vrange * v);
			v += grid.dv;
		}
		u += grid.du;
	}
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_b);

	if(!capsub) return;
	float dcap = 1.0f / capsub;
	u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float theta = angle_of(u, 2.0 * MESHGEN_PI);
		Vector3 rim = conevec(theta, 0, height);
		Vector3 tang = circle_tangent(theta);
		float v = 0;
		for(int j = 0; j < capvverts; j++) {
			arr.put_vertex(rim * (v * rad), Vector3(0, -1, 0), tang, urange * u, v);
			v += dcap;
		}
		u += grid.du;
	}
	for(int i = 0; i < grid.usub; i++) {
		for(int j = 0; j < capsub; j++) {
			// There is one cap here, so its vertices are not interleaved: rows are 1 apart and
			// columns capvverts apart.
			MeshgenQuad q = meshgen_quad(body_verts + i * capvverts + j, capvverts, 1);
			arr.put_triangle(q.a, q.col, q.diag);
			arr.put_triangle(q.a, q.diag, q.row);
		}
	}
}

void gen_plane(Mesh *mesh, float width, float height, int usub, int vsub)
{
	gen_heightmap(mesh, width, height, usub, vsub, nullptr, nullptr);
}

void gen_heightmap(Mesh *mesh, float width, float height, int usub, int vsub,
                   float (*hf)(float, float, void *), void *hfdata)
{
	MeshgenGrid grid = meshgen_grid(usub, vsub, 1, 1, 1.0f, 1.0f);
	MeshgenArrays arr = meshgen_alloc(mesh, grid.uverts * grid.vverts, 2 * grid.usub * grid.vsub);
	float u = 0;
	for(int i = 0; i < grid.uverts; i++) {
		float x = (u - 0.5) * width;
		// Kept in a variable so that the neighbour sampled for the slope has exactly the u of the
		// next column.
		float next_u = u + grid.du;
		float v = 0;
		for(int j = 0; j < grid.vverts; j++) {
			float y = (v - 0.5) * height;
			float next_v = v + grid.dv;
			float z = 0;
			Vector3 norm(0, 0, 1);
			if(hf) {
				// forward differences against the neighbouring grid samples
				z = hf(u, v, hfdata);
				// On the last column and row these samples lie one step past the grid, so hf must
				// accept them: with usub = 4 it is called with u = 1.25.
				float u1z = hf(next_u, v, hfdata);
				float v1z = hf(u, next_v, hfdata);
				Vector3 tang(grid.du * width, 0, u1z - z);
				Vector3 bitan(0, grid.dv * height, v1z - z);
				norm = cross_product(tang, bitan).normalized();
			}
			arr.put_vertex(Vector3(x, y, z), norm, Vector3(1, 0, 0), u, v);
			v = next_v;
		}
		u = next_u;
	}
	meshgen_grid_indices(arr, grid.usub, grid.vsub, meshgen_quad_b);
}

// (angle about Y, angle about X) turning the +Z face into each of the six
static const float face_angles[6][2] = {{0, 0},         {1.5707964f, 0}, {3.1415927f, 0},
                                        {4.712389f, 0}, {0, 1.5707964f}, {0, -1.5707964f}};

void gen_box(Mesh *mesh, float xsz, float ysz, float zsz, int usub, int vsub)
{
	if(usub < 1) usub = 1;
	if(vsub < 1) vsub = 1;

	mesh->clear();
	Mesh face; // regenerated by gen_plane for every side
	for(const float *angles : face_angles) {
		gen_plane(&face, 1, 1, usub, vsub);
		Matrix4x4 xform;
		xform.rotate(Vector3(angles[1], angles[0], 0));
		// Copied before the translation is added, so normals and tangents are only rotated.
		Matrix4x4 dir_xform = xform;
		xform.translate(Vector3(0, 0, 0.5));
		face.apply_xform(xform, dir_xform);
		mesh->append(face);
	}
	Matrix4x4 scale;
	scale.set_scaling(Vector4(xsz, ysz, zsz, 1));
	// Sides form a unit cube until here. The identity keeps normals and tangents at unit length
	// while positions are stretched to the requested size.
	mesh->apply_xform(scale, Matrix4x4::identity);
}
