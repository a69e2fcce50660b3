// Bounding volumes: unions, intersections and ray tests.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include "geom.h"

// below this a ray parameter or discriminant counts as zero
static const float EPSILON = 1e-4f;

HitPoint::HitPoint() : dist(0.0f), obj(nullptr), node(nullptr) {}

GeomObject::~GeomObject() {}

Sphere::Sphere() : radius(1.0f) {}

Sphere::Sphere(const Vector3 &center, float radius) : center(center), radius(radius) {}

Sphere::~Sphere() {}

// Encloses both spheres. The results are worked out before center and radius are written, so the
// receiver may also be an argument.
void Sphere::set_union(const GeomObject *obj1, const GeomObject *obj2)
{
	const Sphere *sph1 = dynamic_cast<const Sphere *>(obj1);
	const Sphere *sph2 = dynamic_cast<const Sphere *>(obj2);
	if(!sph1 || !sph2) {
		fprintf(stderr, "Sphere::set_union: arguments must be spheres");
		return;
	}

	float dist = (sph1->center - sph2->center).length();
	// Half the gap between the surfaces, negative when they overlap; d1 and d2 then add up to
	// dist. Radii 1 and 3 at distance 10 give surf_dist = 3, d1 = 4, d2 = 6 and t = 0.4, and r1
	// and r2 both come to 7.
	float surf_dist = (dist - (sph1->radius + sph2->radius)) * 0.5f;
	float d1 = sph1->radius + surf_dist;
	float d2 = surf_dist + sph2->radius;

	// concentric spheres: the weight would be 0/0, and the larger one encloses both
	float t = dist > 0.0f ? d1 / (d1 + d2) : 1.0f;
	// With one sphere inside the other, t leaves 0..1 and the clamp settles on the larger one.
	// Radii 5 and 1 at distance 2 give t = 1.5, cut to 1, so r1 = 5 beats r2 = 3.
	if(t < 0.0f) t = 0.0f;
	if(t > 1.0f) t = 1.0f;

	Vector3 c = sph1->center * t + sph2->center * (1.0f - t);
	float r1 = (1.0f - t) * dist + sph1->radius;
	float r2 = t * dist + sph2->radius;
	center = c;
	radius = r1 > r2 ? r1 : r2;
}

// Two spheres do not in general overlap in a sphere, so this only reports and leaves the receiver
// as it was.
void Sphere::set_intersection(const GeomObject *, const GeomObject *)
{
	fprintf(stderr, "Sphere::intersection undefined\n");
}

bool Sphere::intersect(const Ray &ray, HitPoint *hit) const
{
	const Vector3 &o = ray.origin;
	const Vector3 &d = ray.dir;

	// Coefficients of the quadratic in t for o + d * t lying on the surface. With the centre 5
	// ahead along a unit d and radius 1 they are 1, -10 and 24, and the roots are 4 and 6.
	float qa = dot_product(d, d);
	float qb = 2.0f * dot_product(d, o - center);
	float qc = dot_product(o, o) + dot_product(center, center) - 2.0f * dot_product(o, center) -
	           radius * radius;

	float discr = qb * qb - 4.0f * qa * qc;
	if(discr < EPSILON) return false; // grazing rays miss

	float sqrt_discr = std::sqrt(discr);
	float t0 = (-qb + sqrt_discr) / (2.0f * qa);
	float t1 = (-qb - sqrt_discr) / (2.0f * qa);
	// qa is positive, so t1 is the nearer root; t0 serves when the ray starts inside the sphere.
	float t = t1 >= EPSILON ? t1 : t0;
	if(t < EPSILON) return false;
	if(!hit) return true;

	hit->dist = t;
	hit->pos = o + d * t;
	hit->normal = (hit->pos - center) / radius;
	hit->obj = this;
	return true;
}

AABox::AABox() {}

AABox::AABox(const Vector3 &vmin, const Vector3 &vmax) : min(vmin), max(vmax) {}

AABox::~AABox() {}

void AABox::set_union(const GeomObject *obj1, const GeomObject *obj2)
{
	const AABox *box1 = dynamic_cast<const AABox *>(obj1);
	const AABox *box2 = dynamic_cast<const AABox *>(obj2);
	if(!box1 || !box2) {
		fprintf(stderr, "AABox::set_union: arguments must be AABoxes too\n");
		return;
	}

	Vector3 lo, hi;
	for(int i = 0; i < 3; i++) {
		lo[i] = std::fmin(box1->min[i], box2->min[i]);
		hi[i] = std::fmax(box1->max[i], box2->max[i]);
	}
	min = lo;
	max = hi;
}

void AABox::set_intersection(const GeomObject *obj1, const GeomObject *obj2)
{
	const AABox *box1 = dynamic_cast<const AABox *>(obj1);
	const AABox *box2 = dynamic_cast<const AABox *>(obj2);
	if(!box1 || !box2) {
		fprintf(stderr, "AABox::set_intersection: arguments must be AABoxes too\n");
		return;
	}

	// disjoint boxes collapse to a flat box, never an inverted one
	Vector3 lo, hi;
	for(int i = 0; i < 3; i++) {
		lo[i] = std::fmax(box1->min[i], box2->min[i]);
		// Spans 0..1 and 3..4 give lo = 3 and a smaller maximum of 1, which the outer fmax lifts
		// to 3.
		hi[i] = std::fmax(lo[i], std::fmin(box1->max[i], box2->max[i]));
	}
	min = lo;
	max = hi;
}

// Slab test (Williams et al.): a zero direction component gives an infinite
// reciprocal, which the comparisons below handle as a ray parallel to that slab.
bool AABox::intersect(const Ray &ray, HitPoint *hit) const
{
	static const Vector3 axes[] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};

	const Vector3 &o = ray.origin;
	Vector3 inv(1.0f / ray.dir.x, 1.0f / ray.dir.y, 1.0f / ray.dir.z);
	// A negative direction meets the max plane first, so sign picks the near bound and 1 - sign
	// the far one. For a slab of -1..1, origin 3 and direction -1, entry is at 2 and exit at 4.
	int sign[3] = {inv.x < 0.0f, inv.y < 0.0f, inv.z < 0.0f};
	const Vector3 *bounds[2] = {&min, &max};

	float tmin = (bounds[sign[0]]->x - o.x) * inv.x;
	float tmax = (bounds[1 - sign[0]]->x - o.x) * inv.x;
	float tymin = (bounds[sign[1]]->y - o.y) * inv.y;
	float tymax = (bounds[1 - sign[1]]->y - o.y) * inv.y;

	// The ray is in the box only while it is in all slabs at once, so intervals that do not
	// overlap mean a miss.
	if(tmin > tymax || tymin > tmax) return false;
	if(tymin > tmin) tmin = tymin;
	if(tymax < tmax) tmax = tymax;

	float tzmin = (bounds[sign[2]]->z - o.z) * inv.z;
	float tzmax = (bounds[1 - sign[2]]->z - o.z) * inv.z;

	if(tmin > tzmax || tzmin > tmax) return false;
	if(tzmin > tmin) tmin = tzmin;
	if(tzmax < tmax) tmax = tzmax;

	float t = tmin;
	if(t < EPSILON) t = tmax; // origin inside the box
	if(t < EPSILON) return false;
	if(!hit) return true;

	hit->obj = this;
	hit->dist = t;
	hit->pos = o + ray.dir * t;

	// the face hit is the one whose slab the hit position lies closest to
	Vector3 center = min + (max - min) * 0.5f;
	Vector3 local = hit->pos - center;
	float min_err = FLT_MAX;
	for(int i = 0; i < 3; i++) {
		// Zero on the face itself, growing with distance from it. The comparison is strict, so an
		// exact tie at an edge goes to the earlier axis.
		float err = std::fabs((max[i] - center[i]) - std::fabs(local[i]));
		if(err < min_err) {
			min_err = err;
			hit->normal = axes[i] * (local[i] < 0.0f ? 1.0f : -1.0f);
		}
	}
	return true;
}

Plane::Plane() : normal(0, 1, 0) {}

Plane::Plane(const Vector3 &pt, const Vector3 &normal) : pt(pt), normal(normal.normalized()) {}

// The order of the points sets the side the normal faces: swapping p2 and p3 flips it. Collinear
// points give a zero cross product and so no direction.
Plane::Plane(const Vector3 &p1, const Vector3 &p2, const Vector3 &p3)
    : pt(p1), normal(cross_product(p2 - p1, p3 - p1).normalized())
{
}

// Here normal is the parameter, which hides the member; pt is initialised first, when the member
// has no value yet. dist is measured from the origin along the normalised direction.
Plane::Plane(const Vector3 &normal, float dist)
    : pt(normal.normalized() * dist), normal(normal.normalized())
{
}

Plane::~Plane() {}

void Plane::set_union(const GeomObject *, const GeomObject *)
{
	fprintf(stderr, "Plane::set_union undefined\n");
}

void Plane::set_intersection(const GeomObject *, const GeomObject *)
{
	fprintf(stderr, "Plane::set_intersection undefined\n");
}

bool Plane::intersect(const Ray &ray, HitPoint *hit) const
{
	float ndotdir = dot_product(normal, ray.dir);
	if(std::fabs(ndotdir) < EPSILON) return false; // parallel
	if(!hit) return true;

	// For the plane y = 0, an origin at y = 5 and a direction of (0, -2, 0), this is -5 / -2 =
	// 2.5.
	float t = dot_product(normal, pt - ray.origin) / ndotdir;
	hit->dist = t;
	hit->pos = ray.origin + ray.dir * t;
	hit->normal = normal;
	hit->obj = this;
	return true;
}
