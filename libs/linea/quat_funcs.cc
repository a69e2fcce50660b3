// Free quaternion functions that are not inline.
#include <cmath>
#include "quat_funcs.h"

// Turns an axis and angle into a quaternion multiplied onto the right of another, conjugates one
// rotation by another, and interpolates and prints quaternions. Products come from the inline
// quat_mul and quat_conjugate, and quaternions are passed by value, so the caller's operands stay
// unchanged.
quat_t quat_rotate(quat_t q, scalar_t angle, scalar_t x, scalar_t y, scalar_t z)
{
	double half_angle = angle / 2.0;
	double sin_half = std::sin(half_angle);
	quat_t rq;
	rq.x = (scalar_t)(x * sin_half);
	rq.y = (scalar_t)(y * sin_half);
	rq.z = (scalar_t)(z * sin_half);
	rq.w = (scalar_t)std::cos(half_angle);
	return quat_mul(q, rq);
}

quat_t quat_rotate_quat(quat_t q, quat_t rotq)
{
	return quat_mul(quat_mul(rotq, q), quat_conjugate(rotq));
}

quat_t quat_slerp(quat_t q1, quat_t q2, scalar_t t)
{
	scalar_t dot = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
	// q and -q stand for the same rotation, so flipping q1 changes the path but not the end
	// points.
	if(dot < 0) {
		// the shorter arc
		q1.x = -q1.x;
		q1.y = -q1.y;
		q1.z = -q1.z;
		q1.w = -q1.w;
		dot = -dot;
	}

	scalar_t a = 1 - t;
	scalar_t b = t;
	// acos needs an argument within [-1, 1]; a dot product rounded to just above 1 keeps the
	// linear weights.
	if(dot >= -1 && dot <= 1) {
		scalar_t angle = (scalar_t)std::acos((double)dot);
		scalar_t sin_angle = (scalar_t)std::sin((double)angle);
		// nearly equal quaternions keep the linear weights
		if(std::fabs((double)sin_angle) >= 0.0001) {
			// At 90 degrees between the inputs and t = 0.5, both weights are 0.7071.
			a = (scalar_t)(std::sin((double)((1 - t) * angle)) / sin_angle);
			b = (scalar_t)(std::sin((double)(t * angle)) / sin_angle);
		}
	}

	quat_t res;
	res.x = a * q1.x + b * q2.x;
	res.y = a * q1.y + b * q2.y;
	res.z = a * q1.z + b * q2.z;
	res.w = a * q1.w + b * q2.w;
	return res;
}

void quat_print(FILE *fp, quat_t q)
{
	fprintf(fp, "([ %.4f %.4f %.4f ] %.4f)", q.x, q.y, q.z, q.w);
}
