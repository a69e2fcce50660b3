// The studio's reloads and the timeline's uniforms, in a real GL context: a saved script
// or shader is drawn with the new events' values, and a uniform whose event is gone is 0. A
// save that does not load keeps the last good one with its reason, until a good save; no
// save leaves a shader or a program behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <utility>

#include "demo/scratch_dir.h"
#include "gl_context.h"

#include "demo_frame.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "studio_reload.h"

namespace {

const int size = 64;

std::string flat_shader(const char *channels)
{
	return std::string("#version 120\nuniform float flash;\nvoid main()\n{\n"
	                   "\tgl_FragColor = vec4(") +
	       channels + ", 1.0);\n}\n";
}

std::string script_with(const char *event_line)
{
	return std::string("0 intro\n") + event_line + "\n4000 outro\n";
}

// Shaders and programs alive. GL hands out the lowest free name or the one above the
// highest, and this test makes a few dozen: every one it could hold is below 1024.
std::pair<int, int> shaders_and_programs()
{
	int shaders = 0, programs = 0;
	for(GLuint name = 1; name < 1024; name++) {
		shaders += glIsShader(name) == GL_TRUE;
		programs += glIsProgram(name) == GL_TRUE;
	}
	return {shaders, programs};
}

// Red and green of the bottom-left pixel, ground drawn in the pixel shader's flat colour.
void drawn_at(float sec, int *red, int *green)
{
	dsys_seek(demo, sec);
	draw_moment(sec);
	unsigned char px[4];
	glReadBuffer(GL_BACK);
	glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
	*red = px[0];
	*green = px[1];
}

TEST(StudioReload, UniformsFollowTheSavedScriptAndShader)
{
	gl_test_context(size, size);
	fs::path dir = make_scratch_dir("reload_uniforms");
	write_file(dir / "data/demo.script", script_with("1000 2000 flash"));
	write_file(dir / "sdr/spot.p.glsl", flat_shader("flash, 0.0, 0.0"));
	ASSERT_EQ(chdir(dir.c_str()), 0);
	ASSERT_TRUE(init_world());
	set_projection(size, size);
	forced_shells = 0; // no glow over the ground's colour

	ShowReloader reloader;
	std::pair<int, int> start = shaders_and_programs();
	EXPECT_EQ(start, std::make_pair(2, 1)) << "the show's one program of two shaders";
	const std::string no_such_varying = "#version 120\nvarying float nowhere;\n"
	                                    "void main()\n{\n\tgl_FragColor = vec4(nowhere);\n}\n";
	const struct {
		const char *file; // saved before the frame; none: the timeline put in place directly
		std::string text;
		bool fails;
		int red, green; // at 1.5 s
		size_t errors;  // reasons standing after it
	} steps[] = {
	    {nullptr, "", false, 128, 0, 0},                                       // flash at 0.5
	    {"data/demo.script", script_with("1000 3000 flash"), false, 64, 0, 0}, // at 0.25
	    {"data/demo.script", script_with("1000 3000 other"), false, 0, 0, 0},  // no flash: 0
	    {"data/demo.script", script_with("x flash"), true, 0, 0, 1},           // the last good
	    {"data/demo.script", script_with("1000 2000 flash"), false, 128, 0, 0},
	    {"sdr/spot.p.glsl", flat_shader("0.0, flash, 0.0"), false, 0, 128, 0}, // a new program
	    {"sdr/spot.p.glsl", "#version 120\nvoid main() { gl_FragColor = ; }\n", true, 0, 128, 1},
	    {"sdr/spot.p.glsl", no_such_varying, true, 0, 128, 1}, // compiles, does not link
	    {"sdr/spot.p.glsl", flat_shader("flash, flash, 0.0"), false, 128, 128, 0},
	    {"sdr/spot.p.glsl", flat_shader("0.0, flash, 0.0"), false, 0, 128, 0},
	    {nullptr, script_with("1000 3000 flash"), false, 0, 64, 0},
	};
	for(const auto &step : steps) {
		SCOPED_TRACE(step.text);
		if(step.file) {
			write_file(dir / step.file, step.text);
			EXPECT_EQ(reloader.reload(step.file) == ShowReloader::FAILED, step.fails);
		} else if(!step.text.empty()) {
			write_file(dir / "fresh.script", step.text);
			dsys_demo *fresh = dsys_open("fresh.script");
			ASSERT_TRUE(fresh);
			dsys_close(demo);
			demo = fresh;
		}
		EXPECT_EQ(reloader.errors().size(), step.errors);
		EXPECT_EQ(shaders_and_programs(), start);
		int red, green;
		drawn_at(1.5f, &red, &green);
		EXPECT_NEAR(red, step.red, 1);
		EXPECT_NEAR(green, step.green, 1);
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	}
	cleanup();
}

} // namespace
