// Mesh buffers and drawing: lazy uploads into buffer objects, and the shader
// (generic attribute) and fixed-function (client array) draw paths, and the
// single triangles that picking hands back.
#include <algorithm>
#include <cstdio>
#include <GL/glew.h>
#include "mesh.h"
#include "opengl.h"

// Turns the memory copies into GL buffers and draws from them. pre_draw() asks GL for the current
// program, uploads what is stale and enables the arrays that feeds() accepts; after the draw
// calls, post_draw() works out the same set again to disable it. The mesh, the attribute locations
// and use_custom_sdr_attr must therefore stay unchanged between the two. Wire drawing adds an edge
// list built from the triangles, while draw_vectors() and the Triangle methods send their data
// from memory without pre_draw().
#define BUFFER_START ((const void *)0)

void Mesh::set_attrib_location(int attr, int loc)
{
	if(attr >= 0 && attr < NUM_MESH_ATTR) global_sdr_loc[attr] = loc;
}

int Mesh::get_attrib_location(int attr)
{
	return attr >= 0 && attr < NUM_MESH_ATTR ? global_sdr_loc[attr] : -1;
}

void Mesh::clear_attrib_locations()
{
	// With every location at -1, pre_draw() fails on the shader path until the vertex location is
	// set again.
	std::fill(global_sdr_loc, global_sdr_loc + NUM_MESH_ATTR, -1);
}

void Mesh::set_vis_vecsize(float sz)
{
	vis_vecsize = sz;
}

float Mesh::get_vis_vecsize()
{
	return vis_vecsize;
}

void Mesh::update_buffers() const
{
	for(int i = 0; i < NUM_MESH_ATTR; i++) {
		const MeshAttrib &slot = vattr[i];
		// Clean slots are skipped, so a mesh that does not change costs no upload after its first
		// draw.
		if(!has_attrib(i) || slot.vbo_valid) continue;

		glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
		glBufferData(GL_ARRAY_BUFFER, slot.data.size() * sizeof(float), slot.data.data(),
		             GL_STATIC_DRAW);
		slot.vbo_valid = true;
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	// Without an index list ibo_valid stays false, which is how draw_triangles() tells the two
	// kinds of mesh apart.
	if(idata_valid && !ibo_valid) {
		// a list given a count that is not a multiple of 3 uploads whole triangles only
		size_t count = std::min<size_t>((size_t)nfaces * 3, idata.size());
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * sizeof(unsigned int), idata.data(),
		             GL_STATIC_DRAW);
		ibo_valid = true;
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool Mesh::shader_path() const
{
	// Uses the program recorded by the last pre_draw(), not the one current now, so post_draw()
	// takes the same path even if the program was switched in between.
	return cur_sdr && use_custom_sdr_attr;
}

// Component counts each array accepts; a slot outside them is not fed, since GL
// would refuse the pointer and draw from whatever array was set before, or
// (normals, always three) read past the end of the buffer.
static bool fits_array(int attr, int nelem, bool generic)
{
	if(generic) return nelem >= 1 && nelem <= 4;
	switch(attr) {
	case MESH_ATTR_VERTEX:
		return nelem >= 2 && nelem <= 4;
	case MESH_ATTR_NORMAL:
		return nelem == 3;
	case MESH_ATTR_TEXCOORD:
		return nelem >= 1 && nelem <= 4;
	case MESH_ATTR_COLOR:
		return nelem == 3 || nelem == 4;
	default:
		return false; // no fixed-function array for tangents and bone data
	}
}

bool Mesh::feeds(int attr) const
{
	bool generic = shader_path();
	if(generic && global_sdr_loc[attr] < 0) return false;
	// vbo_valid is set only by update_buffers(), so the answer has meaning only after an upload.
	return vattr[attr].vbo_valid && fits_array(attr, vattr[attr].nelem, generic);
}

bool Mesh::pre_draw() const
{
	cur_sdr = 0;
	if(glcaps.shaders) glGetIntegerv(GL_CURRENT_PROGRAM, &cur_sdr);

	update_buffers();

	bool generic = shader_path();
	const MeshAttrib &vert = vattr[MESH_ATTR_VERTEX];
	// Both failing checks come before any array is enabled, so a caller that gets false has
	// nothing to undo and must not call post_draw().
	if(!vert.vbo_valid || !fits_array(MESH_ATTR_VERTEX, vert.nelem, generic)) {
		fprintf(stderr, "%s: invalid vertex buffer\n", "pre_draw");
		return false;
	}

	if(generic) {
		if(global_sdr_loc[MESH_ATTR_VERTEX] < 0) {
			fprintf(stderr, "%s: shader attribute location for vertices unset\n", "pre_draw");
			return false;
		}
		for(int i = 0; i < NUM_MESH_ATTR; i++) {
			if(!feeds(i)) continue;
			glBindBuffer(GL_ARRAY_BUFFER, vattr[i].vbo);
			// GL records the buffer bound at this call, so each slot is bound first and the
			// binding can be reset to 0 afterwards. BUFFER_START is then an offset into that
			// buffer, and a stride of 0 means tightly packed values.
			glVertexAttribPointer(global_sdr_loc[i], vattr[i].nelem, GL_FLOAT, GL_FALSE, 0,
			                      BUFFER_START);
			glEnableVertexAttribArray(global_sdr_loc[i]);
		}
	} else {
		glBindBuffer(GL_ARRAY_BUFFER, vert.vbo);
		glVertexPointer(vert.nelem, GL_FLOAT, 0, BUFFER_START);
		glEnableClientState(GL_VERTEX_ARRAY);

		if(feeds(MESH_ATTR_NORMAL)) {
			glBindBuffer(GL_ARRAY_BUFFER, vattr[MESH_ATTR_NORMAL].vbo);
			glNormalPointer(GL_FLOAT, 0, BUFFER_START);
			glEnableClientState(GL_NORMAL_ARRAY);
		}
		if(feeds(MESH_ATTR_TEXCOORD)) {
			const MeshAttrib &tex = vattr[MESH_ATTR_TEXCOORD];
			glBindBuffer(GL_ARRAY_BUFFER, tex.vbo);
			glTexCoordPointer(tex.nelem, GL_FLOAT, 0, BUFFER_START);
			glEnableClientState(GL_TEXTURE_COORD_ARRAY);
		}
		if(feeds(MESH_ATTR_COLOR)) {
			const MeshAttrib &col = vattr[MESH_ATTR_COLOR];
			glBindBuffer(GL_ARRAY_BUFFER, col.vbo);
			glColorPointer(col.nelem, GL_FLOAT, 0, BUFFER_START);
			glEnableClientState(GL_COLOR_ARRAY);
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	return true;
}

void Mesh::post_draw() const
{
	if(shader_path()) {
		for(int i = 0; i < NUM_MESH_ATTR; i++) {
			if(feeds(i)) glDisableVertexAttribArray(global_sdr_loc[i]);
		}
	} else {
		glDisableClientState(GL_VERTEX_ARRAY);
		if(feeds(MESH_ATTR_NORMAL)) glDisableClientState(GL_NORMAL_ARRAY);
		if(feeds(MESH_ATTR_TEXCOORD)) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
		if(feeds(MESH_ATTR_COLOR)) glDisableClientState(GL_COLOR_ARRAY);
	}
}

void Mesh::draw_triangles() const
{
	if(ibo_valid) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
		glDrawElements(GL_TRIANGLES, nfaces * 3, GL_UNSIGNED_INT, BUFFER_START);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	} else {
		// Consecutive vertices form the triangles; GL ignores one or two left over at the end.
		glDrawArrays(GL_TRIANGLES, 0, nverts);
	}
}

void Mesh::draw() const
{
	if(!pre_draw()) return;
	draw_triangles();
	post_draw();
}

unsigned int Mesh::triangle_count() const
{
	return is_indexed() ? nfaces : nverts / 3;
}

void Mesh::update_wire_ibo() const
{
	// Brings ibo_valid in line with idata_valid, which the loop below relies on to choose between
	// the index list and consecutive triples.
	update_buffers();
	if(wire_ibo_valid) return;
	if(!wire_ibo) glGenBuffers(1, &wire_ibo);

	unsigned int ntri = triangle_count();
	std::vector<unsigned int> lines;
	lines.reserve((size_t)ntri * 6);
	for(unsigned int i = 0; i < ntri; i++) {
		unsigned int a, b, c;
		if(ibo_valid) {
			a = idata[i * 3];
			b = idata[i * 3 + 1];
			c = idata[i * 3 + 2];
		} else {
			a = i * 3;
			b = a + 1;
			c = a + 2;
		}
		unsigned int edges[] = {a, b, b, c, c, a};
		lines.insert(lines.end(), edges, edges + 6);
	}

	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, wire_ibo);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, lines.size() * sizeof(unsigned int), lines.data(),
	             GL_STATIC_DRAW);
	wire_ibo_valid = true;
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Mesh::draw_wire() const
{
	if(!pre_draw()) return;

	// Has to come before the bind below, because it leaves the element buffer binding at 0. The
	// arrays set by pre_draw() are not disturbed, as they keep their own buffers.
	update_wire_ibo();
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, wire_ibo);
	glDrawElements(GL_LINES, triangle_count() * 6, GL_UNSIGNED_INT, BUFFER_START);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	post_draw();
}

void Mesh::draw_vertices() const
{
	if(!pre_draw()) return;
	// Ignores the index list, so each stored vertex is drawn once, including those no triangle
	// uses.
	glDrawArrays(GL_POINTS, 0, nverts);
	post_draw();
}

void Mesh::draw_normals() const
{
	draw_vectors(MESH_ATTR_NORMAL);
}

void Mesh::draw_tangents() const
{
	draw_vectors(MESH_ATTR_TANGENT);
}

// One segment per vertex from its position along the vector of attrib. The
// caller sets the colour.
void Mesh::draw_vectors(int attrib) const
{
	// Asks GL itself instead of using shader_path(), since no pre_draw() has refreshed cur_sdr
	// here.
	int sdr = 0;
	if(glcaps.shaders) glGetIntegerv(GL_CURRENT_PROGRAM, &sdr);

	// both fetched before either is tested, so each missing one is reported
	const float *varr = get_attrib_data(MESH_ATTR_VERTEX);
	const float *vecarr = get_attrib_data(attrib);
	// Returns before glBegin(), so missing data never leaves a primitive open.
	if(!varr || !vecarr) return;

	bool generic = sdr && use_custom_sdr_attr;
	int loc = global_sdr_loc[MESH_ATTR_VERTEX];

	glBegin(GL_LINES);
	if(!generic || loc >= 0) {
		for(unsigned int i = 0; i < nverts; i++) {
			Vector3 p = get_attrib(MESH_ATTR_VERTEX, i);
			// The vector is not normalised, so a segment's length is the vector's own length times
			// vis_vecsize: a normal of length 1 at 0.5 draws half a unit.
			Vector3 end = p + Vector3(get_attrib(attrib, i)) * vis_vecsize;
			if(generic) {
				glVertexAttrib3f(loc, p.x, p.y, p.z);
				glVertexAttrib3f(loc, end.x, end.y, end.z);
			} else {
				glVertex3f(p.x, p.y, p.z);
				glVertex3f(end.x, end.y, end.z);
			}
		}
	}
	glEnd();
}

void Triangle::draw() const
{
	Vector3 n[3];
	// One face normal serves all three corners, which gives flat shading. GL reads client memory
	// at the draw call, so this array has to live until then.
	n[0] = n[1] = n[2] = get_normal();

	int vloc = Mesh::get_attrib_location(MESH_ATTR_VERTEX);
	int nloc = Mesh::get_attrib_location(MESH_ATTR_NORMAL);
	// an unset location would only raise a GL error
	if(vloc < 0) return;

	// client memory: no array buffer may be bound
	glEnableVertexAttribArray(vloc);
	// Passes the three corners as one packed float array, which needs Vector3 to hold exactly
	// three floats.
	glVertexAttribPointer(vloc, 3, GL_FLOAT, GL_FALSE, 0, &v[0].x);
	if(nloc >= 0) {
		glEnableVertexAttribArray(nloc);
		glVertexAttribPointer(nloc, 3, GL_FLOAT, GL_FALSE, 0, &n[0].x);
	}
	glDrawArrays(GL_TRIANGLES, 0, 3);
	glDisableVertexAttribArray(vloc);
	if(nloc >= 0) glDisableVertexAttribArray(nloc);
}

void Triangle::draw_wire() const
{
	static const unsigned int edges[] = {0, 1, 1, 2, 2, 0};
	int vloc = Mesh::get_attrib_location(MESH_ATTR_VERTEX);
	if(vloc < 0) return;

	glEnableVertexAttribArray(vloc);
	glVertexAttribPointer(vloc, 3, GL_FLOAT, GL_FALSE, 0, &v[0].x);
	// edges is a memory address here, not a buffer offset, so no element buffer may be bound
	// either.
	glDrawElements(GL_LINES, 6, GL_UNSIGNED_INT, edges);
	glDisableVertexAttribArray(vloc);
}
