// What ffprobe and ffmpeg see in a capture's output: stream entries, packet times, the
// frames decoded to RGB, the sound decoded to 16-bit samples and x264's own record of its
// settings.
#ifndef TESTS_CAPTURE_PROBE_H_
#define TESTS_CAPTURE_PROBE_H_

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Everything a shell command writes to its standard output.
inline std::string command_output(const std::string &cmd)
{
	std::string out;
	FILE *p = popen(cmd.c_str(), "r");
	char block[65536];
	size_t got;
	while(p && (got = fread(block, 1, sizeof block, p)) > 0)
		out.append(block, got);
	if(p) pclose(p);
	return out;
}

// ffprobe's view of one stream: "v:0" or "a:0" -> key=value of every entry asked for
inline std::map<std::string, std::string> probe(const std::filesystem::path &file,
                                                const std::string &stream)
{
	std::string cmd = "ffprobe -v error -count_frames -select_streams " + stream +
	                  " -show_entries stream=codec_name,pix_fmt,width,height,r_frame_rate,"
	                  "avg_frame_rate,nb_read_frames,duration,start_time,sample_rate,channels,"
	                  "profile,level,color_space,color_primaries,color_transfer,color_range,"
	                  "bit_rate:format=format_name,nb_streams,bit_rate"
	                  " -of default=noprint_wrappers=1 '" +
	                  file.string() + "'";
	std::map<std::string, std::string> entries;
	std::string out = command_output(cmd);
	size_t start = 0, nl;
	while((nl = out.find('\n', start)) != std::string::npos) {
		std::string s = out.substr(start, nl - start);
		size_t eq = s.find('=');
		if(eq != std::string::npos && !entries.count(s.substr(0, eq))) {
			entries[s.substr(0, eq)] = s.substr(eq + 1);
		}
		start = nl + 1;
	}
	return entries;
}

inline double number(const std::map<std::string, std::string> &m, const char *key)
{
	auto it = m.find(key);
	return it == m.end() ? NAN : atof(it->second.c_str());
}

// Every frame decoded to RGB, top row first; `filter` decodes otherwise (e.g. a matrix).
inline std::vector<std::string> decoded_frames(const std::filesystem::path &file, int width,
                                               int height, const std::string &filter = "")
{
	std::string raw = command_output("ffmpeg -v error -i '" + file.string() + "' " +
	                                 (filter.empty() ? "" : "-vf " + filter + " ") +
	                                 "-f rawvideo -pix_fmt rgb24 pipe:1");
	std::vector<std::string> frames;
	size_t size = (size_t)width * height * 3;
	for(size_t at = 0; at + size <= raw.size(); at += size)
		frames.push_back(raw.substr(at, size));
	return frames;
}

// The sound decoded to interleaved 16-bit samples, as raw bytes.
inline std::string decoded_sound(const std::filesystem::path &file)
{
	return command_output("ffmpeg -v error -i '" + file.string() +
	                      "' -map 0:a:0 -f s16le -acodec pcm_s16le pipe:1");
}

// The settings x264 wrote into the stream, once per encoder run (each segment's first frame
// carries its own), in the order found: its "options: ..." text without the options named
// in `left_out`.
inline std::vector<std::string> x264_settings(const std::filesystem::path &file,
                                              const std::vector<std::string> &left_out)
{
	std::ifstream in(file, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	std::vector<std::string> found;
	const std::string mark = "x264 - core ", options = "options: ";
	for(size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
		// the text is ended by a zero byte, as x264 writes it
		std::string text = bytes.substr(at, bytes.find('\0', at) - at);
		size_t start = text.find(options);
		if(start == std::string::npos) continue;
		std::istringstream words(text.substr(start + options.size()));
		std::string word, kept;
		while(words >> word) {
			std::string key = word.substr(0, word.find('='));
			if(std::find(left_out.begin(), left_out.end(), key) == left_out.end())
				kept += (kept.empty() ? "" : " ") + word;
		}
		found.push_back(kept);
	}
	return found;
}

// Mean absolute difference of two pictures' bytes.
inline double mean_difference(const std::string &a, const std::string &b)
{
	if(a.size() != b.size() || a.empty()) return INFINITY;
	double sum = 0;
	for(size_t i = 0; i < a.size(); i++)
		sum += std::abs((unsigned char)a[i] - (unsigned char)b[i]);
	return sum / a.size();
}

#endif
