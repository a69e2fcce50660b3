// Reads the WAV files that OpenAL Soft's wave backend writes (16-bit PCM or
// 32-bit float), as interleaved samples in [-1, 1].
#ifndef TESTS_WAV_FILE_H_
#define TESTS_WAV_FILE_H_

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct WavFile {
	int channels = 0, rate = 0;
	std::vector<float> samples; // interleaved

	size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// False when the file is missing or not a WAV file this reader knows.
inline bool read_wav(const std::string &path, WavFile *wav)
{
	std::ifstream in(path, std::ios::binary);
	std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
	                                 std::istreambuf_iterator<char>());
	if(bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) ||
	   memcmp(bytes.data() + 8, "WAVE", 4)) {
		return false;
	}
	auto u16 = [&](size_t at) { return (unsigned)bytes[at] | (unsigned)bytes[at + 1] << 8; };
	auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };

	int format = 0, bits = 0;
	size_t pos = 12;
	while(pos + 8 <= bytes.size()) {
		size_t size = u32(pos + 4), body = pos + 8;
		if(!memcmp(bytes.data() + pos, "fmt ", 4) && body + 16 <= bytes.size()) {
			format = u16(body);
			wav->channels = u16(body + 2);
			wav->rate = u32(body + 4);
			bits = u16(body + 14);
			if(format == 0xfffe && body + 26 <= bytes.size()) format = u16(body + 24);
		} else if(!memcmp(bytes.data() + pos, "data", 4)) {
			// a writer killed early leaves the size unset: take what is there
			size_t end = size && body + size <= bytes.size() ? body + size : bytes.size();
			if(format == 1 && bits == 16) {
				for(size_t i = body; i + 2 <= end; i += 2) {
					wav->samples.push_back((int16_t)u16(i) / 32768.0f);
				}
			} else if(format == 3 && bits == 32) {
				for(size_t i = body; i + 4 <= end; i += 4) {
					uint32_t word = u32(i);
					float f;
					memcpy(&f, &word, 4);
					wav->samples.push_back(f);
				}
			} else {
				return false;
			}
			return wav->channels > 0;
		}
		pos = body + size + (size & 1);
	}
	return false;
}

#endif
