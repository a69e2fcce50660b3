// Shader module against the real driver: compiling, linking, progress lines,
// the relink fallback and the uniform setters' program restore.
#include "gl_context.h"
#include "sdr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The result depends on every uniform and on pos, because a linker may drop unused ones, whose
// location would then be -1 and whose setters would fail.
const char *const vsrc = "#version 120\n"
                         "uniform int ival;\n"
                         "uniform float fval;\n"
                         "uniform vec2 v2;\n"
                         "uniform vec3 v3;\n"
                         "uniform vec4 v4;\n"
                         "uniform mat4 mat;\n"
                         "attribute vec4 pos;\n"
                         "void main() {\n"
                         "  gl_Position = mat * pos * fval + vec4(v2, v3.x, float(ival)) + v4 +\n"
                         "      vec4(v3, 0.0);\n"
                         "}\n";
const char *const psrc = "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
const char *const bad_psrc = "#version 120\nvoid main() { gl_FragColor = undeclared; }\n";
// compiles, but a program with no main cannot link
const char *const nomain_vsrc = "#version 120\nvoid helper() {}\n";

// compare clips the range to the text's length, so a text shorter than the prefix gives false.
bool starts_with(const std::string &text, const std::string &prefix)
{
	return text.compare(0, prefix.size(), prefix) == 0;
}

void write_file(const char *fname, const char *text)
{
	// The temporary stream closes at the end of the statement, so the text is written out before a
	// loader opens the file.
	std::ofstream(fname) << text;
}

class SdrTest : public testing::Test {
  protected:
	void SetUp() override
	{
		gl_test_context();
		glUseProgram(0);
		// GL can hold several error flags and each glGetError clears one, so the loop drains them
		// all; tests that end by expecting GL_NO_ERROR then see only their own errors.
		while(glGetError() != GL_NO_ERROR) {
		}
	}

	// The progress lines are captured and dropped. Only one stderr capture can be open at a time,
	// so a caller must not call this inside its own.
	static unsigned int make_program()
	{
		CaptureStderr();
		unsigned int vs = create_vertex_shader(vsrc);
		unsigned int ps = create_pixel_shader(psrc);
		unsigned int prog = create_program_link(vs, ps, 0u);
		GetCapturedStderr();
		return prog;
	}

	static GLint current_program()
	{
		GLint prog;
		glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
		return prog;
	}
};

TEST_F(SdrTest, LoadShaderPrintsProgressOnOneLine)
{
	write_file("good.v.glsl", vsrc);
	write_file("bad.p.glsl", bad_psrc);

	CaptureStderr();
	unsigned int good = load_vertex_shader("good.v.glsl");
	std::string good_out = GetCapturedStderr();
	EXPECT_NE(good, 0u);
	// Mesa leaves the log of a clean compile empty: the plain variant
	EXPECT_EQ(good_out, "compiling vertex shader: good.v.glsl... done\n");

	CaptureStderr();
	unsigned int bad = load_pixel_shader("bad.p.glsl");
	std::string bad_out = GetCapturedStderr();
	EXPECT_EQ(bad, 0u);
	// The driver words the rest of the log, so only the fixed start, the undeclared name and the
	// final newline are checked. The ASSERT also keeps back() from running on an empty string.
	const std::string head = "compiling pixel shader: bad.p.glsl... failed: ";
	ASSERT_TRUE(starts_with(bad_out, head)) << bad_out;
	EXPECT_NE(bad_out.find("undeclared"), std::string::npos) << bad_out;
	EXPECT_EQ(bad_out.back(), '\n');
	free_shader(good);
}

TEST_F(SdrTest, MissingFileReportsReasonWithoutCompiling)
{
	CaptureStderr();
	EXPECT_EQ(load_shader("no-such.glsl", GL_GEOMETRY_SHADER), 0u);
	// The whole output is this one line, which shows that no progress line was begun.
	EXPECT_EQ(GetCapturedStderr(),
	          "failed to open shader no-such.glsl: No such file or directory\n");
}

// Nothing but a regular file is read: a directory would claim a size of 2^63 - 1 bytes, and a
// FIFO would wait for a writer for ever (the alarm fails the test instead).
TEST_F(SdrTest, OnlyRegularFilesAreRead)
{
	// A directory left by an earlier run will do, so the result is ignored, but mkfifo fails on an
	// existing name and the old FIFO has to go first.
	mkdir("shader_dir", 0755);
	unlink("shader_fifo");
	ASSERT_EQ(mkfifo("shader_fifo", 0600), 0);
	struct {
		const char *fname, *reason;
	} cases[] = {
	    {"shader_dir", "Is a directory"},
	    {"shader_fifo", "not a regular file"},
	    {"/dev/null", "not a regular file"},
	};
	// One limit for all cases together: SIGALRM ends the process by default. alarm(0) after the
	// loop cancels it so that it cannot strike a later test.
	alarm(10);
	for(auto &c : cases) {
		CaptureStderr();
		EXPECT_EQ(load_shader(c.fname, GL_VERTEX_SHADER), 0u);
		EXPECT_EQ(GetCapturedStderr(),
		          std::string("failed to open shader ") + c.fname + ": " + c.reason + "\n");
	}
	alarm(0);
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(SdrTest, ShaderKindNamesInProgressLine)
{
	// One pixel shader source serves for all kinds. gl_FragColor is unknown to the other stages,
	// so their compiles may fail and only the start of the line is compared; free_shader may then
	// get 0, which must raise no GL error.
	write_file("kind.glsl", psrc);
	const struct {
		unsigned int (*load)(const char *);
		const char *name;
	} kinds[] = {
	    {load_vertex_shader, "vertex"},
	    {load_pixel_shader, "pixel"},
	    {load_geometry_shader, "geometry"},
	    {load_tessctl_shader, "tessellation control"},
	    {load_tesseval_shader, "tessellation evaluation"},
	};
	for(const auto &kind : kinds) {
		CaptureStderr();
		free_shader(kind.load("kind.glsl"));
		std::string out = GetCapturedStderr();
		std::string head = std::string("compiling ") + kind.name + " shader: kind.glsl... ";
		EXPECT_TRUE(starts_with(out, head)) << out;
	}
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(SdrTest, CreateProgramLoad)
{
	write_file("good.v.glsl", vsrc);
	write_file("good.p.glsl", psrc);
	write_file("bad.v.glsl", bad_psrc);

	CaptureStderr();
	unsigned int prog = create_program_load("good.v.glsl", "good.p.glsl");
	std::string out = GetCapturedStderr();
	EXPECT_NE(prog, 0u);
	EXPECT_EQ(out, "compiling vertex shader: good.v.glsl... done\n"
	               "compiling pixel shader: good.p.glsl... done\n"
	               "linking done\n");
	free_program(prog);

	// a failing vertex shader stops before the pixel file is even opened
	CaptureStderr();
	EXPECT_EQ(create_program_load("bad.v.glsl", "no-such.p.glsl"), 0u);
	out = GetCapturedStderr();
	EXPECT_EQ(out.find("no-such"), std::string::npos) << out;

	// no shaders at all: an empty program, linked by the driver
	CaptureStderr();
	unsigned int empty = create_program_load(nullptr, "");
	out = GetCapturedStderr();
	EXPECT_TRUE(starts_with(out, "linking done")) << out;
	EXPECT_NE(empty, 0u);
	free_program(empty);
}

TEST_F(SdrTest, LinkFailureDeletesProgram)
{
	CaptureStderr();
	unsigned int vs = create_vertex_shader(nomain_vsrc);
	GetCapturedStderr();
	// A missing main is found at link time, not at compile time, so the shader is valid and the
	// failure below comes from the link alone.
	ASSERT_NE(vs, 0u);

	CaptureStderr();
	unsigned int prog = create_program_link(vs, 0u);
	std::string out = GetCapturedStderr();
	EXPECT_EQ(prog, 0u);
	EXPECT_TRUE(starts_with(out, "linking failed: ")) << out;
	free_shader(vs);
}

TEST_F(SdrTest, BindProgramRelinksOnce)
{
	CaptureStderr();
	unsigned int vs = create_vertex_shader(vsrc);
	unsigned int ps = create_pixel_shader(psrc);
	GetCapturedStderr();

	// attached but never linked: GL refuses it until the relink
	unsigned int prog = create_program();
	attach_shader(prog, vs);
	attach_shader(prog, ps);
	CaptureStderr();
	// glUseProgram rejects an unlinked program, so bind_program has to link it and try again. The
	// exact text shows that it linked once.
	EXPECT_EQ(bind_program(prog), 0);
	EXPECT_EQ(GetCapturedStderr(), "linking done\n");
	EXPECT_EQ(current_program(), (GLint)prog);

	CaptureStderr();
	unsigned int nomain = create_vertex_shader(nomain_vsrc);
	GetCapturedStderr();
	unsigned int broken = create_program();
	attach_shader(broken, nomain);
	CaptureStderr();
	EXPECT_EQ(bind_program(broken), -1);
	EXPECT_TRUE(starts_with(GetCapturedStderr(), "linking failed"));

	// Program 0 needs no link. Unbinding also comes before the deletes, as GL only marks a program
	// that is still current and deletes it later.
	EXPECT_EQ(bind_program(0), 0);
	EXPECT_EQ(current_program(), 0);
	for(unsigned int obj : {prog, broken})
		free_program(obj);
	for(unsigned int obj : {vs, ps, nomain})
		free_shader(obj);
	while(glGetError() != GL_NO_ERROR) {
	}
}

TEST_F(SdrTest, UniformSettersUploadAndRestoreCurrentProgram)
{
	unsigned int prog = make_program();
	unsigned int other = make_program();
	ASSERT_NE(prog, 0u);
	ASSERT_NE(other, 0u);

	float mat[16];
	for(int i = 0; i < 16; i++)
		mat[i] = (float)i;
	// Holds the values 0 to 15, all different, so a wrong order shows: entry 4 takes mat[1], and
	// the list begins 0, 4, 8, 12.
	std::vector<float> transposed(16);
	for(int r = 0; r < 4; r++) {
		for(int c = 0; c < 4; c++)
			transposed[c * 4 + r] = mat[r * 4 + c];
	}

	const struct {
		const char *name;
		std::function<int(const char *)> set;
		std::vector<float> expect;
	} cases[] = {
	    {"fval", [&](const char *n) { return set_uniform_float(prog, n, 2.5f); }, {2.5f}},
	    {"v2", [&](const char *n) { return set_uniform_float2(prog, n, 1, 2); }, {1, 2}},
	    {"v3", [&](const char *n) { return set_uniform_float3(prog, n, 1, 2, 3); }, {1, 2, 3}},
	    {"v4",
	     [&](const char *n) { return set_uniform_float4(prog, n, 1, 2, 3, 4); },
	     {1, 2, 3, 4}},
	    {"mat", [&](const char *n) { return set_uniform_matrix4(prog, n, mat); },
	     std::vector<float>(mat, mat + 16)},
	    {"mat", [&](const char *n) { return set_uniform_matrix4_transposed(prog, n, mat); },
	     transposed},
	};
	// No program, a different one and the target itself: the setters have to put back each of
	// them.
	for(GLint before : {0u, other, prog}) {
		for(const auto &c : cases) {
			SCOPED_TRACE(std::string(c.name) + " with program " + std::to_string(before));
			glUseProgram(before);
			EXPECT_EQ(c.set(c.name), 0);
			EXPECT_EQ(current_program(), before);

			float got[16];
			// Reads from prog whichever program is current. A mat4 fills all 16 floats; for
			// smaller types only the first expect.size() values are written and compared.
			glGetUniformfv(prog, glGetUniformLocation(prog, c.name), got);
			EXPECT_EQ(std::vector<float>(got, got + c.expect.size()), c.expect);

			// The failing path has to restore the current program too.
			EXPECT_EQ(c.set("not_there"), -1);
			EXPECT_EQ(current_program(), before);
		}
	}

	// Kept apart from the table because an int uniform is read back with glGetUniformiv.
	glUseProgram(other);
	EXPECT_EQ(set_uniform_int(prog, "ival", 7), 0);
	GLint ival;
	glGetUniformiv(prog, glGetUniformLocation(prog, "ival"), &ival);
	EXPECT_EQ(ival, 7);
	EXPECT_EQ(current_program(), (GLint)other);

	EXPECT_EQ(get_attrib_loc(prog, "pos"), glGetAttribLocation(prog, "pos"));
	// Without this, the line above would also pass if both calls returned -1.
	EXPECT_GE(get_attrib_loc(prog, "pos"), 0);
	EXPECT_EQ(get_attrib_loc(prog, "nothing"), -1);
	EXPECT_EQ(current_program(), (GLint)other);

	glUseProgram(0);
	free_program(prog);
	free_program(other);
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Program 0 is fixed function: nothing to set, whichever program is current.
TEST_F(SdrTest, SettersOnProgramZeroFailQuietly)
{
	unsigned int prog = make_program();
	ASSERT_NE(prog, 0u);
	float mat[16] = {};
	const std::function<int()> calls[] = {
	    [] { return set_uniform_int(0, "ival", 1); },
	    [] { return set_uniform_float(0, "fval", 1); },
	    [] { return set_uniform_float2(0, "v2", 1, 2); },
	    [] { return set_uniform_float3(0, "v3", 1, 2, 3); },
	    [] { return set_uniform_float4(0, "v4", 1, 2, 3, 4); },
	    [&] { return set_uniform_matrix4(0, "mat", mat); },
	    [&] { return set_uniform_matrix4_transposed(0, "mat", mat); },
	    [] { return get_attrib_loc(0, "pos"); },
	};
	// prog does have these names, so a setter that ignored its program argument and used the
	// current one would succeed and be caught here.
	for(GLint before : {0u, prog}) {
		for(size_t i = 0; i < std::size(calls); i++) {
			SCOPED_TRACE(testing::Message() << "call " << i << " with program " << before);
			glUseProgram(before);
			CaptureStderr();
			EXPECT_EQ(calls[i](), -1);
			EXPECT_EQ(GetCapturedStderr(), "");
			EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
			EXPECT_EQ(current_program(), before);
		}
	}
	glUseProgram(0);
	free_program(prog);
}

TEST_F(SdrTest, UnusableProgramLeavesSetterFailing)
{
	// The program has never been linked and cannot be, so the setter and the lookup have nothing
	// to use and must return -1; the capture swallows the link messages.
	CaptureStderr();
	unsigned int nomain = create_vertex_shader(nomain_vsrc);
	unsigned int broken = create_program();
	attach_shader(broken, nomain);
	EXPECT_EQ(set_uniform_float(broken, "fval", 1), -1);
	EXPECT_EQ(get_attrib_loc(broken, "pos"), -1);
	GetCapturedStderr();
	free_program(broken);
	free_shader(nomain);
	while(glGetError() != GL_NO_ERROR) {
	}
}

} // namespace
