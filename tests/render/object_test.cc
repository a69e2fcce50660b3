// Objects against the real driver: the state a draw restores, the transforms
// and texture it applies (seen in rendered pixels), shared meshes and picking.
#include "offscreen.h"
#include "image.h"
#include "object.h"
#include "sdr.h"

#include <cmath>
#include <functional>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Four texels in a row: red, red, green, green.
Image red_green_image()
{
	Image img;
	// Both sides are already powers of two, so the texture has no padding and coordinates 0..1
	// span exactly these four texels.
	img.create(4, 1, nullptr);
	clear_image(&img, 1, 0, 0, 1);
	for(int x = 2; x < 4; x++) {
		img.pixels[x * 4] = 0;
		img.pixels[x * 4 + 1] = 255;
	}
	return img;
}

const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, black{0, 0, 0};

// Builds a program that paints the translation of world_matrix as a colour: in GLSL, index 3 of a
// mat4 is its fourth column. Components outside 0..1 would be clamped in the framebuffer, so tests
// keep their offsets in that range. The caller frees the program.
unsigned int world_matrix_program()
{
	// Keeps whatever the shader build writes to stderr out of the test output. Googletest allows
	// one stderr capture at a time, so a caller must not have its own open.
	CaptureStderr();
	unsigned int prog = create_program_link(
	    create_vertex_shader("#version 120\n"
	                         "uniform mat4 world_matrix;\n"
	                         "varying vec3 col;\n"
	                         "void main() {\n"
	                         "  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
	                         "  col = world_matrix[3].xyz;\n"
	                         "}\n"),
	    create_pixel_shader("#version 120\nvarying vec3 col;\n"
	                        "void main() { gl_FragColor = vec4(col, 1.0); }\n"),
	    0u);
	GetCapturedStderr();
	return prog;
}

// A snapshot of the GL state that a draw could disturb, taken before and after and compared by
// expect_same_state. A new kind of state changed by Object has to be added to both to be noticed.
struct GlState {
	GLboolean depth_mask, texture, blend, lighting;
	GLint matrix_mode, program, array_buffer, element_buffer;
	float modelview[16], texmat[16];

	static GlState get()
	{
		GlState s;
		glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
		s.texture = glIsEnabled(GL_TEXTURE_2D);
		s.blend = glIsEnabled(GL_BLEND);
		s.lighting = glIsEnabled(GL_LIGHTING);
		glGetIntegerv(GL_MATRIX_MODE, &s.matrix_mode);
		glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
		glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array_buffer);
		glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.element_buffer);
		glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
		glGetFloatv(GL_TEXTURE_MATRIX, s.texmat);
		return s;
	}
};

void expect_same_state(const GlState &a, const GlState &b)
{
	EXPECT_EQ(a.depth_mask, b.depth_mask);
	EXPECT_EQ(a.texture, b.texture);
	EXPECT_EQ(a.blend, b.blend);
	EXPECT_EQ(a.lighting, b.lighting);
	EXPECT_EQ(a.matrix_mode, b.matrix_mode);
	EXPECT_EQ(a.program, b.program);
	EXPECT_EQ(a.array_buffer, b.array_buffer);
	EXPECT_EQ(a.element_buffer, b.element_buffer);
	// Matrices are compared exactly, so undoing a transform by multiplying with its inverse would
	// fail on rounding.
	EXPECT_EQ(std::vector<float>(a.modelview, a.modelview + 16),
	          std::vector<float>(b.modelview, b.modelview + 16));
	EXPECT_EQ(std::vector<float>(a.texmat, a.texmat + 16),
	          std::vector<float>(b.texmat, b.texmat + 16));
}

using ObjectDraw = Offscreen;

TEST_F(ObjectDraw, RestoresTheStateItChanges)
{
	Image img = red_green_image();
	unsigned int prog = world_matrix_program();
	ASSERT_NE(prog, 0u);

	// Each setup turns on one feature. The lambdas hold img and prog by reference, so both must
	// outlive the loop.
	const struct {
		const char *what;
		std::function<void(Object &)> setup;
		std::function<void()> draw;
	} cases[] = {
	    {"plain", [](Object &) {}, nullptr},
	    {"no depth writes", [](Object &o) { o.rop.zwrite = false; }, nullptr},
	    {"transparent", [](Object &o) { o.rop.transparent = true; }, nullptr},
	    {"textured",
	     [&](Object &o) {
		     o.set_texture(img.texture());
		     o.tex_xform().set_scaling(Vector4(2, 3, 1, 1));
	     },
	     nullptr},
	    {"with program", [&](Object &o) { o.set_shader(prog); }, nullptr},
	    {"translated", [](Object &o) { o.xform().translate(Vector3(0.5f, 0, 0)); }, nullptr},
	};
	// Both starting states are needed: a draw that simply switched texturing off at the end would
	// pass with the caller's texturing off and fail with it on.
	for(bool caller_texturing : {false, true}) {
		for(const auto &c : cases) {
			SCOPED_TRACE(std::string(c.what) + (caller_texturing ? ", texturing on" : ""));
			Object obj;
			obj.set_mesh(quad_mesh(-1, -1, 1, 1));
			c.setup(obj);

			caller_texturing ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
			glEnable(GL_BLEND);
			glMatrixMode(GL_MODELVIEW);
			// A modelview other than identity exposes a draw that resets the matrix instead of
			// restoring it.
			glTranslatef(0.1f, 0.2f, 0.3f);
			GlState before = GlState::get();
			obj.draw();
			expect_same_state(GlState::get(), before);
			EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

			const Vector4 white(1, 1, 1, 1);
			obj.draw_wire(white);
			obj.draw_vertices(white);
			obj.draw_normals(0.5f, white);
			expect_same_state(GlState::get(), before);
			// Undone for the next pass; without the identity load the translations would add up
			// from case to case.
			glDisable(GL_TEXTURE_2D);
			glDisable(GL_BLEND);
			glLoadIdentity();
		}
	}
	free_program(prog);
}

TEST_F(ObjectDraw, DepthWritesFollowZwrite)
{
	// GL writes no depth while the depth test is off, whatever the depth mask says.
	glEnable(GL_DEPTH_TEST);
	for(bool zwrite : {false, true}) {
		glClear(GL_DEPTH_BUFFER_BIT);
		Object obj;
		obj.set_mesh(quad_mesh(-1, -1, 1, 1));
		obj.rop.zwrite = zwrite;
		obj.draw();
		// The quad lies at z = 0, midway between the near and far planes at -1 and 1, so it writes
		// 0.5; otherwise the cleared 1.0 remains.
		EXPECT_FLOAT_EQ(depth(8, 8), zwrite ? 0.5f : 1.0f) << "zwrite " << zwrite;
	}
	glDisable(GL_DEPTH_TEST);
}

TEST_F(ObjectDraw, ModelTransformIsRowMajor)
{
	Object obj;
	// The quad covers x from -1 to 0, which is pixel columns 0 to 7. Moved by 1 it covers columns
	// 8 to 15, so pixels 4 and 12 swap colours. A matrix passed without transposing would put the
	// translation into w and leave the right half black.
	obj.set_mesh(quad_mesh(-1, -1, 0, 1));
	glColor3f(1, 0, 0);
	obj.draw();
	EXPECT_EQ(pixel(4, 8), red);
	EXPECT_EQ(pixel(12, 8), black);

	glClear(GL_COLOR_BUFFER_BIT);
	obj.xform().translate(Vector3(1, 0, 0));
	obj.draw();
	EXPECT_EQ(pixel(4, 8), black);
	EXPECT_EQ(pixel(12, 8), red);
}

TEST_F(ObjectDraw, TextureAndItsTransform)
{
	Image img = red_green_image();
	const struct {
		const char *what;
		float u_offset;
		// Pixel 4 has its centre at u = 4.5 / 16 = 0.28, between two red texels; pixel 12 is at
		// 0.78, between two green ones. Shifted by 0.5 they sample 0.78 and 1.28, and the latter
		// wraps to 0.28. Sampling between equal texels keeps linear filtering from mixing the
		// colours.
		Rgb left, right;
	} cases[] = {
	    {"identity", 0, red, green},
	    {"shifted by half", 0.5f, green, red},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Object obj;
		obj.set_mesh(quad_mesh(-1, -1, 1, 1));
		obj.set_texture(img.texture());
		obj.tex_xform().translate(Vector3(c.u_offset, 0, 0));
		obj.draw();
		EXPECT_EQ(pixel(4, 8), c.left);
		EXPECT_EQ(pixel(12, 8), c.right);
	}

	// an untextured object is drawn untextured even if the caller had texturing on
	Object plain;
	plain.set_mesh(quad_mesh(-1, -1, 1, 1));
	// The caller's texture holds only red and green, so modulating the blue colour with it would
	// give black instead of blue.
	glBindTexture(GL_TEXTURE_2D, img.texture());
	glEnable(GL_TEXTURE_2D);
	glColor3f(0, 0, 1);
	plain.draw();
	EXPECT_EQ(pixel(4, 8), blue);
	EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
	glDisable(GL_TEXTURE_2D);
}

TEST_F(ObjectDraw, ProgramReceivesWorldMatrix)
{
	unsigned int prog = world_matrix_program();
	ASSERT_NE(prog, 0u);
	Object obj;
	// Larger than the view, so pixel (8, 8) stays covered after the translation.
	obj.set_mesh(quad_mesh(-2, -2, 2, 2));
	obj.set_shader(prog);
	EXPECT_EQ(obj.get_shader(), prog);
	obj.xform().translate(Vector3(0.25f, 0.5f, 0.75f));
	obj.draw();

	Rgb c = pixel(8, 8);
	// The translation arrives as a colour: 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 =
	// 191.25. The tolerance of 1 allows for the driver's rounding.
	EXPECT_NEAR(c.r, 64, 1);
	EXPECT_NEAR(c.g, 128, 1);
	EXPECT_NEAR(c.b, 191, 1);
	free_program(prog);
}

TEST_F(ObjectDraw, MaterialIsSet)
{
	Object obj;
	obj.set_mesh(quad_mesh(-1, -1, 1, 1));
	obj.mtl.diffuse = Vector3(0.25f, 0.5f, 0.75f);
	obj.mtl.alpha = 0.5f;
	obj.mtl.specular = Vector3(0.1f, 0.2f, 0.3f);
	obj.mtl.shininess = 20;
	obj.draw();

	float diffuse[4], ambient[4], specular[4], shininess;
	// Diffuse is read from the back face and the rest from the front, so setting the material for
	// one side only would fail.
	glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
	glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
	glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
	glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
	const std::vector<float> expect_diffuse{0.25f, 0.5f, 0.75f, 0.5f};
	EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), expect_diffuse);
	// Ambient follows the diffuse colour, alpha included, while specular gets a fixed alpha of 1.
	EXPECT_EQ(std::vector<float>(ambient, ambient + 4), expect_diffuse);
	EXPECT_EQ(std::vector<float>(specular, specular + 4),
	          (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
	EXPECT_EQ(shininess, 20);
}

TEST_F(ObjectDraw, WithoutMeshDrawsNothing)
{
	Object obj;
	GlState before = GlState::get();
	obj.draw();
	obj.draw_wire(Vector4(1, 1, 1, 1));
	obj.draw_tangents(2, Vector4(1, 1, 1, 1));
	expect_same_state(GlState::get(), before);
	EXPECT_EQ(pixel(8, 8), black);
	// With no mesh the test for a hit answers false, here with no HitPoint passed in either.
	EXPECT_FALSE(obj.intersect(Ray(Vector3(0, 0, 1), Vector3(0, 0, -1)), nullptr));
}

TEST_F(ObjectDraw, DebugViewsUseFlatColourAndFixedFunction)
{
	unsigned int prog = world_matrix_program();
	Object obj;
	obj.set_mesh(quad_mesh(-1, -1, 1, 1));
	glEnable(GL_LIGHTING);
	glUseProgram(prog);
	obj.draw_wire(Vector4(0, 1, 0, 1));
	// the quad's diagonal runs through the pixel centres
	EXPECT_EQ(pixel(5, 5), green);
	// Inside a triangle but off its edges: black here shows that only the outline is drawn.
	EXPECT_EQ(pixel(12, 3), black);
	GLint current;
	glGetIntegerv(GL_CURRENT_PROGRAM, &current);
	// Lighting is put back after the wire view, but the program is not: 0 stays current, so a
	// caller using its own program must bind it again.
	EXPECT_EQ(current, 0);
	EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

	obj.draw_normals(0.25f, Vector4(1, 1, 1, 1));
	EXPECT_EQ(Mesh::get_vis_vecsize(), 0.25f);
	// The vector size is static, shared by all meshes, and draw_normals leaves its argument in it;
	// without this later tests would see 0.25.
	Mesh::set_vis_vecsize(1);
	glDisable(GL_LIGHTING);
	free_program(prog);
}

TEST(ObjectShader, IgnoredWithoutShaderSupport)
{
	gl_test_context();
	GLboolean vs = GLEW_ARB_vertex_shader;
	Object obj;
	__GLEW_ARB_vertex_shader = GL_FALSE;
	// 5 is an arbitrary name that is only stored and read back. The object is not drawn, so no
	// such program has to exist.
	obj.set_shader(5);
	__GLEW_ARB_vertex_shader = vs;
	EXPECT_EQ(obj.get_shader(), 0u);
	obj.set_shader(5);
	EXPECT_EQ(obj.get_shader(), 5u);
}

// The name of the vertex buffer a mesh drew from (fixed-function path).
unsigned int drawn_vertex_buffer(const Object &obj)
{
	obj.draw();
	GLint vbo;
	// This binding is the buffer recorded by the last glVertexPointer call. It stays readable
	// after the draw unbinds GL_ARRAY_BUFFER, but must be read before another mesh is drawn.
	glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &vbo);
	return vbo;
}

// The objects own the mesh between them, so the test does not delete it. Twenty of the 21 go first
// and the vertex buffer must survive each deletion; the last object still draws from it, and
// deleting that one frees the buffer.
TEST_F(ObjectDraw, SharedMeshIsDestroyedOnceByItsLastUser)
{
	Mesh *mesh = quad_mesh(-1, -1, 1, 1);
	std::vector<Object *> objects(21);
	for(Object *&obj : objects) {
		obj = new Object;
		obj->set_mesh(mesh);
	}
	unsigned int vbo = drawn_vertex_buffer(*objects[0]);
	ASSERT_NE(vbo, 0u);

	for(size_t i = 0; i + 1 < objects.size(); i++) {
		delete objects[i];
		ASSERT_TRUE(glIsBuffer(vbo)) << "mesh gone after " << i + 1 << " objects";
	}
	glClear(GL_COLOR_BUFFER_BIT);
	objects.back()->draw();
	EXPECT_EQ(pixel(8, 8), (Rgb{255, 255, 255}));
	delete objects.back();
	EXPECT_FALSE(glIsBuffer(vbo));
}

TEST_F(ObjectDraw, ReplacingTheMeshReleasesTheOldOne)
{
	Object obj, other;
	obj.set_mesh(quad_mesh(-1, -1, 1, 1));
	unsigned int first = drawn_vertex_buffer(obj);

	Mesh *second_mesh = quad_mesh(-1, -1, 1, 1);
	obj.set_mesh(second_mesh);
	// obj was the only user of the first mesh, so replacing it destroys that mesh at once.
	EXPECT_FALSE(glIsBuffer(first));
	unsigned int second = drawn_vertex_buffer(obj);

	// Setting the mesh already held must not release it first: obj is still its only user, and the
	// mesh would be destroyed while being set.
	obj.set_mesh(second_mesh);
	other.set_mesh(second_mesh);
	obj.set_mesh(nullptr);
	EXPECT_EQ(obj.get_mesh(), nullptr);
	EXPECT_TRUE(glIsBuffer(second));
	EXPECT_EQ(drawn_vertex_buffer(other), second);
}

void expect_vec3_near(const Vector3 &a, const Vector3 &b)
{
	EXPECT_NEAR(a.x, b.x, 1e-5);
	EXPECT_NEAR(a.y, b.y, 1e-5);
	EXPECT_NEAR(a.z, b.z, 1e-5);
}

TEST(ObjectIntersect, TestsTheMeshInObjectSpace)
{
	gl_test_context();
	Object obj;
	obj.set_mesh(quad_mesh(0, 0, 1, 1));
	obj.xform().translate(Vector3(10, 0, 0));
	// The scale acts on the vertices before the translation, so the unit quad ends up covering x
	// 10..12 and y 0..4.
	obj.xform().scale(Vector4(2, 4, 1, 1));

	const struct {
		Vector3 origin, dir;
		bool hit;
		float dist;
		Vector3 pos, normal;
	} cases[] = {
	    {{11, 2, 5}, {0, 0, -1}, true, 5, {11, 2, 0}, {0, 0, 1}},
	    {{11, 2, 5}, {0, 0, -2}, true, 2.5f, {11, 2, 0}, {0, 0, 1}},
	    {{13, 2, 5}, {0, 0, -1}, false, 0, {}, {}},      // beyond the scaled quad
	    {{0.5f, 0.5f, 5}, {0, 0, -1}, false, 0, {}, {}}, // where the untransformed quad is
	    {{11, 2, -5}, {0, 0, -1}, false, 0, {}, {}},     // quad behind the origin
	    {{10, 2, 4}, {0.25f, 0, -1}, true, 4, {11, 2, 0}, {0, 0, 1}}, // slanted
	};
	for(const auto &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << "from (" << c.origin.x << ", " << c.origin.y << ", " << c.origin.z << ")");
		Ray ray(c.origin, c.dir);
		// Passing null asks only whether the ray hits, and the answer must match the call that
		// fills in a HitPoint.
		EXPECT_EQ(obj.intersect(ray, nullptr), c.hit);
		HitPoint hit;
		ASSERT_EQ(obj.intersect(ray, &hit), c.hit);
		if(!c.hit) continue;
		EXPECT_NEAR(hit.dist, c.dist, 1e-5);
		expect_vec3_near(hit.pos, c.pos);
		expect_vec3_near(hit.normal, c.normal);
		// The hit names the mesh, not the Object that was asked.
		EXPECT_EQ(hit.obj, obj.get_mesh());
	}

	// normals go through the inverse transpose: a sheared quad keeps a unit
	// normal perpendicular to its surface
	Object tilted;
	tilted.set_mesh(quad_mesh(-1, -1, 1, 1));
	// The third row makes z' = y + z, so the quad lies in the plane z = y and the ray at y = 0.5
	// hits at z = 0.5. The inverse transpose turns the normal (0, 0, 1) into (0, -1, 1); the plain
	// matrix would leave it at (0, 0, 1).
	tilted.xform() = Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1);
	HitPoint hit;
	ASSERT_TRUE(tilted.intersect(Ray(Vector3(0, 0.5f, 5), Vector3(0, 0, -1)), &hit));
	expect_vec3_near(hit.normal, Vector3(0, -1, 1).normalized());
	expect_vec3_near(hit.pos, Vector3(0, 0.5f, 0.5f));
}

} // namespace
