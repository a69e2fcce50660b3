// Encodes a stereo buffer as an Ogg Vorbis file with libvorbisenc.
#ifndef TOOLS_MUSIC_VORBIS_WRITER_H_
#define TOOLS_MUSIC_VORBIS_WRITER_H_

#include "synth.h"

// quality: libvorbis VBR quality, -0.1 to 1. Returns false after a message on stderr.
bool write_ogg_vorbis(const char *fname, const StereoBuffer &buf, int rate, float quality,
                      const char *title);

#endif
