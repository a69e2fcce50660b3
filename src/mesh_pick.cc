// Mesh bounds (box and sphere, cached) and ray picking of faces or vertices,
// with the Triangle that picking works on.
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>
#include "mesh.h"

Triangle::Triangle() : normal_valid(false), id(-1) {}

Triangle::Triangle(const Vector3 &v0, const Vector3 &v1, const Vector3 &v2)
    : v{v0, v1, v2}, normal_valid(false), id(-1)
{
}

Triangle::Triangle(int n, const Vector3 *varr, const unsigned int *idxarr)
    : normal_valid(false), id(n)
{
	for(int i = 0; i < 3; i++) {
		v[i] = idxarr ? varr[idxarr[n * 3 + i]] : varr[n * 3 + i];
	}
}

void Triangle::calc_normal() const
{
	normal = cross_product(v[1] - v[0], v[2] - v[0]).normalized();
	normal_valid = true;
}

const Vector3 &Triangle::get_normal() const
{
	if(!normal_valid) calc_normal();
	return normal;
}

void Triangle::transform(const Matrix4x4 &xform)
{
	for(int i = 0; i < 3; i++) {
		v[i].transform(xform);
	}
	normal_valid = false;
}

Vector3 Triangle::calc_barycentric(const Vector3 &pos) const
{
	const Vector3 &n = get_normal();
	float area = std::fabs(dot_product(cross_product(v[1] - v[0], v[2] - v[0]), n));
	// a degenerate triangle has a NaN normal, so the test is written to catch that too
	if(!(area >= 1e-5f)) return Vector3(0, 0, 0);

	float a = std::fabs(dot_product(cross_product(v[1] - pos, v[2] - pos), n)) / area;
	float b = std::fabs(dot_product(cross_product(v[2] - pos, v[0] - pos), n)) / area;
	float c = std::fabs(dot_product(cross_product(v[0] - pos, v[1] - pos), n)) / area;
	return Vector3(a, b, c);
}

bool Triangle::intersect(const Ray &ray, HitPoint *hit) const
{
	const Vector3 &n = get_normal();
	float ndotdir = dot_product(n, ray.dir);
	// parallel rays miss, and so does every ray on a degenerate (NaN normal) triangle
	if(!(std::fabs(ndotdir) >= 1e-4f)) return false;

	float t = dot_product(n, v[0] - ray.origin) / ndotdir;
	Vector3 pos = ray.origin + ray.dir * t;

	Vector3 bc = calc_barycentric(pos);
	if(bc.x + bc.y + bc.z > 1.00001f) return false;

	if(hit) {
		hit->dist = t;
		hit->pos = pos;
		hit->normal = n;
		hit->obj = this;
	}
	return true;
}

void Mesh::calc_aabb() const
{
	if(!get_attrib_data(MESH_ATTR_VERTEX)) return;

	aabb.min = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
	aabb.max = -aabb.min;
	for(unsigned int i = 0; i < nverts; i++) {
		Vector3 pos = get_attrib(MESH_ATTR_VERTEX, i);
		for(int j = 0; j < 3; j++) {
			if(pos[j] < aabb.min[j]) aabb.min[j] = pos[j];
			if(pos[j] > aabb.max[j]) aabb.max[j] = pos[j];
		}
	}
	aabb_valid = true;
}

void Mesh::get_aabbox(Vector3 *vmin, Vector3 *vmax) const
{
	const AABox &box = get_aabbox();
	if(vmin) *vmin = box.min;
	if(vmax) *vmax = box.max;
}

const AABox &Mesh::get_aabbox() const
{
	if(!aabb_valid) calc_aabb();
	return aabb;
}

void Mesh::calc_bsph() const
{
	if(!get_attrib_data(MESH_ATTR_VERTEX)) return;

	Vector3 center;
	for(unsigned int i = 0; i < nverts; i++) {
		center += Vector3(get_attrib(MESH_ATTR_VERTEX, i));
	}
	center /= (float)nverts;

	float max_dist_sq = 0.0f;
	for(unsigned int i = 0; i < nverts; i++) {
		float dist_sq = (Vector3(get_attrib(MESH_ATTR_VERTEX, i)) - center).length_sq();
		if(dist_sq > max_dist_sq) max_dist_sq = dist_sq;
	}

	bsph.center = center;
	bsph.radius = std::sqrt(max_dist_sq);
	bsph_valid = true;
}

float Mesh::get_bsphere(Vector3 *center, float *rad) const
{
	const Sphere &sph = get_bsphere();
	if(center) *center = sph.center;
	if(rad) *rad = sph.radius;
	return sph.radius;
}

const Sphere &Mesh::get_bsphere() const
{
	if(!bsph_valid) calc_bsph();
	return bsph;
}

void Mesh::set_intersect_mode(unsigned int mode)
{
	intersect_mode = mode;
}

unsigned int Mesh::get_intersect_mode()
{
	return intersect_mode;
}

void Mesh::set_vertex_select_distance(float dist)
{
	vertex_sel_dist = dist;
}

float Mesh::get_vertex_select_distance()
{
	return vertex_sel_dist;
}

static AABox grown(const AABox &box, float margin)
{
	float d = std::fabs(margin);
	return AABox(box.min - Vector3(d, d, d), box.max + Vector3(d, d, d));
}

bool Mesh::intersect(const Ray &ray, HitPoint *hit) const
{
	assert(!((intersect_mode & ISECT_VERTICES) && (intersect_mode & ISECT_FACE)));

	const float *varr = get_attrib_data(MESH_ATTR_VERTEX);
	const float *narr = get_attrib_data(MESH_ATTR_NORMAL);
	if(!varr) return false;
	const unsigned int *idxarr = get_index_data();

	// A vertex on the box is selected by rays passing within the selection distance of it,
	// outside the box too. The box itself is asked first: a ray lying in one of its face
	// planes keeps the answer it gets there.
	const AABox &box = get_aabbox();
	if(!box.intersect(ray, nullptr) && !((intersect_mode & ISECT_VERTICES) &&
	                                     grown(box, vertex_sel_dist).intersect(ray, nullptr))) {
		return false;
	}

	// positions as packed Vector3s, converted only when they are not three floats each
	std::vector<Vector3> converted;
	const Vector3 *pos = reinterpret_cast<const Vector3 *>(varr);
	if(vattr[MESH_ATTR_VERTEX].nelem != 3) {
		converted.resize(nverts);
		for(unsigned int i = 0; i < nverts; i++) {
			converted[i] = get_attrib(MESH_ATTR_VERTEX, i);
		}
		pos = converted.data();
	}

	HitPoint nearest;
	nearest.dist = FLT_MAX;
	nearest.obj = nullptr;
	bool found = false;

	if(intersect_mode & ISECT_VERTICES) {
		float thres = vertex_sel_dist * vertex_sel_dist;
		float dir_len_sq = dot_product(ray.dir, ray.dir);
		int sel = -1;

		for(unsigned int i = 0; i < nverts; i++) {
			if((intersect_mode & ISECT_FRONT) && narr) {
				Vector3 n = get_attrib(MESH_ATTR_NORMAL, i);
				if(dot_product(n, ray.dir) > 0.0f) continue;
			}
			// projection onto the ray, in units of the direction's length
			float t = dot_product(pos[i] - ray.origin, ray.dir) / dir_len_sq;
			Vector3 proj = ray.origin + ray.dir * t;
			// written so that a NaN distance (zero direction) never qualifies
			if(!((pos[i] - proj).length_sq() < thres)) continue;

			if(!hit) return true;
			if(t < nearest.dist) {
				nearest.dist = t;
				sel = i;
			}
		}
		if(sel < 0) return false;
		hitvert = pos[sel];
		found = true;
	} else {
		unsigned int nfaces_total = idxarr ? nfaces : nverts / 3;
		for(unsigned int i = 0; i < nfaces_total; i++) {
			if(idxarr) {
				const unsigned int *tri = idxarr + i * 3;
				if(tri[0] >= nverts || tri[1] >= nverts || tri[2] >= nverts) continue;
			}
			Triangle face(i, pos, idxarr);
			if((intersect_mode & ISECT_FRONT) && dot_product(face.get_normal(), ray.dir) > 0.0f) {
				continue;
			}

			HitPoint face_hit;
			if(!face.intersect(ray, hit ? &face_hit : nullptr)) continue;
			if(!hit) return true;

			if(face_hit.dist < nearest.dist) {
				nearest = face_hit;
				hitface = face;
				found = true;
			}
		}
	}

	if(!found) return false;

	*hit = nearest;
	if(intersect_mode & ISECT_FACE) {
		hit->obj = &hitface;
	} else if(intersect_mode & ISECT_VERTICES) {
		hit->obj = &hitvert;
	} else {
		hit->obj = this;
	}
	return true;
}
