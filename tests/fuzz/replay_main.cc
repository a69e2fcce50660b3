// Runs a fuzz target's entry function over saved inputs without libFuzzer, so the normal
// build replays every seed and every regression input. Arguments are files or directories
// of files; a directory that does not exist holds nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
	std::vector<fs::path> inputs;
	for(int i = 1; i < argc; i++) {
		if(fs::is_directory(argv[i])) {
			for(const fs::directory_entry &e : fs::directory_iterator(argv[i])) {
				if(e.is_regular_file()) inputs.push_back(e.path());
			}
		} else if(fs::exists(argv[i])) {
			inputs.push_back(argv[i]);
		}
	}
	std::sort(inputs.begin(), inputs.end());
	if(inputs.empty()) {
		fprintf(stderr, "no inputs to replay\n");
		return 1;
	}

	if(LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
	for(const fs::path &p : inputs) {
		std::ifstream in(p, std::ios::binary);
		std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		fprintf(stderr, "replaying %s (%zu bytes)\n", p.c_str(), data.size());
		LLVMFuzzerTestOneInput((const uint8_t *)data.data(), data.size());
	}
	fprintf(stderr, "%zu inputs replayed\n", inputs.size());
	return 0;
}
