// Event values and the show time handed to the scene's shader programs each frame. The
// programs' active uniforms are read once and matched by name and type against the
// timeline; each frame then costs one upload per matched uniform.
#include "demo_uniforms.h"
#include "demo_state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <GL/glew.h>

#include "dsys.h"
#include "object.h"
#include "scene.h"

namespace {

struct EventUniform {
	GLint location;
	const struct dsys_event *event; // null: the timeline has no such event, the value is 0
};

struct ProgramUniforms {
	GLuint program;
	GLint show_time = -1;
	std::vector<EventUniform> events;
};

bool known = false;
const dsys_demo *known_demo;
std::vector<ProgramUniforms> programs; // only those with something to upload

// A program's float uniforms named by an identifier: the show time, or an event's value.
// One the timeline has no event for is 0, not what an earlier timeline left in it. Arrays
// and struct members come back from GL as "a[0]" or "s.x", which no event names.
ProgramUniforms match_uniforms(GLuint program)
{
	ProgramUniforms found;
	found.program = program;
	GLint count = 0, longest = 0;
	glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
	glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
	std::vector<char> name(std::max(longest, 1));
	for(GLint i = 0; i < count; i++) {
		GLint size;
		GLenum type;
		glGetActiveUniform(program, i, (GLsizei)name.size(), nullptr, &size, &type, name.data());
		if(type != GL_FLOAT || size != 1 || !is_uniform_name(name.data())) continue;
		GLint location = glGetUniformLocation(program, name.data());
		if(strcmp(name.data(), "show_time") == 0) {
			found.show_time = location;
		} else {
			found.events.push_back({location, dsys_event(demo, name.data())});
		}
	}
	return found;
}

void look_up_uniforms()
{
	programs.clear();
	std::vector<GLuint> seen;
	for(const Object *obj : scn->get_objects()) {
		GLuint program = obj->get_shader();
		if(!program || std::find(seen.begin(), seen.end(), program) != seen.end()) continue;
		seen.push_back(program);
		ProgramUniforms found = match_uniforms(program);
		if(found.show_time != -1 || !found.events.empty()) programs.push_back(found);
	}
	known = true;
	known_demo = demo;
}

} // namespace

bool is_uniform_name(const char *name)
{
	if(!(isalpha((unsigned char)*name) || *name == '_') || strncmp(name, "gl_", 3) == 0) {
		return false;
	}
	for(const char *c = name; *c; c++) {
		if(!(isalnum((unsigned char)*c) || *c == '_')) return false;
	}
	return true;
}

void forget_event_uniforms()
{
	known = false;
}

void set_event_uniforms(float sec)
{
	if(!known || known_demo != demo) look_up_uniforms();
	if(programs.empty()) return;

	GLint current;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	for(const ProgramUniforms &p : programs) {
		glUseProgram(p.program);
		if(p.show_time != -1) glUniform1f(p.show_time, sec);
		for(const EventUniform &u : p.events) {
			glUniform1f(u.location, u.event ? u.event->val : 0.0f);
		}
	}
	glUseProgram(current);
}
