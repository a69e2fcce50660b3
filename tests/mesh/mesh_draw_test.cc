// Mesh buffers and drawing against the real driver: uploads, wireframe lists,
// which arrays each path enables, the state left behind, and rendered pixels.
#include <cstring>
#include "mesh_probe.h"

// An offscreen 64 x 64 colour target with identity matrices, so that mesh
// positions are normalised device coordinates.
class MeshDraw : public GLTest {
  protected:
	// The device range from -1 to 1 covers 64 pixels, so one pixel is 1/32 of a unit.
	static const int SIZE = 64;
	// GL ignores the name 0 on deletion, so TearDown() can run even if these were never generated.
	unsigned int fbo = 0, rbuf = 0;

	void SetUp() override
	{
		GLTest::SetUp();
		glGenRenderbuffers(1, &rbuf);
		glBindRenderbuffer(GL_RENDERBUFFER, rbuf);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, SIZE, SIZE);
		glGenFramebuffers(1, &fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rbuf);
		// Drawing into or reading from an incomplete framebuffer raises GL errors, which would
		// make the pixel checks meaningless.
		ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
		glViewport(0, 0, SIZE, SIZE);
		glMatrixMode(GL_PROJECTION);
		glLoadIdentity();
		glMatrixMode(GL_MODELVIEW);
		glLoadIdentity();
		// With depth test and lighting off, a pixel shows the plain colour it was drawn in: white
		// unless an array supplies another, on black.
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_LIGHTING);
		glColor3f(1, 1, 1);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
	}

	void TearDown() override
	{
		// A test stopped by a failed assertion can leave its program current, so it is unbound
		// here. The objects of this class go before the base class is torn down, the reverse of
		// SetUp().
		glUseProgram(0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &fbo);
		glDeleteRenderbuffers(1, &rbuf);
		GLTest::TearDown();
	}

	// red, green, blue of one pixel, 0 to 255
	std::vector<int> pixel(int x, int y)
	{
		unsigned char rgba[4];
		// Reads from the framebuffer bound in SetUp(), with y counted from the bottom row.
		glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
		return {rgba[0], rgba[1], rgba[2]};
	}
};

static unsigned int compile(GLenum type, const char *src)
{
	unsigned int sdr = glCreateShader(type);
	glShaderSource(sdr, 1, &src, nullptr);
	glCompileShader(sdr);
	GLint ok = 0;
	glGetShaderiv(sdr, GL_COMPILE_STATUS, &ok);
	// A failed compile marks the test as failed but still returns the shader, so linking then
	// fails as well.
	EXPECT_TRUE(ok);
	return sdr;
}

// A program whose position is generic attribute 0 and whose colour is the
// attribute at location 4 (the colour slot) or white.
static unsigned int make_program(bool vertex_colour)
{
	const char *vs = "#version 120\n"
	                 "attribute vec4 pos;\n"
	                 "attribute vec4 col;\n"
	                 "varying vec4 c;\n"
	                 "uniform bool use_col;\n"
	                 "void main() { c = use_col ? col : vec4(1.0); gl_Position = pos; }\n";
	const char *fs = "#version 120\n"
	                 "varying vec4 c;\n"
	                 "void main() { gl_FragColor = c; }\n";
	unsigned int prog = glCreateProgram();
	glAttachShader(prog, compile(GL_VERTEX_SHADER, vs));
	glAttachShader(prog, compile(GL_FRAGMENT_SHADER, fs));
	// Attribute locations take effect at linking, so both have to be bound before glLinkProgram.
	// Colour uses its slot number as its location.
	glBindAttribLocation(prog, 0, "pos");
	glBindAttribLocation(prog, MESH_ATTR_COLOR, "col");
	glLinkProgram(prog);
	GLint ok = 0;
	glGetProgramiv(prog, GL_LINK_STATUS, &ok);
	EXPECT_TRUE(ok);
	// glUniform1i writes to the current program, so this comes first. The program stays current on
	// return, and that is what puts later mesh draws on the shader path.
	glUseProgram(prog);
	glUniform1i(glGetUniformLocation(prog, "use_col"), vertex_colour);
	return prog;
}

// a quad over the left half of the target, red, as two indexed triangles
static void make_left_quad(Mesh &m, bool indexed)
{
	const float corners[4][3] = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
	const unsigned int quad[] = {0, 1, 2, 0, 2, 3};
	// Indexed, the triangles share four corners; otherwise the same list is unrolled into six
	// vertices, so both forms cover the same pixels.
	float *pos = m.set_attrib_data(MESH_ATTR_VERTEX, 3, indexed ? 4 : 6);
	float *col = m.set_attrib_data(MESH_ATTR_COLOR, 4, indexed ? 4 : 6);
	for(int i = 0; i < (indexed ? 4 : 6); i++) {
		memcpy(pos + i * 3, corners[indexed ? i : quad[i]], sizeof corners[0]);
		float red[] = {1, 0, 0, 1};
		memcpy(col + i * 4, red, sizeof red);
	}
	if(indexed) m.set_index_data(6, quad);
}

static bool client_array(GLenum array)
{
	return glIsEnabled(array);
}

static bool generic_array(int loc)
{
	GLint on = 0;
	glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
	return on;
}

static int binding(GLenum which)
{
	// Good for any GL state of a single integer; the tests also read array sizes through it.
	GLint name = 0;
	glGetIntegerv(which, &name);
	return name;
}

// nothing bound, no client or generic array left enabled
static void expect_clean_state()
{
	// An element buffer left bound would turn a later caller's index pointer into an offset, and
	// an array left enabled would be read by the next draw.
	EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
	EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
	for(GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_COLOR_ARRAY}) {
		EXPECT_FALSE(client_array(array)) << array;
	}
	for(int loc = 0; loc < NUM_MESH_ATTR; loc++) {
		EXPECT_FALSE(generic_array(loc)) << loc;
	}
}

TEST_F(MeshDraw, UploadsOncePerChange)
{
	MeshProbe m;
	const float pos[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
	const float norm[] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
	const unsigned int idx[] = {0, 1, 2};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 3, pos);
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 3, norm);
	m.set_index_data(3, idx);
	// Setting data touches only memory. The buffer stays empty until the first draw fills it.
	EXPECT_TRUE(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_VERTEX)).empty());

	m.draw();
	m.draw();
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_VERTEX)),
	          m.floats(MESH_ATTR_VERTEX));
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_NORMAL)),
	          m.floats(MESH_ATTR_NORMAL));
	EXPECT_EQ(buffer_contents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, m.index_buffer()),
	          m.indices());

	// memory changed behind the accessors' back is not uploaded again: the
	// buffers are only refilled once a writing accessor marks them stale
	const Mesh &cm = m;
	// The const accessors do not mark anything stale, so these writes stay unknown to the mesh.
	const_cast<float *>(cm.get_attrib_data(MESH_ATTR_VERTEX))[0] = 7;
	const_cast<float *>(cm.get_attrib_data(MESH_ATTR_NORMAL))[0] = 7;
	const_cast<unsigned int *>(cm.get_index_data())[0] = 2;
	m.draw();
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_VERTEX))[0], 0);

	// The result is not needed: calling the non-const overload is what marks the slot stale.
	// Normals are left out on purpose, so their buffer still holds the old 0 after the draw.
	m.get_attrib_data(MESH_ATTR_VERTEX);
	m.get_index_data();
	m.draw();
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_VERTEX))[0], 7);
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, m.vbo(MESH_ATTR_NORMAL))[0], 0);
	EXPECT_EQ(buffer_contents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, m.index_buffer())[0], 2u);

	// a copy fills its own buffers at its first draw
	MeshProbe copy(m);
	EXPECT_TRUE(buffer_contents<float>(GL_ARRAY_BUFFER, copy.vbo(MESH_ATTR_VERTEX)).empty());
	copy.draw();
	EXPECT_EQ(buffer_contents<float>(GL_ARRAY_BUFFER, copy.vbo(MESH_ATTR_VERTEX)),
	          m.floats(MESH_ATTR_VERTEX));
}

TEST_F(MeshDraw, WireframeLists)
{
	struct {
		const char *what;
		std::vector<unsigned int> indices;
		std::vector<unsigned int> wire;
	} cases[] = {
	    {"consecutive triples", {}, {0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3}},
	    {"indexed", {0, 1, 2, 2, 1, 3}, {0, 1, 1, 2, 2, 0, 2, 1, 1, 3, 3, 2}},
	};
	// A triangle a, b, c becomes the lines a-b, b-c, c-a. In the indexed case 2, 1, 3 gives 2-1,
	// 1-3, 3-2; the edge shared with the first triangle appears twice.
	for(auto &c : cases) {
		SCOPED_TRACE(c.what);
		MeshProbe m;
		m.set_attrib_data(MESH_ATTR_VERTEX, 3, 6);
		// Passing an empty list would make the mesh indexed with no triangles, so the call is
		// skipped to keep it unindexed.
		if(!c.indices.empty()) m.set_index_data(c.indices.size(), c.indices.data());
		// The wireframe buffer is created at the first draw_wire(), and its name is 0 until then.
		EXPECT_EQ(m.wire_buffer(), 0u);
		m.draw_wire();
		ASSERT_NE(m.wire_buffer(), 0u);
		EXPECT_EQ(buffer_contents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, m.wire_buffer()), c.wire);
		expect_clean_state();
	}
}

TEST_F(MeshDraw, WireframeFollowsNewTriangles)
{
	MeshProbe m;
	const unsigned int first[] = {0, 1, 2};
	const unsigned int second[] = {2, 3, 0};
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 4);
	m.set_index_data(3, first);
	m.draw_wire();
	unsigned int name = m.wire_buffer();

	// The new list has the same length, so a wireframe rebuilt only on a change of size would keep
	// the old edges. The buffer name is reused.
	m.set_index_data(3, second);
	m.draw_wire();
	EXPECT_EQ(m.wire_buffer(), name);
	EXPECT_EQ(buffer_contents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, name),
	          (std::vector<unsigned int>{2, 3, 3, 0, 0, 2}));

	MeshProbe other;
	other.set_attrib_data(MESH_ATTR_VERTEX, 3, 3);
	// Appending changes the triangles too. The unindexed mesh gets 0, 1, 2 shifted by the four
	// vertices present, and its edges follow as 4-5, 5-6, 6-4.
	m.append(other);
	m.draw_wire();
	EXPECT_EQ(buffer_contents<unsigned int>(GL_ELEMENT_ARRAY_BUFFER, name),
	          (std::vector<unsigned int>{2, 3, 3, 0, 0, 2, 4, 5, 5, 6, 6, 4}));
}

TEST_F(MeshDraw, FixedFunctionArrays)
{
	MeshProbe m;
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 3);
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 3);
	// Fixed function has no array for tangents, so this slot must be passed over without enabling
	// anything.
	m.set_attrib_data(MESH_ATTR_TANGENT, 3, 3);

	// A false result means nothing was set up, so post_draw() belongs only after a true one.
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(client_array(GL_VERTEX_ARRAY));
	EXPECT_TRUE(client_array(GL_NORMAL_ARRAY));
	EXPECT_FALSE(client_array(GL_TEXTURE_COORD_ARRAY));
	EXPECT_FALSE(client_array(GL_COLOR_ARRAY));
	EXPECT_FALSE(generic_array(MESH_ATTR_TANGENT));
	// GL remembers for each array the buffer that was bound when its pointer was set. That is why
	// GL_ARRAY_BUFFER can be back at 0 before the draw itself.
	EXPECT_EQ(binding(GL_VERTEX_ARRAY_BUFFER_BINDING), (int)m.vbo(MESH_ATTR_VERTEX));
	EXPECT_EQ(binding(GL_NORMAL_ARRAY_BUFFER_BINDING), (int)m.vbo(MESH_ATTR_NORMAL));
	EXPECT_EQ(binding(GL_ARRAY_BUFFER_BINDING), 0);
	m.post_draw();
	expect_clean_state();

	m.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 3);
	m.set_attrib_data(MESH_ATTR_COLOR, 4, 3);
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(client_array(GL_TEXTURE_COORD_ARRAY));
	EXPECT_TRUE(client_array(GL_COLOR_ARRAY));
	// The array size follows the component count of the slot.
	EXPECT_EQ(binding(GL_TEXTURE_COORD_ARRAY_SIZE), 2);
	EXPECT_EQ(binding(GL_COLOR_ARRAY_SIZE), 4);
	EXPECT_EQ(binding(GL_COLOR_ARRAY_BUFFER_BINDING), (int)m.vbo(MESH_ATTR_COLOR));
	m.post_draw();
	expect_clean_state();
}

TEST_F(MeshDraw, ShaderArrays)
{
	MeshProbe m;
	m.set_attrib_data(MESH_ATTR_VERTEX, 3, 3);
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 3);
	m.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 3);
	// The program has to be current before pre_draw(), which looks at it to choose between generic
	// and client arrays.
	unsigned int prog = make_program(false);

	ASSERT_TRUE(m.pre_draw());
	// Each slot's location equals its slot number here, so loc serves as both.
	for(int loc : {MESH_ATTR_VERTEX, MESH_ATTR_NORMAL, MESH_ATTR_TEXCOORD}) {
		EXPECT_TRUE(generic_array(loc)) << loc;
		GLint buf = 0;
		glGetVertexAttribiv(loc, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buf);
		EXPECT_EQ(buf, (int)m.vbo(loc));
	}
	GLint size = 0;
	glGetVertexAttribiv(MESH_ATTR_TEXCOORD, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
	EXPECT_EQ(size, 2);
	EXPECT_FALSE(generic_array(MESH_ATTR_TANGENT));
	EXPECT_FALSE(client_array(GL_VERTEX_ARRAY));
	m.post_draw();
	expect_clean_state();

	// a slot whose location is unset is skipped
	Mesh::set_attrib_location(MESH_ATTR_NORMAL, -1);
	ASSERT_TRUE(m.pre_draw());
	// Locations are shared by all meshes and looked up at each pre_draw(), so the change works
	// without touching the mesh.
	EXPECT_TRUE(generic_array(MESH_ATTR_VERTEX));
	EXPECT_FALSE(generic_array(MESH_ATTR_NORMAL));
	m.post_draw();

	// without a vertex location nothing is drawn, on every call
	Mesh::clear_attrib_locations();
	// The second round shows that a refused call leaves nothing behind and reports again.
	for(int i = 0; i < 2; i++) {
		EXPECT_EQ(stderr_of([&] { EXPECT_FALSE(m.pre_draw()); }),
		          "pre_draw: shader attribute location for vertices unset\n");
		// draw() goes through pre_draw() and gives up when it returns false, hence the same
		// message.
		EXPECT_EQ(stderr_of([&] { m.draw(); }),
		          "pre_draw: shader attribute location for vertices unset\n");
		expect_clean_state();
	}
	Mesh::set_attrib_location(MESH_ATTR_VERTEX, 0);
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(generic_array(0));
	// The vertex location alone is enough to draw; slots still without one are left out.
	for(int loc = 1; loc < NUM_MESH_ATTR; loc++) {
		EXPECT_FALSE(generic_array(loc)) << loc;
	}
	m.post_draw();

	// A slot number out of range is ignored when set and reads as -1, the same answer as an unset
	// location.
	Mesh::set_attrib_location(9, 3);
	EXPECT_EQ(Mesh::get_attrib_location(9), -1);
	EXPECT_EQ(Mesh::get_attrib_location(-1), -1);

	// with custom attributes off, a current program is fed the client arrays
	Mesh::use_custom_sdr_attr = false;
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(client_array(GL_VERTEX_ARRAY));
	EXPECT_FALSE(generic_array(0));
	m.post_draw();
	expect_clean_state();
	glDeleteProgram(prog);
}

TEST_F(MeshDraw, NoPositionsDrawsNothing)
{
	Mesh m;
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 3);
	// The three methods share the check in pre_draw(), so each gives its message. Three normals do
	// give the mesh a vertex count, but without positions there is nothing to place.
	for(auto draw : {&Mesh::draw, &Mesh::draw_wire, &Mesh::draw_vertices}) {
		EXPECT_EQ(stderr_of([&] { (m.*draw)(); }), "pre_draw: invalid vertex buffer\n");
		expect_clean_state();
	}
	EXPECT_EQ(pixel(32, 32), (std::vector<int>{0, 0, 0}));
}

// Each draw kind, on each path, leaves no buffer bound and no array enabled.
TEST_F(MeshDraw, DrawingRestoresState)
{
	MeshProbe m;
	make_left_quad(m, true);
	// draw_normals() and draw_tangents() report an absent slot and stop, so both slots must exist
	// for their drawing to be exercised.
	m.set_attrib_data(MESH_ATTR_NORMAL, 3, 4);
	m.set_attrib_data(MESH_ATTR_TEXCOORD, 2, 4);
	m.set_attrib_data(MESH_ATTR_TANGENT, 3, 4);

	for(bool shader : {false, true}) {
		unsigned int prog = shader ? make_program(true) : 0;
		for(auto draw : {&Mesh::draw, &Mesh::draw_wire, &Mesh::draw_vertices, &Mesh::draw_normals,
		                 &Mesh::draw_tangents}) {
			(m.*draw)();
			expect_clean_state();
			// Checked after each draw, so that an error is pinned on the call that raised it.
			EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		}
		glUseProgram(0);
		if(prog) glDeleteProgram(prog);
	}
}

TEST_F(MeshDraw, RenderedTriangles)
{
	struct {
		const char *what;
		bool indexed, shader;
	} cases[] = {
	    {"fixed function, indexed", true, false},
	    {"fixed function, consecutive triples", false, false},
	    {"shader, indexed", true, true},
	    {"shader, consecutive triples", false, true},
	};
	for(auto &c : cases) {
		SCOPED_TRACE(c.what);
		glClear(GL_COLOR_BUFFER_BIT);
		unsigned int prog = c.shader ? make_program(true) : 0;
		Mesh m;
		make_left_quad(m, c.indexed);
		m.draw();
		// The quad's diagonal runs along y = 2x in pixels. (8, 8) lies below it in the first
		// triangle and (24, 56) above it in the second, so a lost triangle shows up; (40, 32) is
		// outside the quad.
		EXPECT_EQ(pixel(8, 8), (std::vector<int>{255, 0, 0}));
		EXPECT_EQ(pixel(24, 56), (std::vector<int>{255, 0, 0}));
		EXPECT_EQ(pixel(40, 32), (std::vector<int>{0, 0, 0}));
		glUseProgram(0);
		if(prog) glDeleteProgram(prog);
	}
}

// One preparation, several triangle draws (the glow's shells), one undoing.
TEST_F(MeshDraw, TrianglesDrawnManyTimesUnderOnePreparation)
{
	for(bool indexed : {true, false}) {
		SCOPED_TRACE(indexed ? "indexed" : "consecutive triples");
		glClear(GL_COLOR_BUFFER_BIT);
		Mesh m;
		make_left_quad(m, indexed);
		// Fixed function is used because the shader ignores the matrix that moves the second copy.
		ASSERT_TRUE(m.pre_draw());
		m.draw_triangles();
		// Each draw_triangles() binds and unbinds the index buffer itself, while the vertex arrays
		// stay set until post_draw().
		EXPECT_EQ(binding(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
		glTranslatef(1, 0, 0); // the second copy covers the right half
		m.draw_triangles();
		// Undoes the shift, so that the next round starts from the identity again.
		glLoadIdentity();
		m.post_draw();
		expect_clean_state();
		EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
		EXPECT_EQ(pixel(8, 8), (std::vector<int>{255, 0, 0}));
		EXPECT_EQ(pixel(40, 32), (std::vector<int>{255, 0, 0}));
	}
}

TEST_F(MeshDraw, RenderedPointsAndWire)
{
	// pixel centres of the 64 x 64 target in device coordinates
	auto ndc = [](int p) { return (p + 0.5f) * 2.0f / SIZE - 1.0f; };

	Mesh points;
	// ndc(10) = 10.5 * 2 / 64 - 1 = -0.671875, the middle of pixel 10, so rounding cannot push the
	// point into a neighbour.
	points.vertex(ndc(10), ndc(20), 0);
	points.vertex(ndc(50), ndc(40), 0);
	points.draw_vertices();
	EXPECT_EQ(pixel(10, 20), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(50, 40), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(30, 30), (std::vector<int>{0, 0, 0}));

	// a triangle's wireframe lights its edges and leaves its inside dark
	glClear(GL_COLOR_BUFFER_BIT);
	Mesh tri;
	tri.vertex(ndc(8), ndc(8), 0);
	tri.vertex(ndc(56), ndc(8), 0);
	tri.vertex(ndc(8), ndc(56), 0);
	tri.draw_wire();
	// The triangle's legs run along row 8 and column 8 and its long side along x + y = 64, so (20,
	// 20) is well inside, away from the edges.
	EXPECT_EQ(pixel(30, 8), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(8, 30), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(20, 20), (std::vector<int>{0, 0, 0}));
}

TEST_F(MeshDraw, NormalSegments)
{
	auto ndc = [](int p) { return (p + 0.5f) * 2.0f / SIZE - 1.0f; };
	const float pos[] = {ndc(16), ndc(32), 0};
	// The segment starts at pixel 16 and half a unit is 16 pixels, so it ends near pixel 32: 28 is
	// lit and 36 is not.
	const float dir[] = {0.5f, 0, 0}; // 16 pixels at the default length

	for(bool shader : {false, true}) {
		SCOPED_TRACE(shader ? "shader" : "fixed function");
		unsigned int prog = shader ? make_program(false) : 0;

		glClear(GL_COLOR_BUFFER_BIT);
		Mesh bare;
		bare.set_attrib_data(MESH_ATTR_VERTEX, 3, 1, pos);
		// Positions alone are not enough: the missing slot 1 is reported and no segment is drawn.
		EXPECT_EQ(stderr_of([&] { bare.draw_normals(); }),
		          "get_attrib_data: unavailable attrib: 1\n");
		EXPECT_EQ(pixel(20, 32), (std::vector<int>{0, 0, 0}));

		Mesh m;
		m.set_attrib_data(MESH_ATTR_VERTEX, 3, 1, pos);
		m.set_attrib_data(MESH_ATTR_NORMAL, 3, 1, dir);
		m.set_attrib_data(MESH_ATTR_TANGENT, 3, 1, dir);
		Mesh::set_vis_vecsize(1);
		m.draw_normals();
		EXPECT_EQ(pixel(28, 32), (std::vector<int>{255, 255, 255}));
		EXPECT_EQ(pixel(36, 32), (std::vector<int>{0, 0, 0}));

		// Pixel 28 is still lit from the normals, and the check that it is dark needs a fresh
		// target.
		glClear(GL_COLOR_BUFFER_BIT);
		// A quarter of 16 pixels is 4, so the segment now ends near pixel 20: 18 is lit and 28
		// stays dark.
		Mesh::set_vis_vecsize(0.25f);
		EXPECT_EQ(Mesh::get_vis_vecsize(), 0.25f);
		m.draw_tangents();
		EXPECT_EQ(pixel(18, 32), (std::vector<int>{255, 255, 255}));
		EXPECT_EQ(pixel(28, 32), (std::vector<int>{0, 0, 0}));

		glUseProgram(0);
		if(prog) glDeleteProgram(prog);
	}
	// The length is shared by all meshes and would otherwise carry over into later tests.
	Mesh::set_vis_vecsize(1);
}

TEST_F(MeshDraw, TriangleDraw)
{
	auto ndc = [](int p) { return (p + 0.5f) * 2.0f / SIZE - 1.0f; };
	unsigned int prog = make_program(false);
	Triangle tri(Vector3(ndc(8), ndc(8), 0), Vector3(ndc(56), ndc(8), 0),
	             Vector3(ndc(8), ndc(56), 0));

	tri.draw();
	// 20 + 20 lies below the long side x + y = 64 and 50 + 50 lies beyond it, though both pixels
	// are inside the bounding square.
	EXPECT_EQ(pixel(20, 20), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(50, 50), (std::vector<int>{0, 0, 0}));
	expect_clean_state();

	glClear(GL_COLOR_BUFFER_BIT);
	tri.draw_wire();
	EXPECT_EQ(pixel(30, 8), (std::vector<int>{255, 255, 255}));
	EXPECT_EQ(pixel(20, 20), (std::vector<int>{0, 0, 0}));
	expect_clean_state();

	// without locations nothing is fed and no GL error is raised
	glClear(GL_COLOR_BUFFER_BIT);
	// The program is still current, so the triangle stays on the shader path and takes its
	// locations from the ones Mesh holds.
	Mesh::clear_attrib_locations();
	tri.draw();
	tri.draw_wire();
	EXPECT_EQ(pixel(20, 20), (std::vector<int>{0, 0, 0}));
	glDeleteProgram(prog);
}

// Slots whose component count an array cannot take are not fed to it: GL would
// refuse the pointer (and draw from a stale one) or read past the buffer.
TEST_F(MeshDraw, UnfitComponentCounts)
{
	Mesh flat;
	// glVertexPointer accepts two to four components, so a single one is treated like a missing
	// vertex slot.
	flat.set_attrib_data(MESH_ATTR_VERTEX, 1, 3);
	EXPECT_EQ(stderr_of([&] { flat.draw(); }), "pre_draw: invalid vertex buffer\n");
	expect_clean_state();

	Mesh m;
	make_left_quad(m, true);
	// glNormalPointer has no size argument and reads three components per vertex, which would
	// overrun a slot of two. glColorPointer takes only three or four.
	m.set_attrib_data(MESH_ATTR_NORMAL, 2, 4);
	float *col = m.set_attrib_data(MESH_ATTR_COLOR, 2, 4);
	for(int i = 0; i < 8; i++) {
		// Gives the vertices the pair (1, 0), so that feeding the slot by mistake would not look
		// like plain white.
		col[i] = i % 2 ? 0 : 1;
	}
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(client_array(GL_VERTEX_ARRAY));
	EXPECT_FALSE(client_array(GL_NORMAL_ARRAY));
	EXPECT_FALSE(client_array(GL_COLOR_ARRAY));
	m.post_draw();
	expect_clean_state();
	m.draw();
	// With the colour array left out, the current colour applies, so the quad is white.
	EXPECT_EQ(pixel(8, 8), (std::vector<int>{255, 255, 255}));

	// generic attributes take one to four components
	unsigned int prog = make_program(true);
	ASSERT_TRUE(m.pre_draw());
	EXPECT_TRUE(generic_array(MESH_ATTR_NORMAL));
	EXPECT_TRUE(generic_array(MESH_ATTR_COLOR));
	m.post_draw();
	expect_clean_state();
	// One component is legal for a generic attribute, so the mesh refused above is drawn here
	// without a GL error.
	flat.draw();
	EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
	glDeleteProgram(prog);
}
