// The timeline's values reach the shaders: a pixel shader that declares an event's name
// and show_time as uniforms, captured beside the show's own shader on the same script.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "capture_run.h"

namespace {

// 1000 to 2000 ms: a ramp, 0 before it, 1 from its end on
const char *const script = "0 intro\n1000 2000 flash\n4000 outro\n";

// The show's pixel shader, red while flash runs and green from 2.5 s of show time on; an
// event's name on a uniform that is no float gets nothing (GL would refuse the upload).
std::string marked_pixel_shader()
{
	std::ifstream in(fs::path(GOURDFALL_SOURCE_DIR) / "sdr/spot.p.glsl");
	std::stringstream text;
	text << in.rdbuf();
	std::string source = text.str();
	source.insert(source.find("void main()"),
	              "uniform float flash;\nuniform float show_time;\nuniform vec3 intro;\n");
	source.insert(source.rfind('}'), "\tif(flash > 0.0 && flash < 1.0) gl_FragColor.r = 1.0;\n"
	                                 "\tif(show_time >= 2.5) gl_FragColor.g = 1.0;\n"
	                                 "\tgl_FragColor.b += intro.x;\n");
	return source;
}

std::vector<Frame> capture(const std::string &name, const std::string *pixel_shader)
{
	fs::path dir = make_scratch_dir("uniforms_" + name);
	copy_inputs(dir);
	write_file(dir / "data/demo.script", script);
	if(pixel_shader) write_file(dir / "sdr/spot.p.glsl", *pixel_shader);
	RunResult res = run_capture(dir, {"--size", "160x90", "--fps", "4", "--from", "0.5", "--to",
	                                  "3", "--png", "out", "-q"});
	EXPECT_EQ(res.status, 0) << res.err;
	std::vector<Frame> frames(count_frames(dir / "out"));
	for(size_t k = 0; k < frames.size(); k++) {
		EXPECT_TRUE(load_frame(frame_path(dir / "out", (int)k), &frames[k]));
	}
	return frames;
}

bool channel_differs(const Frame &a, const Frame &b, int channel)
{
	for(size_t i = channel; i < a.rgb.size(); i += 3) {
		if(a.rgb[i] != b.rgb[i]) return true;
	}
	return false;
}

TEST(CaptureUniforms, ThePictureChangesExactlyWhileTheEventRuns)
{
	std::vector<Frame> plain = capture("plain", nullptr);
	std::string shader = marked_pixel_shader();
	std::vector<Frame> marked = capture("marked", &shader);

	const struct {
		double sec;
		bool red, green; // changed by flash, by show_time
	} cases[] = {
	    {0.5, false, false}, {0.75, false, false}, {1.0, false, false}, // flash 0
	    {1.25, true, false}, {1.5, true, false},   {1.75, true, false},
	    {2.0, false, false}, {2.25, false, false}, // flash 1 at its end
	    {2.5, false, true},  {2.75, false, true},
	};
	ASSERT_EQ(plain.size(), std::size(cases));
	ASSERT_EQ(marked.size(), std::size(cases));
	for(size_t k = 0; k < std::size(cases); k++) {
		EXPECT_EQ(channel_differs(plain[k], marked[k], 0), cases[k].red) << cases[k].sec << " s";
		EXPECT_EQ(channel_differs(plain[k], marked[k], 1), cases[k].green) << cases[k].sec << " s";
		EXPECT_FALSE(channel_differs(plain[k], marked[k], 2)) << cases[k].sec << " s";
	}
}

} // namespace
