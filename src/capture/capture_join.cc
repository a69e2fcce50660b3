// Opening and probing the segments, checking that they make one whole stretch, and the
// join itself.
#include "capture_join.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "capture_audio.h"
#include "capture_encoder.h"
#include "capture_encoding.h"
#include "capture_process.h"
#include "capture_segment_check.h"
#include "capture_signals.h"

namespace fs = std::filesystem;

// the sound of what was rendered goes out even after a stop signal
static const volatile sig_atomic_t never_stop = 0;

struct Segment {
	std::string file;
	std::string link; // its name in the private folder, as the list gives it
	SegmentProbe probe;
	dev_t device;
	ino_t inode;
};

// A folder of our own for the links and the list, removed with everything in it.
class PrivateFolder {
  public:
	~PrivateFolder()
	{
		if(path.empty()) return;
		if(cleaned_by_signal) clean_up_with(nullptr);
		std::error_code ec;
		fs::remove_all(path, ec);
	}
	bool make(const std::string &inside, std::string *error)
	{
		std::string place = inside;
		if(place.empty() && !system_temporary_folder(&place, error)) return false;
		std::string templ = (fs::path(place) / "gourdfall-join-XXXXXX").string();
		std::vector<char> buf(templ.begin(), templ.end());
		buf.push_back(0);
		if(!mkdtemp(buf.data())) {
			*error = "cannot make a folder for the join in " + place + ": " + strerror(errno);
			return false;
		}
		path = buf.data();
		if(inside.empty()) {
			argv = {"/bin/rm", "-rf", path};
			for(std::string &a : argv)
				argp.push_back(a.data());
			argp.push_back(nullptr);
			clean_up_with(argp.data());
			cleaned_by_signal = true;
		}
		return true;
	}
	std::string path;

  private:
	std::vector<std::string> argv;
	std::vector<char *> argp;
	bool cleaned_by_signal = false;
};

bool system_temporary_folder(std::string *path, std::string *error)
{
	std::error_code ec;
	fs::path found = fs::temp_directory_path(ec);
	if(ec) {
		const char *tmpdir = getenv("TMPDIR");
		*error = "cannot use the temporary folder " + std::string(tmpdir ? tmpdir : "/tmp") + ": " +
		         ec.message();
		return false;
	}
	*path = found.string();
	return true;
}

// Opened as the show opens its data: a regular file, found without waiting on a FIFO.
static bool open_segment(const std::string &file, Segment *seg, std::string *error)
{
	int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	struct stat st;
	if(fd == -1 || fstat(fd, &st) == -1) {
		*error = "cannot read the segment " + file + ": " + strerror(errno);
		if(fd != -1) close(fd);
		return false;
	}
	close(fd);
	if(!S_ISREG(st.st_mode)) {
		*error = "cannot read the segment " + file + ": not a regular file";
		return false;
	}
	seg->file = file;
	seg->device = st.st_dev;
	seg->inode = st.st_ino;
	return true;
}

// Through its link: the name the user gave goes nowhere but to the kernel.
static bool probe_segment(Segment *seg, float show_length, std::string *error)
{
	std::string out;
	if(!read_process(segment_probe_arguments(seg->link), &out, error)) {
		*error = "cannot read the segment " + seg->file + ": " + *error;
		return false;
	}
	if(!read_segment_probe(out, show_length, &seg->probe, error)) {
		*error = seg->file + " " + *error;
		return false;
	}
	return true;
}

static std::string name(const Segment &s)
{
	return "segment " + std::to_string(s.probe.tags.k) + "/" + std::to_string(s.probe.tags.n) +
	       " (" + s.file + ")";
}

static long planned(const Segment &s)
{
	return s.probe.tags.end - s.probe.tags.first;
}

// Segments 1 to N once each, of one stretch and one encoding, each whole; sorted.
static bool check_segments(std::vector<Segment> *segs, bool up_to_first_short, std::string *error)
{
	std::sort(segs->begin(), segs->end(),
	          [](const Segment &a, const Segment &b) { return a.probe.tags.k < b.probe.tags.k; });
	const SegmentTags &one = segs->front().probe.tags;
	for(const Segment &s : *segs) {
		if(s.probe.tags.n != one.n || s.probe.tags.stretch != one.stretch) {
			*error = name(s) + " is from another capture than " + name(segs->front());
			return false;
		}
		if(s.probe.tags.video != one.video || s.probe.tags.audio_rate != one.audio_rate) {
			*error = name(s) + " was encoded otherwise than " + name(segs->front());
			return false;
		}
	}
	// an interrupted capture's segments run from the first, those after it not begun
	int expected = up_to_first_short ? (int)segs->size() : one.n;
	for(int k = 1; k <= expected; k++) {
		auto count = std::count_if(segs->begin(), segs->end(),
		                           [k](const Segment &s) { return s.probe.tags.k == k; });
		if(count != 1) {
			*error = "segment " + std::to_string(k) + "/" + std::to_string(one.n) +
			         (count ? " is given twice" : " is missing");
			return false;
		}
	}
	for(size_t i = 0; i < segs->size(); i++) {
		Segment &s = (*segs)[i];
		if(s.probe.frames == planned(s)) continue;
		if(!up_to_first_short) {
			*error = name(s) + " holds " + std::to_string(s.probe.frames) + " frames of its " +
			         std::to_string(planned(s)) + ": it was not finished";
			return false;
		}
		segs->resize(s.probe.frames ? i + 1 : i);
		break;
	}
	if(segs->empty()) {
		*error = "no frames were captured";
		return false;
	}
	return true;
}

// frames / fps in microseconds, rounded, in whole numbers that cannot overflow for a rate
// the options take: the quotient and the remainder apart
static std::string duration_text(long frames, FrameRate fps)
{
	long long whole = (long long)frames * fps.den / fps.num,
	          rest = (long long)frames * fps.den % fps.num;
	long long usec = (rest * 2000000 + fps.num) / (2LL * fps.num);
	char text[48];
	snprintf(text, sizeof text, "%lld.%06lld", whole + usec / 1000000, usec % 1000000);
	return text;
}

// Each file's length given, so the next starts exactly where it ends. Created new, in our
// own folder: nothing in its place is ever written through.
static bool write_concat_list(const std::string &list, const std::vector<Segment> &segs,
                              FrameRate fps)
{
	std::string text = "ffconcat version 1.0\n";
	for(const Segment &s : segs)
		text += "file " + fs::path(s.link).filename().string() + "\nduration " +
		        duration_text(s.probe.frames, fps) + "\n";
	int fd = open(list.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	if(fd == -1) return false;
	bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
	return close(fd) == 0 && ok;
}

// The sound of frames [0, frames) of the stretch into the encoder, in blocks.
static bool send_sound(SoundtrackReader &audio, const JoinRequest &request,
                       const CaptureStretch &whole, long frames, FfmpegEncoder *encoder,
                       std::string *error)
{
	const volatile sig_atomic_t *stop = request.stop ? request.stop : &never_stop;
	long left = whole.sample_at(frames, audio.rate()) - whole.sample_at(0, audio.rate());
	if(!audio.skip(whole.sample_at(0, audio.rate()), stop)) {
		*error =
		    *stop ? stopped_by_what() : "the soundtrack " + request.soundtrack + " gave no samples";
		return false;
	}
	std::vector<short> block(8192 * audio.channels());
	while(left > 0) {
		if(*stop) {
			*error = stopped_by_what();
			return false;
		}
		long n = std::min(left, 8192L);
		if(!audio.read(block.data(), n)) {
			*error = "the soundtrack " + request.soundtrack + " gave no samples";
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

// Every segment opened and probed, in the order given; after a stop, up to the first not
// begun or cut short.
static bool read_segments(const JoinRequest &request, const std::string &folder,
                          std::vector<Segment> *segs, std::string *error)
{
	for(const std::string &file : request.segments) {
		if(request.stop && *request.stop) {
			*error = stopped_by_what();
			return false;
		}
		Segment s;
		s.link = folder + "/segment-" + std::to_string(segs->size() + 1) + ".nut";
		bool ok = open_segment(file, &s, error);
		if(ok && symlink(fs::absolute(file).c_str(), s.link.c_str()) != 0) {
			*error =
			    "cannot link to the segment " + file + " in " + folder + ": " + strerror(errno);
			return false;
		}
		ok = ok && probe_segment(&s, request.show_length, error);
		if(!ok && !request.up_to_first_short) return false;
		if(!ok) break;
		segs->push_back(s);
		if(request.up_to_first_short && s.probe.frames < planned(s)) break;
	}
	if(segs->empty()) {
		if(request.up_to_first_short) *error = "no frames were captured";
		return false;
	}
	return true;
}

// The output is none of the segments, under any name, and may be written.
static bool check_output(const JoinOutput &output, const std::vector<Segment> &segs,
                         std::string *error)
{
	for(const Segment &s : segs) {
		if(output.holds(s.device, s.inode)) {
			*error = "will not write over " + output.name() + ": it is the segment " + s.file +
			         " being joined";
			return false;
		}
	}
	return check_container(output.name(), segs.front().probe.tags.preset, false, error);
}

bool join_segments(const JoinRequest &request, long *frames, std::string *error)
{
	PrivateFolder folder;
	if(!folder.make(request.work_dir, error)) return false;
	std::vector<Segment> segs;
	if(!read_segments(request, folder.path, &segs, error) ||
	   !check_segments(&segs, request.up_to_first_short, error) ||
	   !check_output(request.output, segs, error)) {
		return false;
	}
	const CaptureStretch &whole = segs.front().probe.whole;
	*frames = 0;
	for(const Segment &s : segs)
		*frames += s.probe.frames;

	SoundtrackReader audio;
	if(!audio.open(request.soundtrack.c_str())) {
		*error =
		    "cannot decode the soundtrack " + request.soundtrack + ": " + audio.failure_reason();
		return false;
	}

	std::string written;
	if(!request.output.create(&written, error)) return false;
	std::string list = folder.path + "/segments.ffconcat";
	if(!write_concat_list(list, segs, whole.fps)) {
		*error = "cannot write the list of segments " + list + ": " + strerror(errno);
		return false;
	}
	FfmpegEncoder encoder;
	std::string sound_error;
	std::vector<std::string> args =
	    join_arguments(list, written, request.output.name(), segs.front().probe.tags.preset,
	                   audio.channels(), audio.rate(), segs.front().probe.tags.audio_rate);
	bool sent = encoder.start(args, 0, audio.channels()) &&
	            send_sound(audio, request, whole, *frames, &encoder, &sound_error);
	// a failed ffmpeg's own end says why, not the pipe it left broken behind it
	if(!encoder.finish()) {
		*error = encoder.error();
		return false;
	}
	if(!sent) {
		*error = sound_error;
		return false;
	}
	return request.output.commit(error);
}
