// The timeline's values as shader uniforms: a program of the scene that declares
// `uniform float NAME` for an event's name gets that event's value every frame (0 when the
// timeline has no such event), and one that declares `uniform float show_time` the show
// time in seconds. A program without float uniforms costs nothing per frame.
#ifndef DEMO_UNIFORMS_H_
#define DEMO_UNIFORMS_H_

// Uploads the values of the moment sec to every program of the scene that asks for them.
// The locations are looked up on the first call after a change (see below).
void set_event_uniforms(float sec);

// Call after linking a program again or changing the scene's programs or the timeline's
// events in place: the next frame looks their uniforms up afresh. A new timeline in
// `demo` is noticed without it.
void forget_event_uniforms();

// Whether an event's name can name a uniform: a GLSL identifier, not one of GL's own.
bool is_uniform_name(const char *name);

#endif
