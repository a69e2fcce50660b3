// Triangle mesh: seven per-vertex attribute slots and an optional index list,
// kept in memory and mirrored lazily into OpenGL buffer objects.
// A GL context must be current whenever a Mesh is constructed, copied, drawn or destroyed.
#ifndef MESH_H_
#define MESH_H_

#include <string>
#include <vector>
#include "vector.h"
#include "matrix.h"
#include "ray.h"
#include "geom.h"
#include "engine_api.h"

ENGINE_API_BEGIN

// attribute slots; the values are array indices
enum {
	MESH_ATTR_VERTEX,
	MESH_ATTR_NORMAL,
	MESH_ATTR_TANGENT,
	MESH_ATTR_TEXCOORD,
	MESH_ATTR_COLOR,
	MESH_ATTR_BONEWEIGHTS,
	MESH_ATTR_BONEIDX,

	NUM_MESH_ATTR
};

// picking mode bits; ISECT_FACE and ISECT_VERTICES exclude each other
enum {
	ISECT_DEFAULT = 0,  // intersect faces, the hit names the mesh
	ISECT_FRONT = 1,    // ignore faces or vertices facing away from the ray
	ISECT_FACE = 2,     // the hit names the picked face
	ISECT_VERTICES = 4, // select the vertex nearest to the ray
};

class Triangle {
  public:
	Vector3 v[3];
	mutable Vector3 normal; // computed on demand, also by const operations
	mutable bool normal_valid;
	int id; // face number in its mesh, -1 when not taken from one

	Triangle();
	Triangle(const Vector3 &v0, const Vector3 &v1, const Vector3 &v2);
	// face n of a vertex array; idxarr null means consecutive triples
	Triangle(int n, const Vector3 *varr, const unsigned int *idxarr);

	void calc_normal() const;
	const Vector3 &get_normal() const;

	void transform(const Matrix4x4 &xform);

	// for a current program fed through Mesh's attribute locations
	void draw() const;
	void draw_wire() const;

	// sums to 1 inside the triangle, more outside; (0, 0, 0) when degenerate
	Vector3 calc_barycentric(const Vector3 &pos) const;

	// both sides, no lower bound on the distance
	bool intersect(const Ray &ray, HitPoint *hit) const;
};

struct MeshAttrib {
	int nelem;               // components per vertex
	std::vector<float> data; // memory copy, vertex-major
	unsigned int vbo;        // GL array buffer of this slot
	mutable bool vbo_valid;  // the GL buffer holds the current data
	bool data_valid;         // the memory copy holds the current data
};

class Mesh {
  public:
	// feed generic attributes while a program is current; clear it to use the
	// fixed-function client arrays even then
	static bool use_custom_sdr_attr;

	Mesh();
	Mesh(const Mesh &rhs);
	Mesh &operator=(const Mesh &rhs);
	~Mesh();

	// copies the data, never the buffer names
	bool clone(const Mesh &m);

	void set_name(const char *name);
	const char *get_name() const;

	bool has_attrib(int attr) const;
	bool is_indexed() const;

	int get_attrib_count(int attrib) const;
	int get_index_count() const;
	int get_poly_count() const;

	// empties every slot and the index list; the name and buffer names stay
	void clear();

	// Attribute data. The writing accessors mark the GL copy stale.
	float *set_attrib_data(int attrib, int nelem, unsigned int num, const float *data = nullptr);
	float *get_attrib_data(int attrib);
	const float *get_attrib_data(int attrib) const;

	void set_attrib(int attrib, int idx, const Vector4 &v);
	// components the slot lacks read as (0, 0, 0, 1)
	Vector4 get_attrib(int attrib, int idx) const;

	// Index data, three entries per triangle.
	unsigned int *set_index_data(int num, const unsigned int *indices = nullptr);
	unsigned int *get_index_data();
	const unsigned int *get_index_data() const;

	// Adds the vertices and triangles of mesh after this mesh's own. Every slot
	// of either mesh ends with one value per vertex (zeros where a mesh lacked it);
	// a mesh without indices takes part with its consecutive triples.
	void append(const Mesh &mesh);

	// Immediate-style building: the current value of a slot applies to every
	// vertex added after it is set (and to the earlier ones when first set).
	void vertex(float x, float y, float z);
	void normal(float nx, float ny, float nz);
	void tangent(float tx, float ty, float tz);
	void texcoord(float u, float v, float w);
	void boneweights(float w1, float w2, float w3, float w4);
	void boneidx(int idx1, int idx2, int idx3, int idx4);

	// Transforms. Normals and tangents go through dir_xform (by default xform
	// without its translation) and are not renormalised.
	void apply_xform(const Matrix4x4 &xform);
	void apply_xform(const Matrix4x4 &xform, const Matrix4x4 &dir_xform);

	void flip(); // faces and normals
	void flip_faces();
	void flip_normals();

	// Texture coordinates.
	void texcoord_apply_xform(const Matrix4x4 &xform);
	void texcoord_gen_plane(const Vector3 &norm, const Vector3 &tang);
	void texcoord_gen_box(); // cube -1..1 maps to 0..1, axis from the normal

	// Buffers and drawing: uploads are lazy, once per change. Every draw leaves
	// the array and element buffer bindings at 0.
	static void set_attrib_location(int attr, int loc);
	static int get_attrib_location(int attr);
	static void clear_attrib_locations();

	static void set_vis_vecsize(float sz);
	static float get_vis_vecsize();

	void update_buffers() const;
	void update_wire_ibo() const;

	bool pre_draw() const; // false: nothing bound, do not draw
	void post_draw() const;
	// the triangles alone, fed by the arrays pre_draw bound: many draws of one
	// mesh between a pre_draw and a post_draw bind its arrays once
	void draw_triangles() const;

	void draw() const;
	void draw_wire() const;
	void draw_vertices() const;
	void draw_normals() const;
	void draw_tangents() const;

	// Bounds, cached until the positions change.
	void calc_aabb() const;
	void get_aabbox(Vector3 *vmin, Vector3 *vmax) const;
	const AABox &get_aabbox() const;

	void calc_bsph() const;
	float get_bsphere(Vector3 *center, float *rad) const;
	const Sphere &get_bsphere() const;

	// Picking, with the ray in the mesh's own coordinates.
	static void set_intersect_mode(unsigned int mode);
	static unsigned int get_intersect_mode();
	static void set_vertex_select_distance(float dist);
	static float get_vertex_select_distance();

	bool intersect(const Ray &ray, HitPoint *hit) const;

  protected:
	std::string name;
	unsigned int nverts;
	unsigned int nfaces;

	Vector4 cur_val[NUM_MESH_ATTR];

	unsigned int buffer_objects[NUM_MESH_ATTR + 1];
	MeshAttrib vattr[NUM_MESH_ATTR];

	std::vector<unsigned int> idata;
	unsigned int ibo;
	mutable bool ibo_valid;
	bool idata_valid;

	mutable unsigned int wire_ibo;
	mutable bool wire_ibo_valid;

	mutable AABox aabb;
	mutable bool aabb_valid;
	mutable Sphere bsph;
	mutable bool bsph_valid;

	mutable Triangle hitface;
	mutable Vector3 hitvert;

	mutable int cur_sdr; // program current at the last draw preparation

	static int global_sdr_loc[NUM_MESH_ATTR];
	static float vis_vecsize;
	static unsigned int intersect_mode;
	static float vertex_sel_dist;

	// Reshapes a slot to nverts vertices of nelem components: kept vertices keep
	// their leading components, vertices it lacked get fill.
	void conform_attrib(int attrib, int nelem, const Vector4 &fill);
	void set_immediate(int attrib, int nelem, const Vector4 &v);
	void invalidate_positions();
	void invalidate_topology();
	bool shader_path() const;
	bool feeds(int attr) const; // this slot goes to an array in the current path
	unsigned int triangle_count() const;
	void draw_vectors(int attrib) const;
};

ENGINE_API_END

#endif
