// The direct drawing: buffers uploaded from the show's meshes, then plain GL calls.
#include "direct_frame.h"

#include <algorithm>
#include <cmath>

#include "demo_state.h"
#include "light.h"
#include "linea.h"
#include "mesh.h"
#include "object.h"
#include "scene.h"

// Element (r, c) lands at c * 4 + r, so m[0][3] goes to out[12].
static void to_columns(const Matrix4x4 &m, float *out)
{
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++)
			out[c * 4 + r] = m[r][c];
	}
}

// Flattens the mesh's separate attributes into ten floats a vertex: position at 0, normal at 3,
// texture coordinate at 6. bind() gives GL the same stride and offsets, so the two must change
// together. Needs a current GL context.
static DirectMesh upload(const Mesh &mesh)
{
	const int stride = 10;
	int nverts = mesh.get_attrib_count(MESH_ATTR_VERTEX);
	std::vector<float> verts((size_t)nverts * stride);
	for(int i = 0; i < nverts; i++) {
		Vector4 p = mesh.get_attrib(MESH_ATTR_VERTEX, i), n = mesh.get_attrib(MESH_ATTR_NORMAL, i);
		Vector4 t = mesh.get_attrib(MESH_ATTR_TEXCOORD, i);
		float v[stride] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, t.w};
		std::copy(v, v + stride, verts.begin() + (size_t)i * stride);
	}
	DirectMesh dm;
	dm.count = mesh.get_index_count();
	glGenBuffers(1, &dm.vbo);
	glGenBuffers(1, &dm.ibo);
	glBindBuffer(GL_ARRAY_BUFFER, dm.vbo);
	glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(float), verts.data(), GL_STATIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dm.ibo);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, dm.count * sizeof(unsigned int), mesh.get_index_data(),
	             GL_STATIC_DRAW);
	// A buffer left bound would make later client-side array pointers read as offsets into it.
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	return dm;
}

DirectFrame::DirectFrame()
{
	for(const Object *obj : scn->get_objects()) {
		// Objects sharing a mesh share one upload. The pointer taken below stays good as more
		// meshes come in, since std::map doesn't move its elements.
		if(!meshes.count(obj->get_mesh())) meshes[obj->get_mesh()] = upload(*obj->get_mesh());
		DirectObject d;
		d.mesh = &meshes[obj->get_mesh()];
		std::copy(obj->xform()[0], obj->xform()[0] + 16, d.rows);
		to_columns(obj->xform(), d.columns);
		to_columns(obj->tex_xform(), d.tex_columns);
		d.tex = obj->get_texture();
		float diffuse[] = {obj->mtl.diffuse.x, obj->mtl.diffuse.y, obj->mtl.diffuse.z,
		                   obj->mtl.alpha};
		float specular[] = {obj->mtl.specular.x, obj->mtl.specular.y, obj->mtl.specular.z, 1};
		std::copy(diffuse, diffuse + 4, d.diffuse);
		std::copy(specular, specular + 4, d.specular);
		d.shininess = obj->mtl.shininess;
		objects.push_back(d);
	}
	glow = objects[1]; // the main pumpkin, added right after the ground
	world_matrix = glGetUniformLocation(sdr_spot, "world_matrix");
	const Light *lt = scn->get_lights()[0];
	float pos[] = {lt->pos.x, lt->pos.y, lt->pos.z, 1},
	      col[] = {lt->color.x, lt->color.y, lt->color.z, 1};
	std::copy(pos, pos + 4, light_pos);
	std::copy(col, col + 4, light_col);
}

// Draws the scene with the spot program, then the glow shells over it with the fixed pipeline. sec
// drives only the sway and the shake; ramp and cam_dist are read as they stand, so the caller must
// bring them to the same moment first.
void DirectFrame::draw(float sec, int shells, const FlushSchedule &flushes) const
{
	float offs[3] = {0, 0, 0}, theta, phi;
	double t = sec * 0.5f;
	theta = (float)(35.0 * cos(t));
	phi = (float)(10.0 * sin(2.0 * t) + 25.0);
	// A ramp of exactly 1 wraps to 0: ramps 0.25, 0 and 1 give a peak of 0.25 and a mag of 0.35.
	double peak = std::max({fmod(ramp[0], 1.0), fmod(ramp[1], 1.0), fmod(ramp[2], 1.0)});
	float mag = (float)(0.8 * peak + 0.15);
	// The three axes read the same noise one unit apart, so each repeats the next lower axis's
	// path a quarter of a second ahead.
	for(int i = 0; i < 3; i++)
		offs[i] = turbulence1((float)(i + 4.0 * sec), 2) * mag;

	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glTranslatef(0, 0, -cam_dist);
	glRotatef(phi, 1, 0, 0);
	glRotatef(theta, 0, 1, 0);
	glTranslatef(offs[0], offs[1], offs[2]);

	glEnable(GL_LIGHT0);
	// GL transforms the position by the modelview matrix current at this call, so the camera must
	// already be in place.
	glLightfv(GL_LIGHT0, GL_POSITION, light_pos);
	glLightfv(GL_LIGHT0, GL_DIFFUSE, light_col);
	glLightfv(GL_LIGHT0, GL_SPECULAR, light_col);

	glUseProgram(sdr_spot);
	glEnable(GL_TEXTURE_2D);
	glEnableClientState(GL_VERTEX_ARRAY);
	glEnableClientState(GL_NORMAL_ARRAY);
	glEnableClientState(GL_TEXTURE_COORD_ARRAY);
	const DirectMesh *bound = nullptr;
	for(const DirectObject &obj : objects) {
		// Only neighbours in the list share a binding: meshes A, A, B take two binds and one
		// flush, none before the first.
		if(obj.mesh != bound) {
			if(bound && flushes.between_batches) glFlush();
			bind(bound = obj.mesh);
		}
		glBindTexture(GL_TEXTURE_2D, obj.tex);
		glMatrixMode(GL_TEXTURE);
		glLoadMatrixf(obj.tex_columns);
		glMatrixMode(GL_MODELVIEW);
		glPushMatrix();
		glMultMatrixf(obj.columns);
		// GL_TRUE has GL transpose the row-major values; the call acts on the program in use.
		glUniformMatrix4fv(world_matrix, 1, GL_TRUE, obj.rows);
		glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, obj.diffuse);
		glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, obj.specular);
		glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, obj.shininess);
		glDrawElements(GL_TRIANGLES, obj.mesh->count, GL_UNSIGNED_INT, 0);
		glPopMatrix();
	}
	// The shells use the fixed pipeline, and would otherwise inherit the last object's texture
	// matrix.
	glUseProgram(0);
	glMatrixMode(GL_TEXTURE);
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);

	if(flushes.after_scene && shells > 0) glFlush();
	glDisable(GL_CULL_FACE);
	// Shells leave the depth buffer as the scene wrote it, so none hides a later one.
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glBindTexture(GL_TEXTURE_2D, pkin_tex);
	if(glow.mesh != bound) bind(glow.mesh);
	glPushMatrix();
	glMultMatrixf(glow.columns);
	const float glow_col[] = {0.7f, 0.5f, 0.25f, 1.0f};
	glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow_col);
	for(int i = 0; i < shells; i++) {
		float x = (float)i / (float)shells;
		// The first shell divides by zero, and the infinity falls under the cap below. Of 45
		// shells, 0 to 7 get alpha 0.3; shell 8 has a = 0.79 and alpha 0.24.
		float a = (float)(0.025 / (x * x));
		float black[] = {0, 0, 0, a > 1.0f ? 0.3f : 0.3f * a};
		glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
		glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
		// The scale builds up within the one pushed matrix: shell i is drawn at shell_scale to the
		// power i + 1.
		glScalef(shell_scale, shell_scale, shell_scale);
		glDrawElements(GL_TRIANGLES, glow.mesh->count, GL_UNSIGNED_INT, 0);
		int k = flushes.shells_per_flush;
		// With k = 8, 45 shells flush after 8, 16, 24, 32 and 40, while 16 shells flush only after
		// 8. Testing k first keeps 0 out of the modulo.
		if(k > 0 && (i + 1) % k == 0 && i + 1 < shells) glFlush();
	}
	glPopMatrix();

	// hand back the state the show's drawing starts from
	const float no_emission[] = {0, 0, 0, 1};
	glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, no_emission);
	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_CULL_FACE);
	glDisable(GL_TEXTURE_2D);
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	glDisableClientState(GL_TEXTURE_COORD_ARRAY);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// The pointer calls record the array buffer bound at that moment, so the binding comes first.
// draw() enables the three client arrays.
void DirectFrame::bind(const DirectMesh *m)
{
	const GLsizei stride = 10 * sizeof(float);
	glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
	glVertexPointer(3, GL_FLOAT, stride, (const void *)0);
	glNormalPointer(GL_FLOAT, stride, (const void *)(3 * sizeof(float)));
	glTexCoordPointer(4, GL_FLOAT, stride, (const void *)(6 * sizeof(float)));
}
