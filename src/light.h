// A positional fixed-function light.
#ifndef LIGHT_H_
#define LIGHT_H_

#include "vector.h"
#include "engine_api.h"

ENGINE_API_BEGIN

class Light {
  public:
	Vector3 pos;
	Vector3 color; // diffuse and specular

	Light();
	// Places the light in slot GL_LIGHT0 + idx, through the current model-view matrix.
	void setup(int idx) const;
};

ENGINE_API_END

#endif
