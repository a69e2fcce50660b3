// Decoding the same 1024 x 512 PNG and JPEG files with picta and with stb_image, side by side,
// followed by the time ratios (picta / stb_image; below 1 means picta is faster).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <vector>
#include <stb/stb_image.h>
#include "peer_ratio_reporter.h"
#include "picta2.h"

namespace {

// One generated picture is written to the working directory as a PNG and a JPEG, and each
// iteration then loads one of them by name, so file access and freeing the pixels count towards
// both decoders' times. The two sides of a case ask for the same channel count. Their names share
// the text before the slash, which is how the reporter finds the pairs.
const int width = 1024, height = 512;
const char *const png_name = "decode_bench.png";
const char *const jpg_name = "decode_bench.jpg";

// a photo-like picture: smooth shading with a little deterministic noise
void write_inputs()
{
	std::vector<unsigned char> pix(width * height * 3);
	unsigned int seed = 1;
	for(int y = 0; y < height; y++) {
		for(int x = 0; x < width; x++) {
			// Unsigned overflow wraps, so the fixed seed yields the same picture on every run; the
			// noise comes from the upper bits and lies in 0..8.
			seed = seed * 1103515245 + 12345;
			int noise = (seed >> 16) % 9;
			unsigned char *p = pix.data() + (y * width + x) * 3;
			// The mask wraps rather than clamps: x = 1023 with noise 8 gives 255 + 8 = 263, stored
			// as 7.
			p[0] = (x / 4 + noise) & 0xff;
			p[1] = (y / 2 + noise) & 0xff;
			p[2] = ((x + y) / 6 + noise) & 0xff;
		}
	}
	if(img_save_pixels(png_name, pix.data(), width, height, IMG_FMT_RGB24) == -1 ||
	   img_save_pixels(jpg_name, pix.data(), width, height, IMG_FMT_RGB24) == -1) {
		fprintf(stderr, "decode_bench: cannot write the input files\n");
		exit(1);
	}
}

void picta_decode(benchmark::State &state, const char *fname, img_fmt fmt)
{
	for(auto _ : state) {
		int w, h;
		void *pix = img_load_pixels(fname, &w, &h, fmt);
		// A run marked as failed is skipped by the reporter, so its case prints no ratio.
		if(!pix) state.SkipWithError("img_load_pixels failed");
		benchmark::DoNotOptimize(pix);
		img_free_pixels(pix);
	}
}

void stb_decode(benchmark::State &state, const char *fname, int channels)
{
	for(auto _ : state) {
		int w, h, n;
		unsigned char *pix = stbi_load(fname, &w, &h, &n, channels);
		if(!pix) state.SkipWithError("stbi_load failed");
		benchmark::DoNotOptimize(pix);
		stbi_image_free(pix);
	}
}

} // namespace

// Name replaces the default "picta_decode/png_rgb", whose part after the slash would not start
// with "picta" and so would never be paired.
BENCHMARK_CAPTURE(picta_decode, png_rgb, png_name, IMG_FMT_RGB24)
    ->Name("png_rgb/picta")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stb_decode, png_rgb, png_name, 3)
    ->Name("png_rgb/stb_image")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(picta_decode, png_rgba, png_name, IMG_FMT_RGBA32)
    ->Name("png_rgba/picta")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stb_decode, png_rgba, png_name, 4)
    ->Name("png_rgba/stb_image")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(picta_decode, jpeg_rgb, jpg_name, IMG_FMT_RGB24)
    ->Name("jpeg_rgb/picta")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stb_decode, jpeg_rgb, jpg_name, 3)
    ->Name("jpeg_rgb/stb_image")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(picta_decode, jpeg_rgba, jpg_name, IMG_FMT_RGBA32)
    ->Name("jpeg_rgba/picta")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(stb_decode, jpeg_rgba, jpg_name, 4)
    ->Name("jpeg_rgba/stb_image")
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
	write_inputs();
	benchmark::Initialize(&argc, argv);
	PeerRatioReporter reporter("picta");
	benchmark::RunSpecifiedBenchmarks(&reporter);
	// The times exist only once RunSpecifiedBenchmarks has returned.
	reporter.print_ratios(); // goal: at most 1.00
	benchmark::Shutdown();
	return 0;
}
