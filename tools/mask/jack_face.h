// The jack-o'-lantern face of the glow mask, as polygons in the pumpkin's
// texture space.
#ifndef TOOLS_MASK_JACK_FACE_H_
#define TOOLS_MASK_JACK_FACE_H_

#include <vector>

struct Point2 {
	float x, y;
};
using Polygon = std::vector<Point2>;

// Where the face is centred, in texture coordinates (u around the pumpkin,
// v from its top at 0 to its bottom at 1). The main pumpkin is turned a quarter
// turn about Y and tipped back 10 degrees, so u = 0.5 faces the camera's default
// position; its mean pitch of 25 degrees meets the pumpkin 15 degrees above the
// equator, which is v = 0.5 - 15 / 180.
constexpr float face_u = 0.5f;
constexpr float face_v = 0.5f - 15.0f / 180.0f;

// Eyes, nose and a jagged mouth, in pixels of a width x height texture.
std::vector<Polygon> jack_face(int width, int height);

#endif
