#version 120
// Fragment stage of the spot-lit look: the object's texture under one soft-edged
// spot (light 0, aimed at the world's centre), a faint blue moonlight fill and rim,
// and distance fog into the night. The show's materials have no specular colour,
// so the look has no highlight term.

uniform sampler2D tex; // unit 0, where the engine binds each object's texture

varying vec3 eye_pos;
varying vec3 eye_normal;
varying vec3 spot_axis;

const float cos_inner = 0.96;  // about 16 degrees: full light inside
const float cos_outer = 0.88;  // about 28 degrees: moonlight only outside
const vec3 moon = vec3(0.45, 0.55, 0.9);
const float fog_density = 0.045;

void main()
{
	vec3 n = normalize(eye_normal);
	vec3 l = normalize(gl_LightSource[0].position.xyz - eye_pos);
	float dist = length(eye_pos);
	vec3 v = -eye_pos / dist;

	float spot = smoothstep(cos_outer, cos_inner, dot(-l, normalize(spot_axis)));
	float ndotl = max(dot(n, l), 0.0);

	vec4 texel = texture2D(tex, gl_TexCoord[0].st);
	vec3 albedo = gl_FrontMaterial.diffuse.rgb * texel.rgb;

	vec3 direct = albedo * gl_LightSource[0].diffuse.rgb * (ndotl * spot);
	vec3 fill = albedo * gl_LightModel.ambient.rgb * moon;
	float edge = 1.0 - max(dot(n, v), 0.0);
	float rim = edge * edge * edge * 0.25;

	// fog into black: the night colour is zero, so mixing is scaling
	float fog = exp(-fog_density * fog_density * dist * dist);
	gl_FragColor = vec4((direct + fill + rim * moon * albedo) * fog, gl_FrontMaterial.diffuse.a * texel.a);
}
