// A drawable object: one mesh under a model transform, with an optional
// texture and shader program, a fixed-function material and render switches.
#ifndef OBJECT_H_
#define OBJECT_H_

#include "vector.h"
#include "matrix.h"
#include "ray.h"
#include "geom.h"
#include "engine_api.h"

ENGINE_API_BEGIN

class Mesh;

// Draw classes, a bit mask for Scene::draw.
enum {
	DRAW_SOLID = 1,
	DRAW_TRANSPARENT = 2,
	DRAW_ALL = 0x7fffffff,
};

struct Material {
	Vector3 diffuse; // also the ambient colour
	Vector3 specular;
	float shininess;
	float alpha;

	Material();
};

struct RenderOps {
	bool zwrite;
	bool cast_shadows; // kept for shadowing renderers; nothing here reads it
	bool transparent;  // alpha blending, and the DRAW_TRANSPARENT class

	RenderOps();
	// Changes depth mask and blending: call inside the caller's attribute push.
	void setup() const;
};

class Object {
  private:
	Mesh *mesh;
	Matrix4x4 matrix; // row-major model transform
	unsigned int tex; // not owned
	Matrix4x4 tex_matrix;
	unsigned int sdr; // not owned

  public:
	Material mtl;
	RenderOps rop;

	Object();
	~Object();
	// an object holds a share of its mesh; copies would need their own
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

	Matrix4x4 &xform();
	const Matrix4x4 &xform() const;
	Matrix4x4 &tex_xform();
	const Matrix4x4 &tex_xform() const;

	// The object owns its mesh. Several objects may be given the same mesh:
	// it is destroyed once, when the last of them lets go of it.
	void set_mesh(Mesh *m);
	Mesh *get_mesh() const;

	void set_texture(unsigned int tex);
	unsigned int get_texture() const;

	// Ignored without shader support: the object stays on fixed function.
	void set_shader(unsigned int sdr);
	unsigned int get_shader() const;

	void draw() const;

	// Debug views in a flat colour, without lighting, texture or program.
	void draw_wire(const Vector4 &col) const;
	void draw_vertices(const Vector4 &col) const;
	void draw_normals(float len, const Vector4 &col) const;
	void draw_tangents(float len, const Vector4 &col) const;

	// The ray in world coordinates, tested against the mesh in object space;
	// the hit's position and normal come back in world coordinates, its
	// distance in units of the ray's direction.
	bool intersect(const Ray &ray, HitPoint *hit) const;
};

ENGINE_API_END

#endif
