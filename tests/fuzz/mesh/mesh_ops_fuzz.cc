// Random sequences of mesh operations (filling, immediate building, appending,
// copying, transforms, flips, bounds, picking, drawing) must keep every slot at
// one value per vertex and never touch memory outside the arrays.
// Needs a display: run under xvfb-run, with -close_fd_mask=2 to silence the
// messages of refused calls. The GL driver keeps allocations past exit, which
// the leak check at exit reports; per-input leak checks are unaffected.
#include <cstdint>
#include <cstdlib>
#include "gl_context.h"
#include "mesh.h"
#include "opengl.h"

namespace {

struct CheckedMesh : Mesh {
	unsigned int vertices() const { return nverts; }

	void check() const
	{
		for(int i = 0; i < NUM_MESH_ATTR; i++) {
			if(!vattr[i].data_valid) continue;
			if(vattr[i].data.size() != (size_t)nverts * vattr[i].nelem) abort();
		}
		if(idata_valid && idata.size() < (size_t)nfaces * 3) abort();
	}
};

class Input {
	const uint8_t *data;
	size_t size, pos = 0;

  public:
	Input(const uint8_t *data, size_t size) : data(data), size(size) {}
	bool more() const { return pos < size; }
	int byte() { return pos < size ? data[pos++] : 0; }
	float value() { return (byte() - 128) / 32.0f; }
	Vector3 vec() { return Vector3(value(), value(), value()); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	gl_test_context();
	init_opengl();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	Input in(data, size);
	CheckedMesh meshes[2];
	HitPoint hit;

	for(int steps = 0; in.more() && steps < 64; steps++) {
		int op = in.byte();
		CheckedMesh &m = meshes[op & 1];
		const CheckedMesh &other = meshes[(op & 1) ^ 1];
		int attr = in.byte() % (NUM_MESH_ATTR + 2) - 1;
		int count = in.byte() % 16;

		switch((op >> 1) % 20) {
		case 0:
			m.clear();
			break;
		case 1:
			m.set_attrib_data(attr, 1 + in.byte() % 4, count);
			break;
		case 2: {
			unsigned int *idx = m.set_index_data(count);
			for(int i = 0; idx && i < count; i++) {
				idx[i] = in.byte() % 20;
			}
			break;
		}
		case 3:
			m.vertex(in.value(), in.value(), in.value());
			break;
		case 4:
			m.normal(in.value(), in.value(), in.value());
			break;
		case 5:
			m.texcoord(in.value(), in.value(), in.value());
			break;
		case 6:
			m.boneweights(in.value(), in.value(), in.value(), in.value());
			break;
		// appending to itself doubles a mesh: keep the sizes small
		case 7:
			if(m.vertices() + other.vertices() < 4096) m.append(other);
			break;
		case 8:
			if(m.vertices() < 2048) m.append(m);
			break;
		case 9:
			m = other;
			break;
		case 10:
			m.set_attrib(attr, count - 2, Vector4(in.value(), in.value(), 0, 1));
			break;
		case 11: {
			Matrix4x4 xform;
			xform.rotate(in.vec());
			xform.translate(in.vec());
			m.apply_xform(xform);
			m.texcoord_apply_xform(xform);
			break;
		}
		case 12:
			m.flip();
			break;
		case 13:
			m.texcoord_gen_box();
			break;
		case 14:
			m.texcoord_gen_plane(in.vec(), in.vec());
			break;
		case 15:
			m.get_bsphere();
			m.get_aabbox();
			break;
		case 16:
			Mesh::set_intersect_mode(in.byte() % 2 ? ISECT_VERTICES : ISECT_FACE | ISECT_FRONT);
			m.intersect(Ray(in.vec(), in.vec()), in.byte() % 2 ? nullptr : &hit);
			break;
		case 17:
			m.draw();
			m.draw_wire();
			break;
		case 18:
			m.draw_vertices();
			m.draw_normals();
			break;
		case 19:
			m.get_attrib(attr, count - 2);
			break;
		}
		m.check();
	}
	return 0;
}
