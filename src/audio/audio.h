// The process-wide OpenAL device and context, and the listener placed from a transform.
#ifndef AUDIO_AUDIO_H_
#define AUDIO_AUDIO_H_

#include "audio_api.h"

AUDIO_API_BEGIN

class Matrix4x4;

bool init_audio();    // opens the default device once; true when it is there
void destroy_audio(); // must not run while a stream plays

// Position from column 3; "at" from column 2 with its z negated, "up" from column 1.
void set_audio_listener(const Matrix4x4 &xform);

AUDIO_API_END

#endif
