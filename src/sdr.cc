// GLSL shader and program helpers over GLEW's entry points.
#include "sdr.h"

#include <GL/glew.h>
#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <new>

// Pending GL errors at these points can only come from a programming error.
#define CHECK_GLERROR assert(glGetError() == GL_NO_ERROR)

// Turns GLSL source, from memory or from files, into shaders and linked programs, and sets
// uniforms on them. A file is read into a terminated buffer and compiled by create_shader; the
// resulting names are attached and linked by create_program_link. Shader and program builders
// return 0 on failure, while linking, binding and the uniform setters return -1. The setters and
// the attribute lookup run through with_program, because glUniform calls act on whichever program
// is current.
static const char *sdrtypestr(unsigned int sdr_type)
{
	switch(sdr_type) {
	case GL_VERTEX_SHADER:
		return "vertex";
	case GL_FRAGMENT_SHADER:
		return "pixel";
	case GL_TESS_CONTROL_SHADER:
		return "tessellation control";
	case GL_TESS_EVALUATION_SHADER:
		return "tessellation evaluation";
	case GL_GEOMETRY_SHADER:
		return "geometry";
	default:
		break;
	}
	return "<unknown>";
}

// Prints "<what>done" or "<what>failed", with the log after a colon when
// there is one. Shaders and programs have the same log interface.
static void print_result(bool success, const char *what, GLint info_len,
                         PFNGLGETSHADERINFOLOGPROC get_log, unsigned int obj)
{
	// A length of 0 means there is no log. A failed allocation is treated the same way, so the
	// result line is still printed, just without the log.
	char *info_str = info_len ? new(std::nothrow) char[info_len + 1] : nullptr;
	if(info_str) {
		get_log(obj, info_len, nullptr, info_str);
		CHECK_GLERROR;
		info_str[info_len] = 0;
	}
	const char *result = success ? "done" : "failed";
	if(info_str && *info_str) {
		fprintf(stderr, "%s%s: %s\n", what, result, info_str);
	} else {
		fprintf(stderr, "%s%s\n", what, result);
	}
	delete[] info_str;
}

unsigned int create_shader(const char *src, unsigned int sdr_type)
{
	unsigned int sdr = glCreateShader(sdr_type);
	CHECK_GLERROR;
	// The null length array makes GL read src up to its terminating zero.
	glShaderSource(sdr, 1, &src, nullptr);
	CHECK_GLERROR;
	glCompileShader(sdr);
	CHECK_GLERROR;

	GLint success, info_len;
	glGetShaderiv(sdr, GL_COMPILE_STATUS, &success);
	CHECK_GLERROR;
	glGetShaderiv(sdr, GL_INFO_LOG_LENGTH, &info_len);
	CHECK_GLERROR;

	// The prefix is empty because load_shader has already printed "compiling ..." without a
	// newline; the result completes that line.
	print_result(success, "", info_len, glGetShaderInfoLog, sdr);
	if(!success) {
		glDeleteShader(sdr);
		return 0;
	}
	return sdr;
}

unsigned int create_vertex_shader(const char *src)
{
	return create_shader(src, GL_VERTEX_SHADER);
}

unsigned int create_pixel_shader(const char *src)
{
	return create_shader(src, GL_FRAGMENT_SHADER);
}

unsigned int create_tessctl_shader(const char *src)
{
	return create_shader(src, GL_TESS_CONTROL_SHADER);
}

unsigned int create_tesseval_shader(const char *src)
{
	return create_shader(src, GL_TESS_EVALUATION_SHADER);
}

unsigned int create_geometry_shader(const char *src)
{
	return create_shader(src, GL_GEOMETRY_SHADER);
}

// Opening does not wait for a writer on a FIFO, and only a regular file is read: a FIFO or a
// device would hold the start for ever, and a directory claims a size of 2^63 - 1 bytes.
static FILE *open_regular(const char *fname, const char **reason)
{
	int fd = open(fname, O_RDONLY | O_NONBLOCK | O_NOCTTY);
	if(fd == -1) {
		*reason = strerror(errno);
		return nullptr;
	}
	// The open descriptor is examined rather than the path, so the file checked is the very one
	// that gets read.
	struct stat st;
	FILE *fp = nullptr;
	if(fstat(fd, &st) == -1) {
		*reason = strerror(errno);
	} else if(S_ISDIR(st.st_mode)) {
		*reason = strerror(EISDIR);
	} else if(!S_ISREG(st.st_mode)) {
		*reason = "not a regular file";
	} else if(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == -1 ||
	          !(fp = fdopen(fd, "rb"))) {
		*reason = strerror(errno);
	}
	// Once fdopen succeeds, the stream owns the descriptor and fclose releases it; on every other
	// path it is closed here.
	if(!fp) close(fd);
	return fp;
}

unsigned int load_shader(const char *fname, unsigned int sdr_type)
{
	const char *reason;
	FILE *fp = open_regular(fname, &reason);
	if(!fp) {
		fprintf(stderr, "failed to open shader %s: %s\n", fname, reason);
		return 0;
	}

	fseek(fp, 0, SEEK_END);
	long filesize = ftell(fp);
	rewind(fp);
	// One byte more than the file is reserved for the terminator: 100 bytes of source need 101. A
	// failed ftell gives -1 and takes the same exit as a failed allocation.
	char *src = filesize >= 0 ? new(std::nothrow) char[filesize + 1] : nullptr;
	if(!src) {
		fclose(fp);
		return 0;
	}
	size_t len = fread(src, 1, filesize, fp);
	// Terminated at the count really read, which can be less than filesize if the read stops
	// early.
	src[len] = 0;
	fclose(fp);

	fprintf(stderr, "compiling %s shader: %s... ", sdrtypestr(sdr_type), fname);
	unsigned int sdr = create_shader(src, sdr_type);
	delete[] src;
	return sdr;
}

unsigned int load_vertex_shader(const char *fname)
{
	return load_shader(fname, GL_VERTEX_SHADER);
}

unsigned int load_pixel_shader(const char *fname)
{
	return load_shader(fname, GL_FRAGMENT_SHADER);
}

unsigned int load_tessctl_shader(const char *fname)
{
	return load_shader(fname, GL_TESS_CONTROL_SHADER);
}

unsigned int load_tesseval_shader(const char *fname)
{
	return load_shader(fname, GL_TESS_EVALUATION_SHADER);
}

unsigned int load_geometry_shader(const char *fname)
{
	return load_shader(fname, GL_GEOMETRY_SHADER);
}

void free_shader(unsigned int sdr)
{
	glDeleteShader(sdr);
}

unsigned int create_program(void)
{
	unsigned int prog = glCreateProgram();
	CHECK_GLERROR;
	return prog;
}

void free_program(unsigned int sdr)
{
	glDeleteProgram(sdr);
}

void attach_shader(unsigned int prog, unsigned int sdr)
{
	// A zero name stands for a stage that is not used, so create_program_load can pass on a 0 for
	// a file it was not given.
	if(!prog || !sdr) return;

	// An error still pending from before would otherwise be blamed on the attach below and abort
	// the program.
	CHECK_GLERROR;
	glAttachShader(prog, sdr);
	GLenum err = glGetError();
	if(err != GL_NO_ERROR) {
		fprintf(stderr, "failed to attach shader %u to program %u (err: 0x%x)\n", sdr, prog, err);
		abort();
	}
}

int link_program(unsigned int prog)
{
	glLinkProgram(prog);
	CHECK_GLERROR;

	GLint linked, info_len;
	glGetProgramiv(prog, GL_LINK_STATUS, &linked);
	CHECK_GLERROR;
	glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &info_len);
	CHECK_GLERROR;

	print_result(linked, "linking ", info_len, glGetProgramInfoLog, prog);
	return linked ? 0 : -1;
}

unsigned int create_program_link(unsigned int sdr0, ...)
{
	unsigned int prog = create_program();
	if(!prog) return 0;

	// attach_shader aborts on a refused shader, so no error check is needed here
	attach_shader(prog, sdr0);

	va_list ap;
	va_start(ap, sdr0);
	unsigned int sdr;
	// Only a 0 after sdr0 ends the list; a 0 in sdr0 itself is just skipped. With arguments (0,
	// ps, 0u) the pixel shader alone is attached.
	while((sdr = va_arg(ap, unsigned int))) {
		attach_shader(prog, sdr);
	}
	va_end(ap);

	if(link_program(prog) == -1) {
		free_program(prog);
		return 0;
	}
	return prog;
}

unsigned int create_program_load(const char *vfile, const char *pfile)
{
	unsigned int vs = 0, ps = 0;

	// The tests run left to right: a null or empty name never reaches the loader and leaves vs at
	// 0, while a named file that fails to load ends the call.
	if(vfile && *vfile && !(vs = load_vertex_shader(vfile))) {
		return 0;
	}
	if(pfile && *pfile && !(ps = load_pixel_shader(pfile))) {
		return 0;
	}
	return create_program_link(vs, ps, 0u);
}

// Relies on no GL error being pending on entry, since the one read after glUseProgram is taken as
// its verdict.
int bind_program(unsigned int prog)
{
	glUseProgram(prog);
	if(!prog) return 0;

	GLenum err = glGetError();
	if(err == GL_NO_ERROR) return 0;
	// Only GL_INVALID_OPERATION leads to a relink. Other errors, such as GL_INVALID_VALUE for a
	// name GL never generated, fail at once.
	if(err != GL_INVALID_OPERATION) return -1;

	// not usable as linked (its shaders changed, say): relink once
	if(link_program(prog) == -1) return -1;
	glUseProgram(prog);
	return glGetError() == GL_NO_ERROR ? 0 : -1;
}

// Runs op with prog current and the caller's program restored afterwards;
// -1 when prog cannot be made current.
template <typename Op> static int with_program(unsigned int prog, Op op)
{
	// fixed function has no uniforms or attributes, and asking GL for them would leave an
	// error pending
	if(!prog) return -1;

	GLint curr_prog;
	glGetIntegerv(GL_CURRENT_PROGRAM, &curr_prog);

	// When prog is already current, both the bind and the restore are skipped, so repeated setters
	// on the bound program cause no switches.
	bool switched = prog != (unsigned int)curr_prog;
	if(switched && bind_program(prog) == -1) {
		return -1;
	}
	int res = op();
	if(switched) {
		bind_program(curr_prog);
	}
	return res;
}

// Looks the name up and hands its location to upload while prog is current. The lookup comes after
// the bind because a relink there may assign new locations. A location of -1 also covers a uniform
// that is declared but that the GLSL compiler dropped as unused.
template <typename Upload>
static int set_uniform(unsigned int prog, const char *name, Upload upload)
{
	return with_program(prog, [&] {
		int loc = glGetUniformLocation(prog, name);
		if(loc == -1) return -1;
		upload(loc);
		return 0;
	});
}

// Serves sampler uniforms as well, where val is the texture unit's index, not a texture name.
int set_uniform_int(unsigned int prog, const char *name, int val)
{
	return set_uniform(prog, name, [&](int loc) { glUniform1i(loc, val); });
}

int set_uniform_float(unsigned int prog, const char *name, float val)
{
	return set_uniform(prog, name, [&](int loc) { glUniform1f(loc, val); });
}

int set_uniform_float2(unsigned int prog, const char *name, float x, float y)
{
	return set_uniform(prog, name, [&](int loc) { glUniform2f(loc, x, y); });
}

int set_uniform_float3(unsigned int prog, const char *name, float x, float y, float z)
{
	return set_uniform(prog, name, [&](int loc) { glUniform3f(loc, x, y, z); });
}

int set_uniform_float4(unsigned int prog, const char *name, float x, float y, float z, float w)
{
	return set_uniform(prog, name, [&](int loc) { glUniform4f(loc, x, y, z, w); });
}

// mat must hold 16 floats in column-major order, as GL reads them unchanged.
int set_uniform_matrix4(unsigned int prog, const char *name, float *mat)
{
	return set_uniform(prog, name, [&](int loc) { glUniformMatrix4fv(loc, 1, GL_FALSE, mat); });
}

// With column vectors, a row-major matrix keeps its translation in elements 3, 7 and 11; the
// transpose puts it at 12, 13 and 14, where GL expects it.
int set_uniform_matrix4_transposed(unsigned int prog, const char *name, float *mat)
{
	return set_uniform(prog, name, [&](int loc) { glUniformMatrix4fv(loc, 1, GL_TRUE, mat); });
}

// The -1 for a missing attribute is also what a zero or unusable prog gives, so callers cannot
// tell these cases apart.
int get_attrib_loc(unsigned int prog, const char *name)
{
	return with_program(prog, [&] { return (int)glGetAttribLocation(prog, name); });
}

// Sets the constant value that vertices take while no array is enabled for this attribute; GL
// fills in w as 1. attr_loc must be a real location, not the -1 of a failed lookup.
void set_attrib_float3(int attr_loc, float x, float y, float z)
{
	glVertexAttrib3f(attr_loc, x, y, z);
}
