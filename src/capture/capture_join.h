// Segments made one by one (here side by side, or on other machines) joined into the
// final video: their frames copied as they are, through ffmpeg's concat demuxer, and the
// sound of the whole stretch decoded once and encoded once, so no encoder start-up lands
// at a join. The output appears whole or not at all. Nothing a segment's name or tags hold
// reaches ffmpeg's list: it names links of our own, in a private folder that goes with
// the join.
#ifndef CAPTURE_JOIN_H_
#define CAPTURE_JOIN_H_

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

// Where the joined video goes, as the caller chose it (a file or standard output): the join
// treats every one alike.
class JoinOutput {
  public:
	// as the user wrote it; its ending picks the container
	virtual const std::string &name() const = 0;
	// The file there now is this one: a segment being joined, under any name.
	virtual bool holds(dev_t device, ino_t inode) const = 0;
	// Made ready for ffmpeg, which writes to *written; false with the reason.
	virtual bool create(std::string *written, std::string *error) = 0;
	virtual bool commit(std::string *error) = 0; // once ffmpeg has finished: the output in place

  protected:
	~JoinOutput() = default;
};

struct JoinRequest {
	std::vector<std::string> segments; // every segment of one stretch, in any order
	JoinOutput &output;                // never one of the segments
	std::string soundtrack;
	float show_length; // seconds: the segments' stretch must lie within it
	// Where the private folder is made; empty: the system's temporary folder, and the
	// second stop signal removes it. Else the caller removes what it made there.
	std::string work_dir;
	// The segments of an interrupted capture, in order: from the first that was not begun,
	// or after the first cut short, the rest are left out.
	bool up_to_first_short = false;
	const volatile sig_atomic_t *stop = nullptr; // set: the join gives up; null: never
};

// False with the reason. *frames: the frames the output holds.
bool join_segments(const JoinRequest &request, long *frames, std::string *error);

// The system's temporary folder ($TMPDIR, else /tmp); false with the reason when that is
// not a folder.
bool system_temporary_folder(std::string *path, std::string *error);

#endif
