// Reading the segments' tags through ffprobe, checking that they make one whole stretch,
// and the join itself.
#include "capture_join.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "capture_audio.h"
#include "capture_encoder.h"
#include "capture_encoding.h"
#include "capture_files.h"
#include "capture_process.h"

namespace fs = std::filesystem;

// the sound of what was rendered goes out even after a stop signal
static const volatile sig_atomic_t never_stop = 0;

struct Segment {
	std::string file;
	SegmentTags tags;
	long frames; // packets in the file: the frames it really holds
};

// key=value lines from ffprobe's default writer, the "TAG:" taken off
static std::map<std::string, std::string> entries(const std::string &text)
{
	std::map<std::string, std::string> found;
	size_t start = 0;
	while(start < text.size()) {
		size_t end = text.find('\n', start);
		std::string line = text.substr(start, end == std::string::npos ? end : end - start);
		if(line.rfind("TAG:", 0) == 0) line = line.substr(4);
		size_t eq = line.find('=');
		if(eq != std::string::npos) found[line.substr(0, eq)] = line.substr(eq + 1);
		if(end == std::string::npos) break;
		start = end + 1;
	}
	return found;
}

static bool read_segment(const std::string &file, Segment *seg, std::string *error)
{
	std::string out;
	if(!read_process({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0",
	                  "-show_entries", "stream=nb_read_packets:format_tags", "-of",
	                  "default=noprint_wrappers=1", "file:" + file},
	                 &out, error)) {
		*error = "cannot read the segment " + file + ": " + *error;
		return false;
	}
	auto e = entries(out);
	SegmentTags &t = seg->tags;
	std::string video = e["gourdfall_video"];
	if(sscanf(e["gourdfall_segment"].c_str(), "%d/%d", &t.k, &t.n) != 2 ||
	   sscanf(e["gourdfall_frames"].c_str(), "%ld-%ld", &t.first, &t.end) != 2 ||
	   !parse_preset(video.substr(0, video.find(' ')).c_str(), &t.preset)) {
		*error = file + " is not a segment made by gourdfall-capture --segment";
		return false;
	}
	t.stretch = e["gourdfall_stretch"];
	t.audio_rate = atoi(e["gourdfall_audio_rate"].c_str());
	t.video = video;
	seg->file = file;
	seg->frames = atol(e["nb_read_packets"].c_str());
	return true;
}

static std::string name(const Segment &s)
{
	return "segment " + std::to_string(s.tags.k) + "/" + std::to_string(s.tags.n) + " (" + s.file +
	       ")";
}

// Segments 1 to N once each, of one stretch and one encoding, each whole; sorted.
static bool check_segments(std::vector<Segment> *segs, bool up_to_first_short, std::string *error)
{
	std::sort(segs->begin(), segs->end(),
	          [](const Segment &a, const Segment &b) { return a.tags.k < b.tags.k; });
	const SegmentTags &one = segs->front().tags;
	for(const Segment &s : *segs) {
		if(s.tags.n != one.n || s.tags.stretch != one.stretch) {
			*error = name(s) + " is from another capture than " + name(segs->front());
			return false;
		}
		if(s.tags.video != one.video || s.tags.audio_rate != one.audio_rate) {
			*error = name(s) + " was encoded otherwise than " + name(segs->front());
			return false;
		}
	}
	// an interrupted capture's segments run from the first, those after it not begun
	int expected = up_to_first_short ? (int)segs->size() : one.n;
	for(int k = 1; k <= expected; k++) {
		auto count = std::count_if(segs->begin(), segs->end(),
		                           [k](const Segment &s) { return s.tags.k == k; });
		if(count != 1) {
			*error = "segment " + std::to_string(k) + "/" + std::to_string(one.n) +
			         (count ? " is given twice" : " is missing");
			return false;
		}
	}
	for(size_t i = 0; i < segs->size(); i++) {
		Segment &s = (*segs)[i];
		long planned = s.tags.end - s.tags.first;
		if(s.frames == planned) continue;
		if(!up_to_first_short || s.frames > planned) {
			*error = name(s) + " holds " + std::to_string(s.frames) + " frames of its " +
			         std::to_string(planned) + ": it was not finished";
			return false;
		}
		segs->resize(s.frames ? i + 1 : i);
		break;
	}
	if(segs->empty()) {
		*error = "no frames were captured";
		return false;
	}
	return true;
}

static std::string quoted_for_concat(const std::string &path)
{
	std::string q = "'";
	for(char c : path)
		q += c == '\'' ? std::string("'\\''") : std::string(1, c);
	return q + "'";
}

// Each file's length given, so the next starts exactly where it ends.
static bool write_concat_list(const std::string &list, const std::vector<Segment> &segs,
                              FrameRate fps)
{
	std::ofstream out(list);
	out << "ffconcat version 1.0\n";
	for(const Segment &s : segs) {
		long long usec = (s.frames * fps.den * 2000000LL + fps.num) / (2LL * fps.num);
		char duration[48];
		snprintf(duration, sizeof duration, "%lld.%06lld", usec / 1000000, usec % 1000000);
		out << "file " << quoted_for_concat(fs::absolute(s.file).string()) << "\nduration "
		    << duration << "\n";
	}
	out.close();
	return !out.fail();
}

static bool parse_stretch(const std::string &tag, CaptureStretch *whole)
{
	char from[64], fps[64];
	long frames, num, den = 1;
	if(sscanf(tag.c_str(), "from %63s fps %63s frames %ld", from, fps, &frames) != 3) return false;
	if(sscanf(fps, "%ld/%ld", &num, &den) < 1 || num <= 0 || den <= 0) return false;
	*whole = {atof(from), FrameRate(num, den), frames};
	return true;
}

// The sound of frames [0, frames) of the stretch into the encoder, in blocks.
static bool send_sound(SoundtrackReader &audio, const std::string &soundtrack,
                       const CaptureStretch &whole, long frames, FfmpegEncoder *encoder,
                       std::string *error)
{
	long left = whole.sample_at(frames, audio.rate()) - whole.sample_at(0, audio.rate());
	if(!audio.skip(whole.sample_at(0, audio.rate()), &never_stop)) {
		*error = "the soundtrack " + soundtrack + " gave no samples";
		return false;
	}
	std::vector<short> block(8192 * audio.channels());
	while(left > 0) {
		long n = std::min(left, 8192L);
		if(!audio.read(block.data(), n)) {
			*error = "the soundtrack " + soundtrack + " gave no samples";
			return false;
		}
		if(!encoder->write_audio(block.data(), n)) {
			*error = encoder->error();
			return false;
		}
		left -= n;
	}
	return true;
}

bool join_segments(const JoinRequest &request, long *frames, std::string *error)
{
	std::vector<Segment> segs;
	for(const std::string &file : request.segments) {
		Segment s;
		if(read_segment(file, &s, error)) {
			segs.push_back(s);
		} else if(!request.up_to_first_short) {
			return false;
		}
		// after a stop, in order: up to the first not begun, or cut short
		bool short_one = !segs.empty() && segs.back().frames < s.tags.end - s.tags.first;
		if(request.up_to_first_short && (segs.empty() || segs.back().file != file || short_one)) {
			break;
		}
	}
	if(segs.empty()) {
		if(request.up_to_first_short) *error = "no frames were captured";
		return false;
	}
	if(!check_segments(&segs, request.up_to_first_short, error)) return false;
	if(!check_container(request.output, segs.front().tags.preset, false, error)) return false;
	CaptureStretch whole;
	if(!parse_stretch(segs.front().tags.stretch, &whole)) {
		*error = segs.front().file + " names no stretch it belongs to";
		return false;
	}
	*frames = 0;
	for(const Segment &s : segs)
		*frames += s.frames;

	SoundtrackReader audio;
	if(!audio.open(request.soundtrack.c_str())) {
		*error =
		    "cannot decode the soundtrack " + request.soundtrack + ": " + audio.failure_reason();
		return false;
	}

	bool to_stdout = request.output == "-";
	OutputFile file; // outlives ffmpeg
	if(!to_stdout && !file.create(request.output, request.force, error)) return false;
	std::string written = to_stdout ? "-" : file.temporary();
	fs::path list_dir =
	    request.work_dir.empty() ? fs::temp_directory_path() : fs::path(request.work_dir);
	std::string list =
	    (list_dir / (".segments-" + std::to_string(getpid()) + ".ffconcat")).string();
	if(!write_concat_list(list, segs, whole.fps)) {
		*error = "cannot write the list of segments " + list;
		unlink(list.c_str());
		return false;
	}
	FfmpegEncoder encoder;
	std::string sound_error;
	std::vector<std::string> args =
	    join_arguments(list, written, request.output, segs.front().tags.preset, audio.channels(),
	                   audio.rate(), segs.front().tags.audio_rate);
	bool ok = encoder.start(args, 0, audio.channels()) &&
	          send_sound(audio, request.soundtrack, whole, *frames, &encoder, &sound_error);
	ok = encoder.finish() && ok;
	unlink(list.c_str());
	if(!ok) {
		*error = !sound_error.empty() ? sound_error : encoder.error();
		return false;
	}
	return to_stdout || file.commit(error);
}
