// Object drawing through the fixed-function stacks, with the model transform
// also given to the object's program as "world_matrix"; shared mesh ownership.
#include "object.h"

#include <GL/glew.h>
#include <unordered_map>
#include "mesh.h"
#include "sdr.h"

Material::Material() : diffuse(1, 1, 1), specular(0, 0, 0)
{
	shininess = 60.0f;
	alpha = 1.0f;
}

RenderOps::RenderOps()
{
	zwrite = true;
	cast_shadows = true;
	transparent = false;
}

void RenderOps::setup() const
{
	if(!zwrite) {
		glDepthMask(GL_FALSE);
	}
	if(transparent) {
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		glDisable(GL_BLEND);
	}
}

namespace {
// the map's own hash, so that its code stays inside the library like the map
struct MeshHash {
	size_t operator()(const Mesh *m) const { return std::hash<const Mesh *>()(m); }
};
} // namespace

// How many objects hold each mesh: one mesh may serve many objects (the
// demo's pumpkins), and only the last of them may delete it.
static std::unordered_map<const Mesh *, int, MeshHash> &mesh_users()
{
	static std::unordered_map<const Mesh *, int, MeshHash> users;
	return users;
}

static void acquire_mesh(Mesh *m)
{
	if(m) mesh_users()[m]++;
}

static void release_mesh(Mesh *m)
{
	if(!m) return;
	auto it = mesh_users().find(m);
	if(--it->second == 0) {
		mesh_users().erase(it);
		delete m;
	}
}

// Selecting a program needs the GL 2.0 entry point; without it there are no programs.
static void use_program(unsigned int prog)
{
	if(glUseProgram) glUseProgram(prog);
}

Object::Object()
{
	mesh = nullptr;
	tex = 0;
	sdr = 0;
}

Object::~Object()
{
	release_mesh(mesh);
}

Matrix4x4 &Object::xform()
{
	return matrix;
}

const Matrix4x4 &Object::xform() const
{
	return matrix;
}

Matrix4x4 &Object::tex_xform()
{
	return tex_matrix;
}

const Matrix4x4 &Object::tex_xform() const
{
	return tex_matrix;
}

void Object::set_mesh(Mesh *m)
{
	acquire_mesh(m); // first, so that giving an object its own mesh again keeps it
	release_mesh(mesh);
	mesh = m;
}

Mesh *Object::get_mesh() const
{
	return mesh;
}

void Object::set_texture(unsigned int tex)
{
	this->tex = tex;
}

unsigned int Object::get_texture() const
{
	return tex;
}

void Object::set_shader(unsigned int sdr)
{
	if(GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader) {
		this->sdr = sdr;
	}
}

unsigned int Object::get_shader() const
{
	return sdr;
}

void Object::draw() const
{
	if(!mesh) return;

	glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
	rop.setup();
	use_program(sdr);

	if(tex) {
		glBindTexture(GL_TEXTURE_2D, tex);
		glEnable(GL_TEXTURE_2D);
		glMatrixMode(GL_TEXTURE);
		glPushMatrix();
		glLoadTransposeMatrixf(tex_matrix[0]);
	} else {
		glDisable(GL_TEXTURE_2D);
	}

	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glMultTransposeMatrixf(matrix[0]);

	if(sdr) {
		// the program is current already, so the setter switches nothing
		set_uniform_matrix4_transposed(sdr, "world_matrix", const_cast<float *>(matrix[0]));
	}

	float diffuse[] = {mtl.diffuse.x, mtl.diffuse.y, mtl.diffuse.z, mtl.alpha};
	float specular[] = {mtl.specular.x, mtl.specular.y, mtl.specular.z, 1.0f};
	glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, diffuse);
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, mtl.shininess);

	mesh->draw();

	if(tex) {
		glDisable(GL_TEXTURE_2D);
		glMatrixMode(GL_TEXTURE);
		glPopMatrix();
	}
	if(sdr) {
		use_program(0);
	}

	glMatrixMode(GL_MODELVIEW);
	glPopMatrix();
	glPopAttrib();
}

// The debug views: the mesh under the model transform in a flat, unlit colour.
// Wires and points also leave the program for fixed function.
static void draw_flat(const Mesh *mesh, const Matrix4x4 &matrix, const Vector4 &col,
                      void (Mesh::*draw_op)() const, bool fixed_function)
{
	if(!mesh) return;

	glPushAttrib(GL_ENABLE_BIT);
	glDisable(GL_LIGHTING);
	if(fixed_function) {
		use_program(0);
	}

	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glMultTransposeMatrixf(matrix[0]);

	glColor4f(col.x, col.y, col.z, col.w);
	(mesh->*draw_op)();

	glPopMatrix();
	glPopAttrib();
}

void Object::draw_wire(const Vector4 &col) const
{
	draw_flat(mesh, matrix, col, &Mesh::draw_wire, true);
}

void Object::draw_vertices(const Vector4 &col) const
{
	draw_flat(mesh, matrix, col, &Mesh::draw_vertices, true);
}

void Object::draw_normals(float len, const Vector4 &col) const
{
	if(!mesh) return;
	Mesh::set_vis_vecsize(len);
	draw_flat(mesh, matrix, col, &Mesh::draw_normals, false);
}

void Object::draw_tangents(float len, const Vector4 &col) const
{
	if(!mesh) return;
	Mesh::set_vis_vecsize(len);
	draw_flat(mesh, matrix, col, &Mesh::draw_tangents, false);
}

bool Object::intersect(const Ray &ray, HitPoint *hit) const
{
	if(!mesh) return false;

	Matrix4x4 inv = matrix.inverse();
	// the ray parameter is the same in both spaces: the direction is carried along
	Ray local_ray = ray.transformed(inv);
	if(!hit) {
		return mesh->intersect(local_ray, nullptr);
	}

	HitPoint local_hit;
	if(!mesh->intersect(local_ray, &local_hit)) {
		return false;
	}
	*hit = local_hit;
	// a picked vertex carries no position or normal
	if(!(Mesh::get_intersect_mode() & ISECT_VERTICES)) {
		hit->pos = local_hit.pos.transformed(matrix);
		hit->normal = local_hit.normal.transformed(Matrix3x3(inv.transposed())).normalized();
	}
	return true;
}
