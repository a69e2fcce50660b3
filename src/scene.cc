// Scene lights and drawing; GL_MAX_LIGHTS is asked for once per process.
#include "scene.h"

#include <GL/glew.h>
#include <stdio.h>
#include "flush.h"
#include "opengl.h"

// GL_MAX_LIGHTS, asked for once per process
static int light_limit()
{
	static int max_lights = -1;
	if(max_lights == -1) {
		glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
	}
	return max_lights;
}

Scene::Scene() {}

Scene::~Scene()
{
	clear();
}

void Scene::add_object(Object *obj)
{
	objects.push_back(obj);
}

void Scene::add_light(Light *lt)
{
	lights.push_back(lt);
}

void Scene::clear()
{
	for(Object *obj : objects) {
		delete obj;
	}
	objects.clear();
	for(Light *lt : lights) {
		delete lt;
	}
	lights.clear();
}

void Scene::setup_lights() const
{
	int limit = light_limit();
	for(int i = 0; i < limit; i++) {
		if(i < (int)lights.size()) {
			glEnable(GL_LIGHT0 + i);
			lights[i]->setup(i);
		} else {
			glDisable(GL_LIGHT0 + i);
		}
	}
}

void Scene::draw(unsigned int flags) const
{
	static bool reported = false;
	if(!reported) {
		printf("max lights: %d\n", light_limit());
		reported = true;
	}
	setup_lights();

	// objects sharing a mesh make a batch; at each new batch the driver may be given what
	// came before, so a software rasteriser draws it while the next is prepared
	const Mesh *batch = nullptr;
	for(const Object *obj : objects) {
		if(!obj) continue;
		unsigned int mask = obj->rop.transparent ? DRAW_TRANSPARENT : DRAW_SOLID;
		if(!(flags & mask)) continue;

		if(batch && obj->get_mesh() != batch) {
			gourdfall::flush_partial_frame(gourdfall::FLUSH_POINT_LATER_PART);
		}
		batch = obj->get_mesh();

		if(wireframe) {
			obj->draw_wire(Vector4(1, 1, 1, 1));
		} else {
			obj->draw();
		}
	}
}
