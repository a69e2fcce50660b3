// Reloading the script, the shader program and the images into the show's world.
#include "studio_reload.h"
#include "studio_edit_show.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include <GL/glew.h>

#include "capture_quiet.h"
#include "demo_state.h"
#include "demo_uniforms.h"
#include "demo_world.h"
#include "dsys.h"
#include "image.h"
#include "object.h"
#include "scene.h"
#include "sdr.h"
#include "show_files.h"

static const size_t trim_above = 8u << 20; // bytes free on the heap worth giving back

const std::vector<std::string> &reloadable_files()
{
	static const std::vector<std::string> files = {show_script_file, show_vertex_shader_file,
	                                               show_pixel_shader_file, show_grass_file,
	                                               show_mask_file};
	return files;
}

static bool reload_script()
{
	dsys_demo *fresh = dsys_open(show_script_file);
	if(!fresh) return false;
	install_timeline(fresh);
	return true;
}

// A program from the two files. Its shaders are flagged for deletion at once, so they go
// with the program (or now, if it does not link).
static unsigned int build_program()
{
	unsigned int vs = load_vertex_shader(show_vertex_shader_file);
	if(!vs) return 0;
	unsigned int ps = load_pixel_shader(show_pixel_shader_file);
	if(!ps) {
		free_shader(vs);
		return 0;
	}
	unsigned int prog = create_program_link(vs, ps, 0);
	free_shader(vs);
	free_shader(ps);
	return prog;
}

// The start-up's program still holds shaders nobody flagged: delete them with it.
static void free_program_and_shaders(unsigned int prog)
{
	GLuint shaders[8];
	GLsizei count = 0;
	glGetAttachedShaders(prog, 8, &count, shaders);
	for(int i = 0; i < count; i++) {
		free_shader(shaders[i]);
	}
	free_program(prog);
}

static bool reload_program()
{
	unsigned int prog = build_program();
	if(!prog) return false;
	for(Object *obj : scn->get_objects()) {
		if(obj->get_shader() == sdr_spot) obj->set_shader(prog);
	}
	free_program_and_shaders(sdr_spot);
	sdr_spot = prog;
	return true;
}

// The image in images[index] replaced by the file's, wherever its texture is used.
static bool reload_image(size_t index, const char *fname)
{
	Image *fresh = load_texture_image(fname);
	if(!fresh) return false;
	unsigned int old_tex = images[index]->texture(), tex = fresh->texture();
	for(Object *obj : scn->get_objects()) {
		if(obj->get_texture() == old_tex) obj->set_texture(tex);
	}
	if(pkin_tex == old_tex) pkin_tex = tex;
	delete images[index];
	images[index] = fresh;
	return true;
}

ShowReloader::Result ShowReloader::reload(const std::string &file)
{
	// the shaders are one program: either file's save rebuilds it
	std::string part =
	    file == show_vertex_shader_file || file == show_pixel_shader_file ? "shaders" : file;
	// the libraries report their failures on stderr: the overlay shows the same text
	HeldMessages messages;
	std::string not_held;
	messages.hold(&not_held); // when it cannot, the text goes straight to stderr
	bool ok;
	if(file == show_script_file) {
		ok = reload_script();
	} else if(part == "shaders") {
		ok = reload_program();
	} else if(file == show_grass_file) {
		ok = reload_image(0, show_grass_file);
	} else if(file == show_mask_file) {
		ok = reload_image(2, show_mask_file);
	} else {
		return UNCHANGED;
	}
	std::string text = messages.release();
	fputs(text.c_str(), stderr);
	if(!ok) {
		note(part, text.empty() ? "cannot load " + file : text);
		return FAILED;
	}
	forget_event_uniforms(); // a new program or timeline: their uniforms are looked up again
	failures.erase(part);
	order.erase(std::remove(order.begin(), order.end(), part), order.end());
	GlObjectCount n = count_gl_objects();
	// what the driver holds for textures and programs is on this heap too
	struct mallinfo2 heap = mallinfo2();

	printf("reloaded %s; GL holds %d programs, %d shaders, %d textures; heap %zu kB in use\n",
	       file.c_str(), n.programs, n.shaders, n.textures, (heap.uordblks + heap.hblkhd) / 1024);
	return file == show_script_file ? SCRIPT : PICTURE;
}

void ShowReloader::note(const std::string &part, const std::string &reason)
{
	failures[part] = reason;
	order.erase(std::remove(order.begin(), order.end(), part), order.end());
	order.push_back(part);
}

std::vector<std::string> ShowReloader::errors() const
{
	std::vector<std::string> list;
	for(const std::string &part : order) {
		list.push_back(failures.at(part));
	}
	return list;
}

bool trim_heap()
{
	if(mallinfo2().fordblks <= trim_above) return false;
	malloc_trim(0);
	return true;
}

GlObjectCount count_gl_objects()
{
	// a fresh name of each kind is above every name in use, in Mesa at least
	GLuint tex, prog = glCreateProgram();
	glGenTextures(1, &tex);
	glDeleteTextures(1, &tex);
	glDeleteProgram(prog);

	GlObjectCount n = {0, 0, 0};
	for(unsigned int name = 1; name <= std::max(tex, prog); name++) {
		n.programs += glIsProgram(name) == GL_TRUE;
		n.shaders += glIsShader(name) == GL_TRUE;
		n.textures += glIsTexture(name) == GL_TRUE;
	}
	return n;
}
