// Positional light set-up; ambient and attenuation keep GL's defaults.
#include "light.h"

#include <GL/glew.h>

Light::Light() : pos(0, 0, 0), color(1, 1, 1) {}

void Light::setup(int idx) const
{
	GLenum light = GL_LIGHT0 + idx;
	float position[] = {pos.x, pos.y, pos.z, 1.0f};
	float col[] = {color.x, color.y, color.z, 1.0f};
	glLightfv(light, GL_POSITION, position);
	glLightfv(light, GL_DIFFUSE, col);
	glLightfv(light, GL_SPECULAR, col);
}
