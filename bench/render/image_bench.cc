// Pixel operations at the demo's texture size: a separable blur and a
// combination of two 1024x512 images.
#include "image.h"

#include <benchmark/benchmark.h>
#include <vector>

// Images are filled with a repeatable byte pattern before the timed loops, which then hold just
// the pixel operations. Each iteration counts as 1024 x 512 items, so the rates are pixels per
// second and compare across kernel sizes and operations.
static Image noise_image(int w, int h)
{
	Image img;
	img.create(w, h, nullptr);
	for(int i = 0; i < w * h * 4; i++)
		img.pixels[i] = (unsigned char)(i * 131 % 251);
	return img;
}

static void BM_Convolve(benchmark::State &state)
{
	Image img = noise_image(1024, 512);
	std::vector<float> kern(state.range(0), 1.0f);
	for(auto _ : state) {
		// Both passes work in place, so each iteration blurs the previous result; the scale of 0
		// normalises the all-ones kernel, which would otherwise brighten the image.
		convolve_horiz_image(&img, kern.data(), (int)kern.size(), 0);
		convolve_vert_image(&img, kern.data(), (int)kern.size(), 0);
		benchmark::DoNotOptimize(img.pixels);
	}
	state.SetItemsProcessed(state.iterations() * 1024 * 512);
}
BENCHMARK(BM_Convolve)->Arg(3)->Arg(9)->Arg(25)->Unit(benchmark::kMillisecond);

static void BM_Combine(benchmark::State &state)
{
	Image a = noise_image(1024, 512), b = noise_image(1024, 512), dest = noise_image(1024, 512);
	ImgCombine op = (ImgCombine)state.range(0);
	for(auto _ : state) {
		combine_image(&dest, &a, &b, op, 0.5f);
		benchmark::DoNotOptimize(dest.pixels);
	}
	state.SetItemsProcessed(state.iterations() * 1024 * 512);
}
BENCHMARK(BM_Combine)->DenseRange(IMG_OP_ADD, IMG_OP_LERP)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
