// GLSL shader and program helpers: compile, link, bind with a relink
// fallback, and set uniforms on any program without disturbing the current one.
// Progress and compiler logs go to stderr. Needs a current GL context.
#ifndef SDR_H_
#define SDR_H_

#include "engine_api.h"

ENGINE_API_BEGIN

// Shaders: the shader name, or 0 when compiling fails.
unsigned int create_shader(const char *src, unsigned int sdr_type);
unsigned int create_vertex_shader(const char *src);
unsigned int create_pixel_shader(const char *src);
unsigned int create_tessctl_shader(const char *src);
unsigned int create_tesseval_shader(const char *src);
unsigned int create_geometry_shader(const char *src);

// Shaders read whole from a regular file (FIFOs and devices are refused): the shader name, or 0.
unsigned int load_shader(const char *fname, unsigned int sdr_type);
unsigned int load_vertex_shader(const char *fname);
unsigned int load_pixel_shader(const char *fname);
unsigned int load_tessctl_shader(const char *fname);
unsigned int load_tesseval_shader(const char *fname);
unsigned int load_geometry_shader(const char *fname);

void free_shader(unsigned int sdr);

// Programs
unsigned int create_program(void);
void free_program(unsigned int sdr);
void attach_shader(unsigned int prog, unsigned int sdr); // aborts if GL refuses
int link_program(unsigned int prog);                     // 0 when linked, -1 when not
// Shader names after sdr0 end with a 0; the program name, or 0.
unsigned int create_program_link(unsigned int sdr0, ...);
// Either file may be null or empty; the program name, or 0.
unsigned int create_program_load(const char *vfile, const char *pfile);
// Makes prog current (0: fixed function), relinking once if GL refuses it.
int bind_program(unsigned int prog);

// Uniforms: 0 when set, -1 when the program has no such uniform or cannot be
// made current. The previously current program is current again afterwards.
int set_uniform_int(unsigned int prog, const char *name, int val);
int set_uniform_float(unsigned int prog, const char *name, float val);
int set_uniform_float2(unsigned int prog, const char *name, float x, float y);
int set_uniform_float3(unsigned int prog, const char *name, float x, float y, float z);
int set_uniform_float4(unsigned int prog, const char *name, float x, float y, float z, float w);
int set_uniform_matrix4(unsigned int prog, const char *name, float *mat);
// For row-major matrices: GL transposes on upload.
int set_uniform_matrix4_transposed(unsigned int prog, const char *name, float *mat);

// Attributes
int get_attrib_loc(unsigned int prog, const char *name); // -1 when absent
void set_attrib_float3(int attr_loc, float x, float y, float z);

ENGINE_API_END

#endif
