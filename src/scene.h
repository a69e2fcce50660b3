// A flat list of objects and point lights, drawn by class.
#ifndef SCENE_H_
#define SCENE_H_

#include <vector>
#include "object.h"
#include "light.h"
#include "engine_api.h"

ENGINE_API_BEGIN

class Scene {
  private:
	std::vector<Object *> objects;
	std::vector<Light *> lights;

  public:
	Scene();
	~Scene();
	Scene(const Scene &) = delete;
	Scene &operator=(const Scene &) = delete;

	// The scene takes ownership.
	void add_object(Object *obj);
	void add_light(Light *lt);

	void clear(); // deletes every object and light

	// read-only views, for callers that draw or inspect the objects themselves
	const std::vector<Object *> &get_objects() const { return objects; }
	const std::vector<Light *> &get_lights() const { return lights; }

	// Enables the first GL_MAX_LIGHTS lights, placed through the current
	// model-view matrix, and disables the remaining slots.
	void setup_lights() const;

	// Sets up the lights and draws the objects of the classes in flags
	// (DRAW_SOLID, DRAW_TRANSPARENT, DRAW_ALL) in insertion order; as white
	// wireframes while the wireframe switch (opengl.h) is on. The first call
	// reports GL_MAX_LIGHTS on stdout.
	void draw(unsigned int flags) const;
};

ENGINE_API_END

#endif
