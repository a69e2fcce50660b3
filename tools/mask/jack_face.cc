// Outline of the face, drawn in degrees on the pumpkin: x across as the camera
// sees it (to the right), y up from the centre of the face.
#include "jack_face.h"

namespace {

// The outline below spans 70 degrees across; this sets its final size.
constexpr float face_scale = 1.2f;

const Polygon left_eye = {{-27, 8}, {-9, 8}, {-13, 23}};
const Polygon nose = {{-4.5f, -3}, {4.5f, -3}, {0, 6}};
const Polygon mouth = {
    // upper lip, left to right, with two teeth hanging down
    {-35, -9},
    {-25, -14},
    {-17, -15},
    {-15, -15},
    {-11, -24},
    {-7, -15},
    {7, -15},
    {11, -24},
    {15, -15},
    {17, -15},
    {25, -14},
    {35, -9},
    // lower lip, right to left, with one tooth standing up in the middle
    {28, -20},
    {19, -26},
    {11, -29},
    {5, -29},
    {0, -20},
    {-5, -29},
    {-11, -29},
    {-19, -26},
    {-28, -20}};

Polygon mirrored(const Polygon &p)
{
	Polygon out(p.rbegin(), p.rend());
	for(Point2 &pt : out)
		pt.x = -pt.x;
	return out;
}

// Degrees to texture pixels. One degree around the axis is 1/360 of u and one
// degree from pole to pole 1/180 of v. Growing u turns away to the camera's left,
// hence the minus on x.
Polygon to_texture(const Polygon &p, int width, int height)
{
	Polygon out;
	for(const Point2 &pt : p) {
		float u = face_u - face_scale * pt.x / 360.0f;
		float v = face_v - face_scale * pt.y / 180.0f;
		out.push_back({u * width, v * height});
	}
	return out;
}

} // namespace

std::vector<Polygon> jack_face(int width, int height)
{
	std::vector<Polygon> shapes = {left_eye, mirrored(left_eye), nose, mouth};
	for(Polygon &p : shapes)
		p = to_texture(p, width, height);
	return shapes;
}
