// The process-wide OpenAL device and context.
#ifndef AUDIO_AUDIO_H_
#define AUDIO_AUDIO_H_

bool init_audio();    // opens the default device once; true when it is there
void destroy_audio(); // must not run while a stream plays

#endif
