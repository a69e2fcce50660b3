// How much of the glow's work cannot produce a pixel: the show's own frames, with each glow
// shell's draw split into one draw per triangle under an occlusion query. Counts, per frame,
// the shell triangles that pass no sample (behind the scene's depth or off the screen), those
// of zero area (corners at one position, as at the poles of a surface of revolution), and
// the samples the rest pass, over show times that span the show's shell counts.
// Run from the source root under an X server:
//   scripts/headless.sh build/bench/frame/glow_dead_work [FRAMES]

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include "demo_frame.h"
#include "demo_state.h"
#include "demo_world.h"
#include "flush.h"
#include "mesh.h"

struct Counts {
	long shells = 0, triangles = 0, dead = 0, samples = 0;
};
static Counts counts;

// The glow draws with depth writes off; everything else goes to the driver as it came.
extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
	using Draw = void (*)(GLenum, GLsizei, GLenum, const void *);
	static auto driver = (Draw)dlsym(RTLD_NEXT, "glDrawElements");
	GLboolean depth_writes;
	glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
	if(depth_writes || mode != GL_TRIANGLES || type != GL_UNSIGNED_INT) {
		driver(mode, count, type, indices);
		return;
	}
	std::vector<GLuint> queries(count / 3);
	glGenQueries((GLsizei)queries.size(), queries.data());
	const char *first = (const char *)indices; // an offset into the bound element buffer
	for(size_t t = 0; t < queries.size(); t++) {
		glBeginQuery(GL_SAMPLES_PASSED, queries[t]);
		driver(mode, 3, type, first + t * 3 * sizeof(GLuint));
		glEndQuery(GL_SAMPLES_PASSED);
	}
	for(GLuint q : queries) {
		GLuint samples = 0;
		glGetQueryObjectuiv(q, GL_QUERY_RESULT, &samples);
		counts.dead += samples == 0;
		counts.samples += samples;
	}
	glDeleteQueries((GLsizei)queries.size(), queries.data());
	counts.shells++;
	counts.triangles += (long)queries.size();
}

// Triangles of the pumpkin mesh with two corners at one position.
static int zero_area_triangles(const Mesh &mesh)
{
	const unsigned int *idx = mesh.get_index_data();
	int found = 0;
	auto same = [&](unsigned a, unsigned b) {
		Vector4 p = mesh.get_attrib(MESH_ATTR_VERTEX, a), q = mesh.get_attrib(MESH_ATTR_VERTEX, b);
		return p.x == q.x && p.y == q.y && p.z == q.z;
	};
	for(int t = 0; t < mesh.get_index_count() / 3; t++) {
		unsigned a = idx[t * 3], b = idx[t * 3 + 1], c = idx[t * 3 + 2];
		found += same(a, b) || same(b, c) || same(a, c);
	}
	return found;
}

int main(int argc, char **argv)
{
	int frames = argc > 1 ? atoi(argv[1]) : 12;
	glutInit(&argc, argv);
	glutInitWindowSize(1280, 720);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("glow dead work");
	if(!init_world()) return 1;
	set_projection(1280, 720);
	gourdfall::set_flush_policy(gourdfall::FLUSH_NEVER); // the queries flush as they need
	int zero_area = zero_area_triangles(*pkin_mesh);
	printf("\npumpkin mesh: %d triangles, %d of zero area\n", pkin_mesh->get_index_count() / 3,
	       zero_area);
	printf("%8s %6s %10s %10s %7s %12s %14s\n", "show ms", "shells", "triangles", "no sample",
	       "share", "zero area", "samples/live");
	Counts all;
	for(int k = 0; k < frames; k++) {
		unsigned int msec = (unsigned int)(80000.0 * (k + 0.5) / frames);
		counts = Counts();
		draw_frame(msec);
		glFinish();
		long zero = (long)zero_area * counts.shells, live = counts.triangles - counts.dead;
		printf("%8u %6ld %10ld %10ld %6.1f%% %11.1f%% %14.1f\n", msec, counts.shells,
		       counts.triangles, counts.dead, 100.0 * counts.dead / counts.triangles,
		       100.0 * zero / counts.triangles, live ? (double)counts.samples / live : 0.0);
		all.shells += counts.shells;
		all.triangles += counts.triangles;
		all.dead += counts.dead;
		all.samples += counts.samples;
		glutSwapBuffers();
	}
	printf("all: %.1f%% of the shells' triangles pass no sample, %.1f%% have zero area\n",
	       100.0 * all.dead / all.triangles, 100.0 * zero_area * all.shells / all.triangles);
	return 0;
}
