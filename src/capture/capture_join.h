// Segments made one by one (here side by side, or on other machines) joined into the
// final video: their frames copied as they are, through ffmpeg's concat demuxer, and the
// sound of the whole stretch decoded once and encoded once, so no encoder start-up lands
// at a join. The output appears whole or not at all.
#ifndef CAPTURE_JOIN_H_
#define CAPTURE_JOIN_H_

#include <string>
#include <vector>

struct JoinRequest {
	std::vector<std::string> segments; // every segment of one stretch, in any order
	std::string output;                // "-": Matroska on stdout
	std::string soundtrack;
	std::string work_dir; // for the list of segments; empty: the system's temporary folder
	bool force;           // an existing output may be replaced
	// The segments of an interrupted capture, in order: from the first that was not begun,
	// or after the first cut short, the rest are left out.
	bool up_to_first_short = false;
};

// False with the reason. *frames: the frames the output holds.
bool join_segments(const JoinRequest &request, long *frames, std::string *error);

#endif
