// Start-up cost of the demo's two generated meshes: the noise terrain and the
// ribbed pumpkin, with callbacks shaped like the world's.
#include <benchmark/benchmark.h>
#include <cmath>
#include "gl_context.h"
#include "linea.h"
#include "meshgen.h"
#include "pnoise.h"

namespace {

long profile_calls;

float ground(float u, float v, void *)
{
	return fbm2(3 * u, 3 * v, 2) * 0.8;
}

Vector2 pumpkin(float u, float v, void *)
{
	profile_calls++;
	float theta = v * M_PI;
	float r0 = 0.5 + 0.5 * sin(theta);
	double r1 = r0 + 0.02 * fabs(sin(12 * M_PI * u));
	float r = (float)r1 + 0.05f * pnoise2(16 * u, 8 * v, 16);
	return Vector2(r * sin(theta), r * cos(theta));
}

void BM_terrain_heightmap_50x50(benchmark::State &state)
{
	gl_test_context();
	Mesh mesh;
	for(auto _ : state) {
		gen_heightmap(&mesh, 20, 20, 50, 50, ground, nullptr);
		benchmark::DoNotOptimize(mesh.get_attrib_data(MESH_ATTR_NORMAL));
	}
}
BENCHMARK(BM_terrain_heightmap_50x50)->Unit(benchmark::kMicrosecond);

void BM_pumpkin_revol_64x20(benchmark::State &state)
{
	gl_test_context();
	Mesh mesh;
	profile_calls = 0;
	for(auto _ : state) {
		gen_revol(&mesh, 64, 20, pumpkin, nullptr);
		benchmark::DoNotOptimize(mesh.get_attrib_data(MESH_ATTR_NORMAL));
	}
	// beyond three per vertex, each call is a pole fallback
	double per_run = (double)profile_calls / state.iterations();
	state.counters["fallbacks"] = per_run - 3 * mesh.get_attrib_count(MESH_ATTR_VERTEX);
}
BENCHMARK(BM_pumpkin_revol_64x20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
