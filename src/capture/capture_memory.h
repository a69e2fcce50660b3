// What a capture's frames will take in memory, estimated before any work from the frame
// size and the kind of output, for every process it runs: side by side, each copy holds
// its own frames and its own encoder.
#ifndef CAPTURE_MEMORY_H_
#define CAPTURE_MEMORY_H_

#include <string>

#include "capture_options.h"

// False with the estimate in *error when `processes` captures of these options, to PNG
// frames or else to a video, would take more than half of this machine's memory.
bool check_capture_memory(const CaptureOptions &opt, bool png_frames, int processes,
                          std::string *error);

#endif
