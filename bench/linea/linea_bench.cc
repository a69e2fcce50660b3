// Side-by-side timings of linea's noise3, Matrix4x4 products and point
// transform against stb_perlin and glm, followed by their time ratios.
#include <random>
#include <vector>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include "stb_perlin.h"
#include "linea.h"
#include "peer_ratio_reporter.h"

namespace {

const int batch = 1024;

// the same pseudo-random inputs for both sides of a pair
std::vector<float> sample_values(int count, float low, float high, unsigned seed = 1234)
{
	std::mt19937 gen(seed);
	std::uniform_real_distribution<float> dist(low, high);
	std::vector<float> values(count);
	for(float &v : values)
		v = dist(gen);
	return values;
}

// the same sample points for every side, in the side's own vector type
template <class Point> std::vector<Point> sample_points()
{
	std::vector<float> c = sample_values(batch * 3, -10, 10);
	std::vector<Point> points(batch);
	for(int i = 0; i < batch; i++)
		points[i] = Point{c[i * 3], c[i * 3 + 1], c[i * 3 + 2]};
	return points;
}

// independent results out[i] = op(i) over the batch, kept from the optimiser
template <class T, class Op> void time_batch(benchmark::State &state, Op op)
{
	std::vector<T> out(batch);
	for(auto _ : state) {
		for(int i = 0; i < batch; i++)
			out[i] = op(i);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

void noise3_linea(benchmark::State &state)
{
	std::vector<float> c = sample_values(batch * 3, -100, 100);
	noise3(0, 0, 0); // build the tables outside the timing
	for(auto _ : state) {
		float sum = 0;
		for(int i = 0; i < batch * 3; i += 3)
			sum += noise3(c[i], c[i + 1], c[i + 2]);
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

void noise3_stb(benchmark::State &state)
{
	std::vector<float> c = sample_values(batch * 3, -100, 100);
	for(auto _ : state) {
		float sum = 0;
		for(int i = 0; i < batch * 3; i += 3) {
			sum += stb_perlin_noise3(c[i], c[i + 1], c[i + 2], 0, 0, 0);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

// rotation-like matrices, so that long product chains stay finite
std::vector<Matrix4x4> sample_matrices(unsigned seed)
{
	std::vector<float> angles = sample_values(batch * 3, -3.14f, 3.14f, seed);
	std::vector<Matrix4x4> mats(batch);
	for(int i = 0; i < batch; i++) {
		mats[i].rotate(Vector3(angles[i * 3], angles[i * 3 + 1], angles[i * 3 + 2]));
	}
	return mats;
}

// the same transform in glm's column-major layout
glm::mat4 to_glm(const Matrix4x4 &m)
{
	glm::mat4 res;
	for(int row = 0; row < 4; row++) {
		for(int col = 0; col < 4; col++)
			res[col][row] = m.m[row][col];
	}
	return res;
}

std::vector<glm::mat4> to_glm(const std::vector<Matrix4x4> &mats)
{
	std::vector<glm::mat4> res;
	for(const Matrix4x4 &m : mats)
		res.push_back(to_glm(m));
	return res;
}

Matrix4x4 sample_transform()
{
	Matrix4x4 xform;
	xform.translate(Vector3(1, 2, 3));
	xform.rotate(Vector3(0.3f, 0.5f, 0.7f));
	xform.scale(Vector4(2, 2, 2, 1));
	return xform;
}

// independent products: out[i] = lhs[i] * rhs[i]
void mat4_mult_linea(benchmark::State &state)
{
	std::vector<Matrix4x4> lhs = sample_matrices(1), rhs = sample_matrices(2);
	time_batch<Matrix4x4>(state, [&](int i) { return lhs[i] * rhs[i]; });
}

void mat4_mult_glm(benchmark::State &state)
{
	std::vector<glm::mat4> lhs = to_glm(sample_matrices(1)), rhs = to_glm(sample_matrices(2));
	time_batch<glm::mat4>(state, [&](int i) { return lhs[i] * rhs[i]; });
}

// a chain, as in composing transforms: each product waits for the previous one
void mat4_chain_linea(benchmark::State &state)
{
	std::vector<Matrix4x4> mats = sample_matrices(1);
	for(auto _ : state) {
		Matrix4x4 acc;
		for(const Matrix4x4 &m : mats)
			acc = acc * m;
		benchmark::DoNotOptimize(acc);
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

void mat4_chain_glm(benchmark::State &state)
{
	std::vector<glm::mat4> mats = to_glm(sample_matrices(1));
	for(auto _ : state) {
		glm::mat4 acc(1.0f);
		for(const glm::mat4 &m : mats)
			acc = acc * m;
		benchmark::DoNotOptimize(acc);
	}
	state.SetItemsProcessed(state.iterations() * batch);
}

// the class method, compiled in the library
void point_transform_linea(benchmark::State &state)
{
	std::vector<Vector3> points = sample_points<Vector3>();
	const Matrix4x4 xform = sample_transform();
	time_batch<Vector3>(state, [&](int i) { return points[i].transformed(xform); });
}

// the inline plain-layer transform on the same row-major storage
void point_transform_inline_linea(benchmark::State &state)
{
	std::vector<vec3_t> points = sample_points<vec3_t>();
	const Matrix4x4 xform = sample_transform();
	time_batch<vec3_t>(state, [&](int i) { return v3_transform(points[i], xform.m); });
}

void point_transform_glm(benchmark::State &state)
{
	std::vector<glm::vec3> points = sample_points<glm::vec3>();
	const glm::mat4 xform = to_glm(sample_transform());
	time_batch<glm::vec3>(state,
	                      [&](int i) { return glm::vec3(xform * glm::vec4(points[i], 1.0f)); });
}

} // namespace

BENCHMARK(noise3_linea)->Name("noise3/linea");
BENCHMARK(noise3_stb)->Name("noise3/stb_perlin");
BENCHMARK(mat4_mult_linea)->Name("mat4_mult/linea");
BENCHMARK(mat4_mult_glm)->Name("mat4_mult/glm");
BENCHMARK(mat4_chain_linea)->Name("mat4_chain/linea");
BENCHMARK(mat4_chain_glm)->Name("mat4_chain/glm");
BENCHMARK(point_transform_linea)->Name("point_transform/linea");
BENCHMARK(point_transform_glm)->Name("point_transform/glm");
BENCHMARK(point_transform_inline_linea)->Name("point_transform/linea_inline");

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
	PeerRatioReporter reporter("linea");
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios();
	benchmark::Shutdown();
	return 0;
}
