// linea: a quarter turn about z takes the x axis to the y axis.
#include <cmath>
#include <cstdio>
#include "linea.h"

int main()
{
	Matrix4x4 turn; // identity
	turn.rotate(Vector3(0, 0, 1), std::acos(-1.0f) / 2);
	Vector3 v = Vector3(1, 0, 0).transformed(turn);
	printf("turned x axis: (%.3f, %.3f, %.3f)\n", v.x, v.y, v.z);
	return std::fabs(v.y - 1) < 1e-6f ? 0 : 1;
}
