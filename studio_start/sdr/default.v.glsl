#version 120
// Vertex stage of the spot-lit look: eye-space position and normal, the
// transformed texture coordinate, and the spot's axis toward the world's centre.

uniform mat4 world_matrix; // the object's transform, set by the engine per object

varying vec3 eye_pos;
varying vec3 eye_normal;
varying vec3 spot_axis; // eye space, from the light toward the world's origin

// The world's origin seen from the object: the inverse of world_matrix applied to
// (0, 0, 0). Falls back to the object's own origin while the uniform is unset.
vec3 world_origin_in_object()
{
	vec3 c0 = world_matrix[0].xyz, c1 = world_matrix[1].xyz, c2 = world_matrix[2].xyz;
	vec3 r0 = cross(c1, c2), r1 = cross(c2, c0), r2 = cross(c0, c1);
	float det = dot(c0, r0);
	if(abs(det) < 1e-8) {
		return vec3(0.0);
	}
	vec3 t = -world_matrix[3].xyz;
	return vec3(dot(r0, t), dot(r1, t), dot(r2, t)) / det;
}

void main()
{
	vec4 pos = gl_ModelViewMatrix * gl_Vertex;
	eye_pos = pos.xyz;
	eye_normal = gl_NormalMatrix * gl_Normal;
	gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;

	vec3 centre = (gl_ModelViewMatrix * vec4(world_origin_in_object(), 1.0)).xyz;
	spot_axis = centre - gl_LightSource[0].position.xyz;

	gl_Position = gl_ProjectionMatrix * pos;
}
