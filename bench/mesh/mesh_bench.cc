// Mesh costs that the drawing and picking rely on: picking with its box
// early-out, bounds, baking transforms, appending, and a first upload.
// Needs a display (run under xvfb-run on a headless machine).
#include <benchmark/benchmark.h>
#include "gl_context.h"
#include "mesh.h"

// a grid of 2 n^2 indexed triangles over the unit square in z = 0
static void make_grid(Mesh &m, int n)
{
	int side = n + 1;
	float *pos = m.set_attrib_data(MESH_ATTR_VERTEX, 3, side * side);
	float *norm = m.set_attrib_data(MESH_ATTR_NORMAL, 3, side * side);
	for(int i = 0; i < side * side; i++) {
		pos[i * 3] = (float)(i % side) / n;
		pos[i * 3 + 1] = (float)(i / side) / n;
		pos[i * 3 + 2] = 0;
		norm[i * 3] = norm[i * 3 + 1] = 0;
		norm[i * 3 + 2] = 1;
	}
	unsigned int *idx = m.set_index_data(n * n * 6);
	for(int y = 0; y < n; y++) {
		for(int x = 0; x < n; x++) {
			unsigned int a = y * side + x;
			unsigned int quad[] = {a, a + 1, a + side + 1, a, a + side + 1, a + side};
			for(int k = 0; k < 6; k++) {
				*idx++ = quad[k];
			}
		}
	}
}

// one ray against a grid of the benchmark's size
static void time_intersect(benchmark::State &state, const Ray &ray)
{
	gl_test_context();
	Mesh m;
	make_grid(m, state.range(0));
	HitPoint hit;
	for(auto _ : state) {
		benchmark::DoNotOptimize(m.intersect(ray, &hit));
	}
}

static void BM_IntersectHit(benchmark::State &state)
{
	time_intersect(state, Ray(Vector3(0.3f, 0.6f, 1), Vector3(0, 0, -1)));
	state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_IntersectHit)->RangeMultiplier(4)->Range(8, 128)->Complexity();

// a ray outside the cached box costs the same for any size
static void BM_IntersectMissBox(benchmark::State &state)
{
	time_intersect(state, Ray(Vector3(3, 3, 1), Vector3(0, 0, -1)));
}
BENCHMARK(BM_IntersectMissBox)->Arg(8)->Arg(128);

static void BM_CalcBounds(benchmark::State &state)
{
	gl_test_context();
	Mesh m;
	make_grid(m, state.range(0));
	for(auto _ : state) {
		m.calc_aabb();
		m.calc_bsph();
		benchmark::DoNotOptimize(m.get_bsphere().radius);
	}
	state.SetItemsProcessed(state.iterations() * m.get_attrib_count(MESH_ATTR_VERTEX));
}
BENCHMARK(BM_CalcBounds)->Arg(64);

static void BM_ApplyXform(benchmark::State &state)
{
	gl_test_context();
	Mesh m;
	make_grid(m, state.range(0));
	Matrix4x4 xform;
	xform.rotate(Vector3(0.1f, 0.2f, 0.3f));
	for(auto _ : state) {
		m.apply_xform(xform);
	}
	state.SetItemsProcessed(state.iterations() * m.get_attrib_count(MESH_ATTR_VERTEX));
}
BENCHMARK(BM_ApplyXform)->Arg(64);

// the six faces of a box, as the box generator assembles them
static void BM_AppendFaces(benchmark::State &state)
{
	gl_test_context();
	Mesh face;
	make_grid(face, state.range(0));
	for(auto _ : state) {
		Mesh m;
		for(int i = 0; i < 6; i++) {
			m.append(face);
		}
		benchmark::DoNotOptimize(m.get_index_count());
	}
}
BENCHMARK(BM_AppendFaces)->Arg(16)->Arg(64);

// every draw after the first finds its buffers current
static void BM_DrawUploaded(benchmark::State &state)
{
	gl_test_context();
	Mesh m;
	make_grid(m, state.range(0));
	m.draw();
	for(auto _ : state) {
		m.draw();
	}
	glFinish();
}
BENCHMARK(BM_DrawUploaded)->Arg(64);

BENCHMARK_MAIN();
