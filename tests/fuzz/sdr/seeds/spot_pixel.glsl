#version 120
// Fragment stage of the spot-lit look: the object's texture under one soft-edged
// spot (light 0, aimed at the world's centre), a faint blue moonlight fill and rim,
// and distance fog into the night.

uniform sampler2D tex; // unit 0, where the engine binds each object's texture

varying vec3 eye_pos;
varying vec3 eye_normal;
varying vec3 spot_axis;

const float cos_inner = 0.96;  // about 16 degrees: full light inside
const float cos_outer = 0.88;  // about 28 degrees: moonlight only outside
const vec3 moon = vec3(0.45, 0.55, 0.9);
const vec3 night = vec3(0.0, 0.0, 0.0);
const float fog_density = 0.045;

void main()
{
	vec3 n = normalize(eye_normal);
	vec3 to_light = gl_LightSource[0].position.xyz - eye_pos;
	vec3 l = normalize(to_light);
	vec3 v = normalize(-eye_pos);
	vec3 h = normalize(l + v);

	float spot = smoothstep(cos_outer, cos_inner, dot(-l, normalize(spot_axis)));
	float ndotl = max(dot(n, l), 0.0);
	float specular = ndotl > 0.0 ? pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess) : 0.0;

	vec4 texel = texture2D(tex, gl_TexCoord[0].st);
	vec3 albedo = gl_FrontMaterial.diffuse.rgb * texel.rgb;

	vec3 direct = (albedo * gl_LightSource[0].diffuse.rgb * ndotl +
					  gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb * specular) *
		spot;
	vec3 fill = albedo * gl_LightModel.ambient.rgb * moon;
	float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.25;

	float dist = length(eye_pos);
	float fog = exp(-fog_density * fog_density * dist * dist);
	vec3 colour = mix(night, direct + fill + rim * moon * albedo, fog);
	gl_FragColor = vec4(colour, gl_FrontMaterial.diffuse.a * texel.a);
}
