// Scenes against the real driver: which lights are enabled and where, which
// objects each draw class draws and in what order, and the wireframe switch.
#include "offscreen.h"
#include "image.h"
#include "opengl.h"
#include "scene.h"

#include <string>

namespace {

GLint gl_max_lights()
{
	GLint n;
	glGetIntegerv(GL_MAX_LIGHTS, &n);
	return n;
}

using SceneDraw = Offscreen;

TEST_F(SceneDraw, EnablesTheFirstLightsOnEveryDraw)
{
	// GL promises at least 8 lights. With a limit of 8 the counts are 11, 2, 8, 0 and 1: past the
	// limit, fewer, exactly full, none, and one again.
	const int max = gl_max_lights();
	// counts in this order: lights left on by a larger scene must go off
	for(int count : {max + 3, 2, max, 0, 1}) {
		SCOPED_TRACE(std::to_string(count) + " lights");
		Scene scn;
		for(int i = 0; i < count; i++) {
			Light *lt = new Light;
			lt->pos = Vector3((float)i, 0, 0);
			// Blue varies with the index, so light 1 reads back as 0.01 and cannot be mistaken for
			// another light.
			lt->color = Vector3(0.5f, 0.25f, (float)i / 100);
			scn.add_light(lt);
		}
		scn.draw(DRAW_ALL);
		for(int i = 0; i < max; i++) {
			EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), i < count) << "light " << i;
		}
		// With fewer than two lights, light 1 would still hold the colours of an earlier round.
		if(count > 1) {
			float diffuse[4], specular[4];
			glGetLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
			glGetLightfv(GL_LIGHT1, GL_SPECULAR, specular);
			const std::vector<float> expect{0.5f, 0.25f, 0.01f, 1};
			EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4), expect);
			EXPECT_EQ(std::vector<float>(specular, specular + 4), expect);
		}
	}
}

TEST_F(SceneDraw, LightsArePlacedThroughTheCamera)
{
	Scene scn;
	Light *lt = new Light;
	lt->pos = Vector3(1, 0, 0);
	scn.add_light(lt);
	// GL transforms a light's position by the modelview matrix current when it is set and reports
	// it in eye space, so (1, 0, 0) moved by (1, 2, 3) reads back as (2, 2, 3), with w 1 for a
	// positional light.
	glTranslatef(1, 2, 3);
	scn.draw(DRAW_ALL);
	float pos[4];
	glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
	EXPECT_EQ(std::vector<float>(pos, pos + 4), (std::vector<float>{2, 2, 3, 1}));
	glLoadIdentity();
}

// An object covering the whole target with one flat texture colour.
Object *coloured_object(const Image &img, bool transparent, float x0 = -1, float x1 = 1)
{
	Object *obj = new Object;
	obj->set_mesh(quad_mesh(x0, -1, x1, 1));
	obj->set_texture(img.texture());
	obj->rop.transparent = transparent;
	return obj;
}

Image solid_image(float r, float g, float b)
{
	Image img;
	img.create(2, 2, nullptr);
	clear_image(&img, r, g, b, 1);
	return img;
}

TEST_F(SceneDraw, DrawClassesSelectObjects)
{
	// Declared before the scene and so destroyed after it: the objects' textures come from these
	// images.
	Image red = solid_image(1, 0, 0), green = solid_image(0, 1, 0);
	Scene scn;
	scn.add_object(coloured_object(red, false, -1, 0));
	scn.add_object(coloured_object(green, true, 0, 1));

	const Rgb r{255, 0, 0}, g{0, 255, 0}, none{0, 0, 0};
	const struct {
		unsigned int flags;
		Rgb left, right;
	} cases[] = {
	    {DRAW_SOLID, r, none},
	    {DRAW_TRANSPARENT, none, g},
	    {DRAW_ALL, r, g},
	    {0, none, none},
	};
	for(const auto &c : cases) {
		SCOPED_TRACE("flags " + std::to_string(c.flags));
		// Without the clear, a class that draws nothing would still show the previous case's
		// colours.
		glClear(GL_COLOR_BUFFER_BIT);
		scn.draw(c.flags);
		EXPECT_EQ(pixel(4, 8), c.left);
		EXPECT_EQ(pixel(12, 8), c.right);
	}
}

TEST_F(SceneDraw, ObjectsAreDrawnInInsertionOrder)
{
	Image red = solid_image(1, 0, 0), green = solid_image(0, 1, 0);
	// a transparent object first: no sorting moves it behind the solid one
	const struct {
		bool first_transparent, second_transparent;
	} cases[] = {{true, false}, {false, true}, {false, false}};
	for(const auto &c : cases) {
		Scene scn;
		scn.add_object(coloured_object(red, c.first_transparent));
		scn.add_object(coloured_object(green, c.second_transparent));
		glClear(GL_COLOR_BUFFER_BIT);
		scn.draw(DRAW_ALL);
		// Both quads cover the whole target, so this pixel shows the object drawn last.
		EXPECT_EQ(pixel(8, 8), (Rgb{0, 255, 0}));
	}
}

TEST_F(SceneDraw, WireframeSwitchDrawsWhiteEdges)
{
	Image red = solid_image(1, 0, 0);
	Scene scn;
	scn.add_object(coloured_object(red, false));
	scn.add_object(nullptr);

	// The switch outlives the scene, so it goes back off right after the one draw that needs it.
	wireframe = true;
	scn.draw(DRAW_ALL);
	wireframe = false;
	// the quad's diagonal runs through the pixel centres
	EXPECT_EQ(pixel(5, 5), (Rgb{255, 255, 255}));
	// Inside the quad but off its edges: black here, red in the filled draw below, so the pixel
	// tells the two modes apart.
	EXPECT_EQ(pixel(12, 3), (Rgb{0, 0, 0}));

	scn.draw(DRAW_ALL);
	EXPECT_EQ(pixel(12, 3), (Rgb{255, 0, 0}));
}

TEST_F(SceneDraw, ClearDeletesSharedMeshOnce)
{
	Mesh *mesh = quad_mesh(-1, -1, 1, 1);
	Scene scn;
	for(int i = 0; i < 21; i++) {
		Object *obj = new Object;
		obj->set_mesh(mesh);
		scn.add_object(obj);
	}
	scn.add_light(new Light);
	scn.draw(DRAW_ALL);
	GLint vbo;
	// The draw leaves the mesh's vertex buffer as the source of the vertex array, which gives the
	// test its name without asking the mesh.
	glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &vbo);
	ASSERT_TRUE(glIsBuffer(vbo));

	scn.clear();
	EXPECT_FALSE(glIsBuffer(vbo));
	glClear(GL_COLOR_BUFFER_BIT);
	scn.draw(DRAW_ALL);
	EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
	EXPECT_EQ(pixel(8, 8), (Rgb{0, 0, 0}));
}

} // namespace
