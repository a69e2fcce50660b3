// A quarter turn about z takes the x axis to the y axis.
#include <cmath>
#include "linea.h"

extern "C" int use_linea()
{
	Matrix4x4 turn;
	turn.rotate(Vector3(0, 0, 1), std::acos(-1.0f) / 2);
	Vector3 v = Vector3(1, 0, 0).transformed(turn);
	return std::fabs(v.x) < 1e-6f && std::fabs(v.y - 1) < 1e-6f ? 0 : 1;
}
