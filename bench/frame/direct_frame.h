// A hand-written, direct OpenGL drawing of the show's frame: the same meshes, textures,
// program, light, projection and shell counts as the show, without the engine's classes,
// with flushes where a schedule puts them. Needs the world built (init_world).
#ifndef BENCH_FRAME_DIRECT_FRAME_H_
#define BENCH_FRAME_DIRECT_FRAME_H_

#include <map>
#include <vector>

#include <GL/glew.h>

class Mesh;

// Where a frame hands the driver what it has so far.
struct FlushSchedule {
	bool between_batches; // at each change of mesh in the scene
	bool after_scene;     // before the first shell of the glow
	int shells_per_flush; // after every so many shells but the last; 0: none among them
};

// One array buffer of interleaved position, normal and (s, t, r, q) texture
// coordinate, and one element buffer: one binding per mesh.
struct DirectMesh {
	GLuint vbo = 0, ibo = 0;
	GLsizei count = 0;
};

struct DirectObject {
	const DirectMesh *mesh;
	float rows[16];    // row-major, for the program's world_matrix
	float columns[16]; // the same, column-major for GL's matrix stack
	float tex_columns[16];
	GLuint tex;
	float diffuse[4], specular[4], shininess;
};

class DirectFrame {
  public:
	DirectFrame();
	// the moment sec with that many shells; leaves the state the show's drawing starts from
	void draw(float sec, int shells, const FlushSchedule &flushes) const;

  private:
	static void bind(const DirectMesh *m);

	std::map<const Mesh *, DirectMesh> meshes;
	std::vector<DirectObject> objects;
	DirectObject glow;
	GLint world_matrix;
	float light_pos[4], light_col[4];
};

#endif
