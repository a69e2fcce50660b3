// Mesh vertex and index data: storage, accessors, copying, appending and
// immediate-style building. Uploads and drawing live in mesh_draw.cc.
#include <algorithm>
#include <cstdio>
#include <GL/glew.h>
#include "mesh.h"

// Keeps a mesh's vertex slots and index list in memory and tracks which derived copies are out of
// date. The slots share one vertex count, nverts, which the first data sets and clear() resets.
// Writers change the memory copy and drop flags: vbo_valid and ibo_valid for the GL copies,
// wire_ibo_valid for the edge list, aabb_valid and bsph_valid for the bounds. Nothing is uploaded
// here; the draw code tests the flags later. Both vertex() and append() lean on conform_attrib()
// to give a slot one value per existing vertex before more are added.
int Mesh::global_sdr_loc[NUM_MESH_ATTR] = {0, 1, 2, 3, 4, 5, 6};
bool Mesh::use_custom_sdr_attr = true;
float Mesh::vis_vecsize = 1.0f;
unsigned int Mesh::intersect_mode = ISECT_DEFAULT;
float Mesh::vertex_sel_dist = 0.01f;

// Appends count vertices of src_nelem components as vertices of dst_nelem
// components; components the source lacks read as (0, 0, 0, 1).
static void append_converted(std::vector<float> &dst, int dst_nelem, const float *src,
                             int src_nelem, unsigned int count)
{
	// Equal component counts copy as one block. src must not point into dst, because growing dst
	// may move its storage.
	if(dst_nelem == src_nelem) {
		dst.insert(dst.end(), src, src + (size_t)count * src_nelem);
		return;
	}
	for(unsigned int i = 0; i < count; i++) {
		for(int j = 0; j < dst_nelem; j++) {
			// Two components (5, 6) read as four become (5, 6, 0, 1); four read as three lose the
			// last one.
			dst.push_back(j < src_nelem ? src[(size_t)i * src_nelem + j] : (j == 3 ? 1.0f : 0.0f));
		}
	}
}

static void append_value(std::vector<float> &dst, int nelem, const Vector4 &v, unsigned int count)
{
	for(unsigned int i = 0; i < count; i++) {
		for(int j = 0; j < nelem; j++) {
			dst.push_back(v[j]);
		}
	}
}

// Appends the triangles of m, as indices moved by offs: its index list, or its
// consecutive vertex triples when it has none.
static void append_triangles(std::vector<unsigned int> &dst, const Mesh &m, unsigned int offs)
{
	if(m.is_indexed()) {
		const unsigned int *src = m.get_index_data();
		// Runs to the index count, which covers whole triangles, so a leftover entry or two at the
		// end of the list is not copied.
		for(int i = 0; i < m.get_index_count(); i++) {
			dst.push_back(src[i] + offs);
		}
	} else {
		// Rounds down to whole triangles: 7 vertices give indices 0 to 5, and the last vertex
		// stays unreferenced.
		unsigned int count = m.get_attrib_count(MESH_ATTR_VERTEX) / 3 * 3;
		for(unsigned int i = 0; i < count; i++) {
			dst.push_back(i + offs);
		}
	}
}

Mesh::Mesh()
{
	nverts = nfaces = 0;
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		vattr[i].nelem = 0;
		vattr[i].vbo_valid = vattr[i].data_valid = false;
	}
	ibo_valid = idata_valid = false;
	wire_ibo_valid = false;
	aabb_valid = bsph_valid = false;
	cur_sdr = 0;

	// One name per slot plus a last one for the index list. The edge buffer is not among them:
	// update_wire_ibo() makes it on first use, and 0 means there is none yet.
	glGenBuffers(NUM_MESH_ATTR + 1, buffer_objects);
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		vattr[i].vbo = buffer_objects[i];
	}
	ibo = buffer_objects[NUM_MESH_ATTR];
	wire_ibo = 0;
}

// Delegating first gives the copy its own buffer names, so two destructors never delete the same
// buffers.
Mesh::Mesh(const Mesh &rhs) : Mesh()
{
	clone(rhs);
}

Mesh &Mesh::operator=(const Mesh &rhs)
{
	if(&rhs != this) clone(rhs);
	return *this;
}

Mesh::~Mesh()
{
	glDeleteBuffers(NUM_MESH_ATTR + 1, buffer_objects);
	if(wire_ibo) glDeleteBuffers(1, &wire_ibo);
}

bool Mesh::clone(const Mesh &m)
{
	if(&m == this) return true;
	// Drops every valid flag, so the next draw uploads the copied data into this mesh's own
	// buffers, and slots that m lacks end up empty.
	clear();

	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		if(!m.has_attrib(i)) continue;
		// m is const, so this picks the const overload and leaves m's GL copies marked valid.
		const float *src = m.get_attrib_data(i);
		vattr[i].nelem = m.vattr[i].nelem;
		vattr[i].data.assign(src, src + m.vattr[i].data.size());
		vattr[i].data_valid = true;
	}
	if(m.is_indexed()) {
		const unsigned int *src = m.get_index_data();
		idata.assign(src, src + m.idata.size());
		idata_valid = true;
	}

	name = m.name;
	nverts = m.nverts;
	nfaces = m.nfaces;
	std::copy(m.cur_val, m.cur_val + NUM_MESH_ATTR, cur_val);
	aabb = m.aabb;
	aabb_valid = m.aabb_valid;
	bsph = m.bsph;
	bsph_valid = m.bsph_valid;
	hitface = m.hitface;
	hitvert = m.hitvert;
	return true;
}

void Mesh::set_name(const char *name)
{
	this->name = name ? name : "";
}

const char *Mesh::get_name() const
{
	return name.c_str();
}

bool Mesh::has_attrib(int attr) const
{
	if(attr < 0 || attr >= NUM_MESH_ATTR) return false;
	return vattr[attr].vbo_valid || vattr[attr].data_valid;
}

bool Mesh::is_indexed() const
{
	return ibo_valid || idata_valid;
}

int Mesh::get_attrib_count(int attrib) const
{
	return has_attrib(attrib) ? nverts : 0;
}

int Mesh::get_index_count() const
{
	// Counts whole triangles, not stored entries: a list set with 7 indices reports 6.
	return nfaces * 3;
}

int Mesh::get_poly_count() const
{
	return nfaces ? nfaces : nverts / 3;
}

void Mesh::clear()
{
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		vattr[i].nelem = 0;
		vattr[i].data.clear();
		vattr[i].vbo_valid = vattr[i].data_valid = false;
	}
	idata.clear();
	idata_valid = ibo_valid = wire_ibo_valid = false;
	nverts = nfaces = 0;
	aabb_valid = bsph_valid = false;
}

float *Mesh::set_attrib_data(int attrib, int nelem, unsigned int num, const float *data)
{
	if((unsigned int)attrib >= NUM_MESH_ATTR) {
		fprintf(stderr, "%s: invalid attrib: %d\n", "set_attrib_data", attrib);
		return nullptr;
	}
	// Once there are vertices, every slot must keep their number, even when it is the only one
	// filled. To change the count, call clear() first.
	if(nverts && num != nverts) {
		fprintf(stderr, "%s: attribute count missmatch (%d instead of %d)\n", "set_attrib_data",
		        (int)num, (int)nverts);
		return nullptr;
	}
	nverts = num;

	MeshAttrib &slot = vattr[attrib];
	slot.data.clear();
	slot.nelem = nelem;
	slot.data.resize((size_t)num * nelem, 0.0f);
	slot.data.reserve(1); // a slot of no vertices still returns an array, not null
	if(data) std::copy(data, data + slot.data.size(), slot.data.begin());

	slot.data_valid = true;
	slot.vbo_valid = false;
	if(attrib == MESH_ATTR_VERTEX) invalidate_positions();
	return slot.data.data();
}

float *Mesh::get_attrib_data(int attrib)
{
	if((unsigned int)attrib >= NUM_MESH_ATTR) {
		fprintf(stderr, "%s: invalid attrib: %d\n", "get_attrib_data", attrib);
		return nullptr;
	}
	// The flags drop once, at this call. Writes made through the pointer after a later upload go
	// unnoticed, so fetch it again before each round of changes.
	vattr[attrib].vbo_valid = false;
	if(attrib == MESH_ATTR_VERTEX) invalidate_positions();
	return const_cast<float *>(static_cast<const Mesh *>(this)->get_attrib_data(attrib));
}

const float *Mesh::get_attrib_data(int attrib) const
{
	if((unsigned int)attrib >= NUM_MESH_ATTR) {
		fprintf(stderr, "%s: invalid attrib: %d\n", "get_attrib_data", attrib);
		return nullptr;
	}
	if(!vattr[attrib].data_valid) {
		fprintf(stderr, "%s: unavailable attrib: %d\n", "get_attrib_data", attrib);
		return nullptr;
	}
	return vattr[attrib].data.data();
}

void Mesh::set_attrib(int attrib, int idx, const Vector4 &v)
{
	// The non-const accessor also marks the GL copy and, for positions, the bounds as stale. idx
	// is not checked and must be below nverts.
	float *data = get_attrib_data(attrib);
	if(!data) return;

	int nelem = vattr[attrib].nelem;
	data += (size_t)idx * nelem;
	for(int i = 0; i < nelem; i++) {
		data[i] = v[i];
	}
}

Vector4 Mesh::get_attrib(int attrib, int idx) const
{
	Vector4 v(0, 0, 0, 1);
	const float *data = get_attrib_data(attrib);
	if(!data) return v;

	int nelem = std::min(vattr[attrib].nelem, 4);
	// Steps by the slot's real component count, although at most four components are read.
	data += (size_t)idx * vattr[attrib].nelem;
	for(int i = 0; i < nelem; i++) {
		v[i] = data[i];
	}
	return v;
}

unsigned int *Mesh::set_index_data(int num, const unsigned int *indices)
{
	int nidx = nfaces * 3;
	if(nidx && num != nidx) {
		fprintf(stderr, "%s: index count missmatch (%d instead of %d)\n", "set_index_data", num,
		        nidx);
		return nullptr;
	}
	// A negative count gets this far only when there are no faces yet, and then acts as an empty
	// list. A count of 7 stores 7 entries but makes 2 faces, so the next call must pass 6.
	if(num < 0) num = 0;
	nfaces = num / 3;

	idata.clear();
	idata.resize(num, 0);
	// Keeps the returned pointer non-null for an empty list, so that null still means a refused
	// call.
	idata.reserve(1);
	if(indices) std::copy(indices, indices + num, idata.begin());

	idata_valid = true;
	ibo_valid = false;
	invalidate_topology();
	return idata.data();
}

unsigned int *Mesh::get_index_data()
{
	ibo_valid = false;
	invalidate_topology();
	return const_cast<unsigned int *>(static_cast<const Mesh *>(this)->get_index_data());
}

const unsigned int *Mesh::get_index_data() const
{
	if(!idata_valid) {
		fprintf(stderr, "%s: indices unavailable\n", "get_index_data");
		return nullptr;
	}
	return idata.data();
}

void Mesh::append(const Mesh &mesh)
{
	// Appending a mesh to itself would read from vectors while they grow, so it works from a copy.
	if(&mesh == this) {
		Mesh copy(mesh);
		append(copy);
		return;
	}
	if(!nverts) {
		clone(mesh);
		return;
	}

	unsigned int idxoffs = nverts;

	if(is_indexed() || mesh.is_indexed()) {
		// a side without indices joins with its consecutive triples, so that
		// neither side's triangles are lost
		std::vector<unsigned int> indices;
		// Must run before nverts grows, or this mesh's own triples would take in the new vertices.
		// With 6 unindexed vertices here and 4 in mesh indexed 0 1 2 2 3 0, the result is 0 to 5,
		// then 6 7 8 8 9 6: four faces.
		append_triangles(indices, *this, 0);
		append_triangles(indices, mesh, idxoffs);
		idata.swap(indices);
		idata_valid = true;
		ibo_valid = false;
		nfaces = idata.size() / 3;
	} else {
		nfaces += mesh.nfaces;
	}

	// a slot that only one of the two has is filled with zeros for the other's
	// vertices, and components convert to this mesh's count per vertex
	static const Vector4 zero(0, 0, 0, 0);
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		bool mine = has_attrib(i);
		bool theirs = mesh.has_attrib(i);
		if(!mine && !theirs) continue;

		MeshAttrib &slot = vattr[i];
		// Relies on nverts still being the old count: it adds zeros for this mesh's own vertices
		// only, and the other mesh's values follow.
		if(!mine) conform_attrib(i, mesh.vattr[i].nelem, zero);
		if(theirs) {
			append_converted(slot.data, slot.nelem, mesh.get_attrib_data(i), mesh.vattr[i].nelem,
			                 mesh.nverts);
		} else {
			append_value(slot.data, slot.nelem, zero, mesh.nverts);
		}
		slot.data_valid = true;
		slot.vbo_valid = false;
	}
	nverts += mesh.nverts;

	invalidate_topology();
	invalidate_positions();
}

void Mesh::conform_attrib(int attrib, int nelem, const Vector4 &fill)
{
	MeshAttrib &slot = vattr[attrib];
	unsigned int have = 0;
	// The nelem test also keeps an empty slot from dividing by zero.
	if(slot.data_valid && slot.nelem > 0) {
		have = std::min<size_t>(slot.data.size() / slot.nelem, nverts);
	}
	// A slot already in shape is left alone, so its GL copy stays valid.
	if(slot.data_valid && slot.nelem == nelem && have == nverts &&
	   slot.data.size() == (size_t)nverts * nelem) {
		return;
	}

	std::vector<float> data;
	// The extra float keeps the data pointer non-null when there are no vertices.
	data.reserve((size_t)nverts * nelem + 1);
	append_converted(data, nelem, slot.data.data(), slot.nelem, have);
	append_value(data, nelem, fill, nverts - have);

	slot.data.swap(data);
	slot.nelem = nelem;
	slot.data_valid = true;
	slot.vbo_valid = false;
	if(attrib == MESH_ATTR_VERTEX) invalidate_positions();
}

void Mesh::set_immediate(int attrib, int nelem, const Vector4 &v)
{
	// After three vertices, a first normal (0, 0, 1) finds no stored normals, so all three get it.
	// A second normal (0, 1, 0) finds the slot in shape and changes only cur_val, which later
	// vertices take.
	cur_val[attrib] = v;
	conform_attrib(attrib, nelem, v);
}

void Mesh::vertex(float x, float y, float z)
{
	// Conforms the position slot to the vertices that exist so far; the loop below then adds the
	// new one to every filled slot, this one included.
	set_immediate(MESH_ATTR_VERTEX, 3, Vector4(x, y, z, 1));

	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		// Slots filled through set_attrib_data() grow too, and take cur_val rather than their last
		// stored value.
		if(vattr[i].data_valid) append_value(vattr[i].data, vattr[i].nelem, cur_val[i], 1);
		vattr[i].vbo_valid = false;
	}
	nverts++;

	if(idata_valid) {
		// the vertices no longer form the triangles of the old list
		idata.clear();
		nfaces = 0;
	}
	idata_valid = ibo_valid = false;
	invalidate_topology();
	invalidate_positions();
}

void Mesh::normal(float nx, float ny, float nz)
{
	set_immediate(MESH_ATTR_NORMAL, 3, Vector4(nx, ny, nz, 1));
}

void Mesh::tangent(float tx, float ty, float tz)
{
	set_immediate(MESH_ATTR_TANGENT, 3, Vector4(tx, ty, tz, 1));
}

void Mesh::texcoord(float u, float v, float w)
{
	set_immediate(MESH_ATTR_TEXCOORD, 3, Vector4(u, v, w, 1));
}

void Mesh::boneweights(float w1, float w2, float w3, float w4)
{
	set_immediate(MESH_ATTR_BONEWEIGHTS, 4, Vector4(w1, w2, w3, w4));
}

void Mesh::boneidx(int idx1, int idx2, int idx3, int idx4)
{
	set_immediate(MESH_ATTR_BONEIDX, 4, Vector4(idx1, idx2, idx3, idx4));
}

void Mesh::invalidate_positions()
{
	aabb_valid = bsph_valid = false;
}

void Mesh::invalidate_topology()
{
	wire_ibo_valid = false;
}
