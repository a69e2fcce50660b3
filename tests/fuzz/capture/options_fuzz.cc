// Any argument list (the input split at NUL bytes): refused with a reason, or options
// within the limits the rest of the capture relies on.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<std::string> words = {"gourdfall-capture"};
	std::string word;
	for(size_t i = 0; i < size && words.size() < 64; i++) {
		if(data[i]) {
			word += (char)data[i];
			continue;
		}
		words.push_back(word);
		word.clear();
	}
	if(!word.empty()) words.push_back(word);
	std::vector<char *> argv;
	for(std::string &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	CaptureOptions opt;
	std::string error;
	if(!parse_capture_options((int)words.size(), argv.data(), &opt, &error)) {
		if(error.empty()) abort();
		return 0;
	}
	if(opt.help || opt.version) return 0; // they win over everything else
	if(opt.fps.den < 1 || opt.fps.num < opt.fps.den || opt.fps.num > 240 * opt.fps.den) abort();
	if(opt.width < 1 || opt.width > 16384 || opt.height < 1 || opt.height > 16384) abort();
	if(!std::isfinite(opt.from) || opt.from < 0) abort();
	if(opt.to >= 0 && opt.to <= opt.from) abort();
	// a join takes its stretch, size and encoding from the segments, none from the options
	CaptureOptions plain;
	if(opt.joining && (!(opt.fps == plain.fps) || opt.width != plain.width ||
	                   opt.height != plain.height || opt.from != plain.from || opt.to != plain.to ||
	                   opt.segments || opt.jobs || !opt.png_dir.empty() || !opt.progress.empty() ||
	                   opt.preset != plain.preset || opt.supersample != 1 || opt.audio_rate)) {
		abort();
	}
	if(opt.jobs < 0 || opt.jobs > 64 || (opt.jobs && opt.segments)) abort();
	if(opt.segment < 0 || opt.segment > opt.segments || (opt.segments && opt.segment < 1)) abort();
	if(opt.joining != !opt.join.empty()) abort();
	if(opt.output.empty() && opt.png_dir.empty()) abort();
	return 0;
}
