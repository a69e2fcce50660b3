// The closing line of a capture to a video: what the written file holds, read back from it
// through ffprobe, so that it tells what was written rather than what was asked for.
#ifndef CAPTURE_SUMMARY_H_
#define CAPTURE_SUMMARY_H_

#include <string>
#include <vector>

// ffprobe's arguments for `file`: its container, streams and packet sizes, as key=value lines.
std::vector<std::string> summary_probe_arguments(const std::string &file);

// From those lines: "show.mp4: MP4, H.264 Main 4.0, 1920x1080, 30 fps CFR, 9.8 Mb/s,
// AAC-LC 44.1 kHz, 1:48.000", the video's bit rate from its packets, the duration the
// container's.
std::string summary_of(const std::string &name, const std::string &probed);

// Both together: false with the reason if ffprobe could not read the file.
bool read_summary(const std::string &file, std::string *line, std::string *error);

// The line on standard error, after the program's name; if ffprobe fails, why instead.
void print_summary(const std::string &file);

#endif
