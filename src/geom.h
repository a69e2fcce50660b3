// Bounding volumes (sphere, axis-aligned box, plane) with unions, intersections
// and ray tests, and the hit record every ray test of the engine fills.
#ifndef GEOM_H_
#define GEOM_H_

#include "vector.h"
#include "ray.h"
#include "geom_api.h"

GEOM_API_BEGIN

class SceneNode;

struct HitPoint {
	float dist; // ray parameter of the hit, in units of the direction's length
	Vector3 pos;
	Vector3 normal;
	const void *obj;       // what was hit
	const SceneNode *node; // left for scene graphs; never set here
	Ray ray;

	HitPoint();
};

class GeomObject {
  public:
	virtual ~GeomObject();

	// Arguments must be of the receiver's own class; anything else is reported
	// and leaves the receiver unchanged.
	virtual void set_union(const GeomObject *obj1, const GeomObject *obj2) = 0;
	virtual void set_intersection(const GeomObject *obj1, const GeomObject *obj2) = 0;

	virtual bool intersect(const Ray &ray, HitPoint *hit) const = 0;
};

class Sphere : public GeomObject {
  public:
	Vector3 center;
	float radius;

	Sphere();
	Sphere(const Vector3 &center, float radius);
	~Sphere() override;

	void set_union(const GeomObject *obj1, const GeomObject *obj2) override;
	void set_intersection(const GeomObject *obj1, const GeomObject *obj2) override;

	bool intersect(const Ray &ray, HitPoint *hit) const override;
};

class AABox : public GeomObject {
  public:
	Vector3 min, max;

	AABox();
	AABox(const Vector3 &vmin, const Vector3 &vmax);
	~AABox() override;

	void set_union(const GeomObject *obj1, const GeomObject *obj2) override;
	void set_intersection(const GeomObject *obj1, const GeomObject *obj2) override;

	// the hit normal points from the face hit towards the inside of the box
	bool intersect(const Ray &ray, HitPoint *hit) const override;
};

class Plane : public GeomObject {
  public:
	Vector3 pt;     // any point of the plane
	Vector3 normal; // unit length

	Plane();
	Plane(const Vector3 &pt, const Vector3 &normal);
	Plane(const Vector3 &p1, const Vector3 &p2, const Vector3 &p3);
	Plane(const Vector3 &normal, float dist);
	~Plane() override;

	void set_union(const GeomObject *obj1, const GeomObject *obj2) override;
	void set_intersection(const GeomObject *obj1, const GeomObject *obj2) override;

	// hits from either side; the distance may be negative
	bool intersect(const Ray &ray, HitPoint *hit) const override;
};

GEOM_API_END

#endif
