// The segment's ffprobe report parsed strictly: every line a known key once, so that no tag
// holding a line break can pass for a stream entry; every number whole and in range.
#include "capture_segment_check.h"

#include <map>

#include "capture_options.h"

// Turns ffprobe's report into a SegmentProbe in stages, each relying on the one before: the lines
// become a map, the required keys are looked up, the stretch tag is read, the segment's place is
// checked against that stretch, and the stream is compared with what the tags promise. The first
// stage to fail words the reason and ends the reading. Numbers go through the capture's option
// parsers, so a tag is held to the same limits as a command line.
static const char *const stream_keys[] = {"codec_name", "width", "height", "pix_fmt",
                                          "nb_read_packets"};
// All of these must be present. Other tags pass the line check unread, apart from the optional
// audio rate.
static const char *const segment_tags[] = {"gourdfall_segment", "gourdfall_frames",
                                           "gourdfall_stretch", "gourdfall_video"};

std::vector<std::string> segment_probe_arguments(const std::string &file)
{
	return {"ffprobe",
	        "-v",
	        "error",
	        "-count_packets",
	        "-select_streams",
	        "v:0",
	        "-show_entries",
	        "stream=codec_name,width,height,pix_fmt,nb_read_packets:format_tags",
	        "-of",
	        "default=noprint_wrappers=1",
	        "file:" + file};
}

// rfind with position 0 can match only at the start, so this is a prefix test.
static bool known(const std::string &key)
{
	for(const char *k : stream_keys)
		if(key == k) return true;
	return key.rfind("TAG:", 0) == 0;
}

// key=value lines, each key once; false with the line that is not one
static bool entries(const std::string &text, std::map<std::string, std::string> *found,
                    std::string *bad)
{
	size_t start = 0;
	while(start < text.size()) {
		size_t end = text.find('\n', start);
		std::string line = text.substr(start, end == std::string::npos ? end : end - start);
		size_t eq = line.find('=');
		// The split is at the first '=', so a value may hold more of them. emplace refuses a key
		// already there: a tag whose text breaks into a second line "width=640" collides with the
		// stream's own width and fails the report.
		if(eq == std::string::npos || !known(line.substr(0, eq)) ||
		   !found->emplace(line.substr(0, eq), line.substr(eq + 1)).second) {
			*bad = line;
			return false;
		}
		if(end == std::string::npos) break;
		start = end + 1;
	}
	return true;
}

static std::string quoted(const std::string &text)
{
	return "'" + text + "'";
}

// "from S fps R frames N", each as the capture's options take it, and within the show
static bool read_stretch(const std::string &tag, float show_length, CaptureStretch *whole,
                         std::string *why)
{
	// For "from 12.5 fps 30 frames 90", fps_at is 9 and frames_at is 16, which cuts out "12.5",
	// "30" and "90".
	size_t fps_at = tag.find(" fps "), frames_at = tag.find(" frames ");
	if(tag.rfind("from ", 0) != 0 || fps_at == std::string::npos ||
	   frames_at == std::string::npos || frames_at < fps_at) {
		*why = "its stretch tag is " + quoted(tag) + ", not 'from S fps R frames N'";
		return false;
	}
	std::string from = tag.substr(5, fps_at - 5),
	            fps = tag.substr(fps_at + 5, frames_at - fps_at - 5),
	            frames = tag.substr(frames_at + 8);
	if(!parse_seconds(from.c_str(), &whole->from)) {
		*why = "its stretch starts at " + quoted(from) + ", not at seconds of show time";
		return false;
	}
	if(!parse_rate(fps.c_str(), &whole->fps)) {
		*why = "its frame rate " + quoted(fps) + " is not from 1 to 240 frames per second";
		return false;
	}
	// never more frames than the show holds from there
	long most = make_stretch(whole->from, -1, whole->fps, show_length).frames;
	// Tested apart because the range below would otherwise be 1 to 0, which no count can meet.
	if(most == 0) {
		*why = "its stretch starts at " + from + " s, where the show has ended";
		return false;
	}
	if(!parse_int(frames.c_str(), 1, most, &whole->frames)) {
		*why = "its stretch of " + quoted(frames) + " frames is not 1 to the " +
		       std::to_string(most) + " the show holds from " + from + " s at " + fps + " fps";
		return false;
	}
	whole->first = 0;
	return true;
}

// "K/N", and "FIRST-END": run K of N of the stretch's frames, exactly
static bool read_place(const std::string &segment, const std::string &frames,
                       const CaptureStretch &whole, SegmentTags *tags, std::string *why)
{
	if(!parse_segment(segment.c_str(), &tags->k, &tags->n)) {
		*why = "its segment tag is " + quoted(segment) + ", not K/N with 1 <= K <= N";
		return false;
	}
	// With more segments than frames, at least one segment would have no frame to hold.
	if(tags->n > whole.frames) {
		*why = "it is one of " + std::to_string(tags->n) + " segments of a stretch of " +
		       std::to_string(whole.frames) + " frames";
		return false;
	}
	// K counts from 1 in the tag, while segment() takes it from 0.
	CaptureStretch own = whole.segment(tags->k - 1, tags->n);
	std::string planned = std::to_string(own.first) + "-" + std::to_string(own.first + own.frames);
	size_t dash = frames.find('-');
	// The same number as lower and upper bound lets just that value through. The end is one past
	// the last frame: a segment of 30 frames starting at 30 must say "30-60".
	if(dash == std::string::npos ||
	   !parse_int(frames.substr(0, dash).c_str(), own.first, own.first, &tags->first) ||
	   !parse_int(frames.substr(dash + 1).c_str(), own.first + own.frames, own.first + own.frames,
	              &tags->end)) {
		*why = "its frames tag is " + quoted(frames) + ", but segment " + segment + " is frames " +
		       planned;
		return false;
	}
	return true;
}

// "PRESET WxH ...": the preset, and the size every frame was encoded at
static bool read_video(const std::string &video, SegmentTags *tags, long *width, long *height)
{
	// In "P 1280x720 rest" space is 1, cross is 6 and end is 10. The x is looked for after the
	// first space, so one inside the preset's name is not taken for it. Something must follow the
	// size, or end is not found and the tag is refused.
	size_t space = video.find(' '), cross = video.find('x', space),
	       end = video.find(' ', space + 1);
	// The three positions are tested before any substr uses them, as a missing space makes the
	// later searches meaningless.
	return space != std::string::npos && cross != std::string::npos && end != std::string::npos &&
	       cross < end && parse_preset(video.substr(0, space).c_str(), &tags->preset) &&
	       parse_int(video.substr(space + 1, cross - space - 1).c_str(), 1, 16384, width) &&
	       parse_int(video.substr(cross + 1, end - cross - 1).c_str(), 1, 16384, height);
}

// One wording serves both the comparison of stream and tags and the message when they differ.
static std::string picture(const std::string &codec, long width, long height,
                           const std::string &pixel_format)
{
	return std::to_string(width) + "x" + std::to_string(height) + " " + codec + " " + pixel_format;
}

// *probe is filled as the checks go along, so after false it may be half written and should not be
// used.
bool read_segment_probe(const std::string &text, float show_length, SegmentProbe *probe,
                        std::string *error)
{
	std::map<std::string, std::string> e;
	std::string bad;
	if(!entries(text, &e, &bad)) {
		*error =
		    "is not a segment of this stretch: ffprobe's report on it has the line " + quoted(bad);
		return false;
	}
	// Looked up before the stream's keys, so that an ordinary video is told it is no segment
	// rather than judged by its streams.
	for(const char *tag : segment_tags) {
		if(!e.count(std::string("TAG:") + tag)) {
			*error = "is not a segment made by gourdfall-capture --segment";
			return false;
		}
	}
	for(const char *key : stream_keys) {
		if(!e.count(key)) {
			*error = "is not a segment of this stretch: it has no video stream";
			return false;
		}
	}
	SegmentTags &tags = probe->tags;
	tags.stretch = e["TAG:gourdfall_stretch"];
	tags.video = e["TAG:gourdfall_video"];
	// present only when the sound was asked at another rate than the soundtrack's
	const std::string rate =
	    e.count("TAG:gourdfall_audio_rate") ? e["TAG:gourdfall_audio_rate"] : "";
	long audio_rate = 0;
	// parse_int admits everything from 44100 to 48000, and the second test leaves just the two
	// ends. Without the tag the rate stays 0.
	if(!rate.empty() && (!parse_int(rate.c_str(), 44100, 48000, &audio_rate) ||
	                     (audio_rate != 44100 && audio_rate != 48000))) {
		*error = "is not a segment of this stretch: its audio rate tag " + quoted(rate) +
		         " is not 44100 or 48000";
		return false;
	}
	tags.audio_rate = (int)audio_rate;
	std::string why;
	long width, height;
	// The order matters: read_place works out the planned frames from the stretch that
	// read_stretch has just filled in.
	if(!read_stretch(tags.stretch, show_length, &probe->whole, &why) ||
	   !read_place(e["TAG:gourdfall_segment"], e["TAG:gourdfall_frames"], probe->whole, &tags,
	               &why)) {
		*error = "is not a segment of this stretch: " + why;
		return false;
	}
	if(!read_video(tags.video, &tags, &width, &height)) {
		*error = "is not a segment of this stretch: its video tag " + quoted(tags.video) +
		         " names no preset and size";
		return false;
	}
	// the stream is what the tags say it is: the preset's codec and pixels, at their size
	probe->codec = e["codec_name"];
	probe->pixel_format = e["pix_fmt"];
	long stream_width, stream_height;
	bool archive = tags.preset == Preset::archive;
	std::string said =
	    picture(archive ? "ffv1" : "h264", width, height, archive ? "bgr0" : "yuv420p");
	// Codec, size and pixel format are compared as one text, e.g. "1280x720 h264 yuv420p", so a
	// difference in any of them refuses the file.
	if(!parse_int(e["width"].c_str(), 1, 16384, &stream_width) ||
	   !parse_int(e["height"].c_str(), 1, 16384, &stream_height) ||
	   picture(probe->codec, stream_width, stream_height, probe->pixel_format) != said) {
		*error = "is not a segment of this stretch: its stream is " + e["width"] + "x" +
		         e["height"] + " " + probe->codec + " " + probe->pixel_format + ", its tags say " +
		         said;
		return false;
	}
	probe->width = (int)stream_width;
	probe->height = (int)stream_height;
	long planned = tags.end - tags.first;
	// Fewer packets than planned pass, even none, and probe->frames carries the real count. With
	// tags saying 30-60, 0 to 30 packets are accepted and 31 are not.
	if(!parse_int(e["nb_read_packets"].c_str(), 0, planned, &probe->frames)) {
		*error = "is not a segment of this stretch: it holds " + e["nb_read_packets"] +
		         " frames, its tags say " + std::to_string(planned);
		return false;
	}
	return true;
}
