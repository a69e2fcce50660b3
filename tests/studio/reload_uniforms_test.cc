// The studio's reloads and the timeline's uniforms, in a real GL context: a saved script
// or shader is drawn with the new events' values, and a uniform whose event is gone is 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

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
	const struct {
		const char *file, *event_line, *channels; // what is saved before the frame
		int red, green;                           // at 1.5 s
	} steps[] = {
	    {nullptr, nullptr, nullptr, 128, 0},                     // flash at 0.5
	    {"data/demo.script", "1000 3000 flash", nullptr, 64, 0}, // at 0.25
	    {"data/demo.script", "1000 3000 other", nullptr, 0, 0},  // no flash: 0
	    {"data/demo.script", "1000 2000 flash", nullptr, 128, 0},
	    {"sdr/spot.p.glsl", nullptr, "0.0, flash, 0.0", 0, 128}, // a new program
	    {nullptr, "1000 3000 flash", nullptr, 0, 64},            // a timeline put in place directly
	};
	for(const auto &step : steps) {
		if(step.file) {
			write_file(dir / step.file,
			           step.event_line ? script_with(step.event_line) : flat_shader(step.channels));
			ASSERT_NE(reloader.reload(step.file), ShowReloader::FAILED) << step.file;
		} else if(step.event_line) {
			write_file(dir / "fresh.script", script_with(step.event_line));
			dsys_demo *fresh = dsys_open("fresh.script");
			ASSERT_TRUE(fresh);
			dsys_close(demo);
			demo = fresh;
		}
		int red, green;
		drawn_at(1.5f, &red, &green);
		const char *what = step.event_line ? step.event_line : step.channels ? step.channels : "";
		EXPECT_NEAR(red, step.red, 1) << what;
		EXPECT_NEAR(green, step.green, 1) << what;
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << what;
	}
	cleanup();
}

} // namespace
