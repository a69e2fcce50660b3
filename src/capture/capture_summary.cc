// The closing line, from ffprobe's flat writer: one "section.path=value" line per entry.
#include "capture_summary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "capture_process.h"

// Describes a finished file in one line. The probe asks for container, streams and the size of
// every packet; read_process runs it, entries turns the flat lines into a map, and summary_of
// picks the first video and audio stream and joins their parts. The video's bit rate is worked out
// from the packet sizes rather than read from the report. summary_of runs nothing itself, so it
// can be given any report text.
std::vector<std::string> summary_probe_arguments(const std::string &file)
{
	return {"ffprobe",
	        "-v",
	        "error",
	        "-show_entries",
	        "format=format_name,duration:format_tags=major_brand:stream=codec_type,codec_name,"
	        "profile,level,width,height,r_frame_rate,avg_frame_rate,sample_rate:packet=stream_"
	        "index,size",
	        "-of",
	        "flat",
	        "file:" + file};
}

using Entries = std::map<std::string, std::string>;

// key -> value, the quotes around text values taken off
static Entries entries(const std::string &text)
{
	Entries found;
	size_t start = 0;
	while(start < text.size()) {
		size_t end = text.find('\n', start);
		std::string line = text.substr(start, end == std::string::npos ? end : end - start);
		size_t eq = line.find('=');
		// A line without '=' is skipped, and a repeated key keeps its last value.
		if(eq != std::string::npos) {
			std::string value = line.substr(eq + 1);
			// The size test keeps a lone quote from counting as both the opening and the closing
			// one.
			if(value.size() >= 2 && value.front() == '"' && value.back() == '"') {
				value = value.substr(1, value.size() - 2);
			}
			found[line.substr(0, eq)] = value;
		}
		if(end == std::string::npos) break;
		start = end + 1;
	}
	return found;
}

// `fmt` must take exactly one double; the result is cut at 63 characters.
static std::string format(const char *fmt, double value)
{
	char text[64];
	snprintf(text, sizeof text, fmt, value);
	return text;
}

static std::string container(const Entries &e)
{
	auto at = [&](const char *key) {
		auto it = e.find(key);
		return it == e.end() ? std::string() : it->second;
	};
	std::string name = at("format.format_name");
	// ffprobe names a demuxer by a list, such as "matroska,webm" or "mov,mp4,m4a,...", hence the
	// search within it. MOV and MP4 share one list, so the major brand decides between them.
	if(name.find("matroska") != std::string::npos) return "Matroska";
	if(name.find("mp4") != std::string::npos) {
		return at("format.tags.major_brand").rfind("qt", 0) == 0 ? "MOV" : "MP4";
	}
	if(name == "nut") return "NUT";
	return name;
}

static std::string codec(const std::string &name)
{
	static const std::map<std::string, std::string> names = {
	    {"h264", "H.264"}, {"hevc", "H.265"}, {"ffv1", "FFV1"}, {"aac", "AAC"}, {"flac", "FLAC"}};
	// A codec not in the table is shown in capitals: "opus" becomes "OPUS".
	auto it = names.find(name);
	if(it != names.end()) return it->second;
	std::string upper = name;
	for(char &c : upper)
		c = (char)toupper((unsigned char)c);
	return upper;
}

// "30/1" -> 30, "30000/1001" -> 29.97...; 0 if not a rate
static double rate(const std::string &ratio)
{
	double num = 0, den = 0;
	// ffprobe's "0/0" for an unknown rate ends here as 0, without a division by zero.
	if(sscanf(ratio.c_str(), "%lf/%lf", &num, &den) != 2 || den <= 0) return 0;
	return num / den;
}

static std::string bit_rate(double bits)
{
	return bits >= 1e6 ? format("%.1f Mb/s", bits / 1e6) : format("%.0f kb/s", bits / 1e3);
}

// "1:48.000", or "1:02:03.500" from an hour on
static std::string duration(double seconds)
{
	// Rounded to whole milliseconds before the split, so that the carry reaches the minutes:
	// 59.9996 s gives "1:00.000", not "0:60.000".
	long msec = std::lround(seconds * 1000);
	long h = msec / 3600000, m = msec / 60000 % 60, s = msec / 1000 % 60, ms = msec % 1000;
	char text[48];
	if(h) {
		snprintf(text, sizeof text, "%ld:%02ld:%02ld.%03ld", h, m, s, ms);
	} else {
		snprintf(text, sizeof text, "%ld:%02ld.%03ld", m, s, ms);
	}
	return text;
}

static std::string video_part(const Entries &e, const std::string &s, long long bytes, long packets)
{
	auto at = [&](const std::string &key) {
		auto it = e.find(s + key);
		return it == e.end() ? std::string() : it->second;
	};
	std::string text = codec(at("codec_name"));
	std::string profile = at("profile");
	if(!profile.empty() && profile != "unknown") text += " " + profile;
	int level = atoi(at("level").c_str());
	// H.264 levels come as ten times their number, so 41 is shown as 4.1; 9 stands for level 1b.
	if(at("codec_name") == "h264" && level > 0) {
		text += level == 9 ? " 1b"
		                   : " " + std::to_string(level / 10) + "." + std::to_string(level % 10);
	}
	text += ", " + at("width") + "x" + at("height");
	double fps = rate(at("r_frame_rate"));
	text += ", " + format("%.4g", fps) + " fps " +
	        (at("r_frame_rate") == at("avg_frame_rate") ? "CFR" : "VFR");
	// Average packet size times frame rate, taking one packet as one frame: 1,000,000 bytes in 60
	// packets at 30 fps give 4.0 Mb/s. Without a rate or packets the figure is left out.
	if(fps > 0 && packets > 0) text += ", " + bit_rate(bytes * 8.0 * fps / packets);
	return text;
}

static std::string audio_part(const Entries &e, const std::string &s)
{
	auto at = [&](const std::string &key) {
		auto it = e.find(s + key);
		return it == e.end() ? std::string() : it->second;
	};
	std::string text = codec(at("codec_name"));
	// Profile "LC" gives "AAC-LC".
	if(at("codec_name") == "aac" && !at("profile").empty()) text += "-" + at("profile");
	return text + " " + format("%g", atof(at("sample_rate").c_str()) / 1000) + " kHz";
}

std::string summary_of(const std::string &name, const std::string &probed)
{
	Entries e = entries(probed);
	// the first stream of each kind, and the bytes and packets of the video's
	std::string video, audio;
	for(int k = 0; e.count("streams.stream." + std::to_string(k) + ".codec_type"); k++) {
		std::string s = "streams.stream." + std::to_string(k) + ".";
		const std::string &type = e[s + "codec_type"];
		// The video is kept as a bare number because the packets' stream_index is compared with it
		// below; the audio needs only its key prefix.
		if(type == "video" && video.empty()) video = std::to_string(k);
		if(type == "audio" && audio.empty()) audio = s;
	}
	long long bytes = 0;
	long packets = 0;
	// Packets of all streams share one numbering, so those of other streams are passed over and
	// the first missing number ends the count.
	for(long k = 0;; k++) {
		std::string p = "packets.packet." + std::to_string(k) + ".";
		auto index = e.find(p + "stream_index");
		if(index == e.end()) break;
		if(index->second != video) continue;
		bytes += atoll(e[p + "size"].c_str());
		packets++;
	}
	std::string line = name + ": " + container(e);
	line += video.empty() ? ", no video"
	                      : ", " + video_part(e, "streams.stream." + video + ".", bytes, packets);
	line += audio.empty() ? ", no sound" : ", " + audio_part(e, audio);
	// A missing duration reads as an empty text, which atof turns into 0, shown as "0:00.000".
	return line + ", " + duration(atof(e["format.duration"].c_str()));
}

bool read_summary(const std::string &file, std::string *line, std::string *error)
{
	std::string out;
	if(!read_process(summary_probe_arguments(file), &out, error)) return false;
	*line = summary_of(file, out);
	return true;
}

// A summary that cannot be read is only reported on stderr; the caller gets no result to act on.
void print_summary(const std::string &file)
{
	std::string line, error;
	if(read_summary(file, &line, &error)) {
		fprintf(stderr, "gourdfall-capture: %s\n", line.c_str());
	} else {
		fprintf(stderr, "gourdfall-capture: cannot read %s back for its summary: %s\n",
		        file.c_str(), error.c_str());
	}
}
