// One frame: timeline, camera swing and shake, the scene, then the pumpkin's glow;
// the warm-up and the projection the frames are drawn with.
#include "demo_frame.h"
#include "demo_state.h"
#include "demo_uniforms.h"

#include <algorithm>
#include <cmath>

#include <GL/glew.h>

#include "dsys.h"
#include "flush.h"
#include "linea.h"
#include "mesh.h"
#include "object.h"
#include "scene.h"

void set_projection(int w, int h)
{
	// a window shrunk to no height keeps a one-pixel aspect instead of dividing by 0
	float aspect = (float)w / (float)(h > 0 ? h : 1);

	glViewport(0, 0, w, h);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	gluPerspective(50.0, aspect, 0.5, 500.0);
}

// Camera swing from the clock; shake strength from whichever ramp is running.
static void animate_camera(float sec, float offs[3])
{
	double t = sec * 0.5f;
	cam_theta = (float)(35.0 * cos(t));
	cam_phi = (float)(10.0 * sin(2.0 * t) + 25.0);

	double peak = std::max({fmod(ramp[0], 1.0), fmod(ramp[1], 1.0), fmod(ramp[2], 1.0)});
	float mag = (float)(0.8 * peak + 0.15);

	for(int i = 0; i < 3; i++) {
		offs[i] = turbulence1((float)(i + 4.0 * sec), 2) * mag;
	}
}

// on a quiet machine with 15 threads every 8 shells paid 6-10 % more than every 16; beside
// busy loops, where the later flushes are left out, the count does not matter
const int shells_per_flush = 8;

// Additive shells of the pumpkin mesh, each a little larger and fainter.
static void draw_glow(int shells)
{
	if(shells > 0) {
		// the scene rasterises while the shells are issued
		gourdfall::flush_partial_frame(gourdfall::FLUSH_POINT_FIRST_PART);
	}
	glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
	glDisable(GL_CULL_FACE);
	glDepthMask(GL_FALSE);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE);
	glBindTexture(GL_TEXTURE_2D, pkin_tex);
	glEnable(GL_TEXTURE_2D);

	glPushMatrix();
	glMultTransposeMatrixf(pkin_obj->xform()[0]);

	// the emission is the same for every shell; only the alpha fades
	const float glow_col[] = {0.7f, 0.5f, 0.25f, 1.0f};
	glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, glow_col);

	// one binding of the pumpkin's arrays serves every shell
	if(shells > 0 && pkin_mesh->pre_draw()) {
		for(int i = 0; i < shells; i++) {
			float x = (float)i / (float)shells;
			float a = (float)(0.025 / (x * x));
			float alpha = a > 1.0f ? 0.3f : 0.3f * a;

			float black[] = {0, 0, 0, alpha};
			glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, black);
			glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);

			glScalef(shell_scale, shell_scale, shell_scale);
			pkin_mesh->draw_triangles();
			// a software rasteriser starts on the shells so far while the next are prepared;
			// after the last the swap or readback follows
			if((i + 1) % shells_per_flush == 0 && i + 1 < shells) {
				gourdfall::flush_partial_frame(gourdfall::FLUSH_POINT_LATER_PART);
			}
		}
		pkin_mesh->post_draw();
	}

	glDepthMask(GL_TRUE);
	glPopMatrix();
	glPopAttrib();
}

static int shell_count(float sec)
{
	return forced_shells >= 0 ? forced_shells : (int)(fbm1(sec + sec, 2) * 28.0 + 45.0);
}

// Clears the frame and sets the view of the moment sec.
static void place_camera(float sec)
{
	float offs[3] = {0, 0, 0};
	if(anim) {
		animate_camera(sec, offs);
	}

	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
	glTranslatef(0, 0, -cam_dist);
	glRotatef(cam_phi, 1, 0, 0);
	glRotatef(cam_theta, 0, 1, 0);
	glTranslatef(offs[0], offs[1], offs[2]);
}

void draw_moment(float sec)
{
	place_camera(sec);
	set_event_uniforms(sec);
	scn->draw(DRAW_ALL);
	num_shells = shell_count(sec);
	draw_glow(num_shells);
}

void warm_up_frame()
{
	// the projection GLUT's first reshape will set, and the first moment drawn into a
	// corner: the driver builds everything the frame uses without rasterising a whole
	// frame; one glow shell stands for all, as they differ only in their material's alpha
	GLint viewport[4];
	glGetIntegerv(GL_VIEWPORT, viewport);
	set_projection(viewport[2], viewport[3]);
	glViewport(0, 0, std::max(1, viewport[2] / 16), std::max(1, viewport[3] / 16));

	// the swing writes the camera; a button held before the first frame must freeze
	// the camera where start-up left it, not at the warm-up's moment
	const float theta = cam_theta, phi = cam_phi;
	place_camera(0);
	cam_theta = theta;
	cam_phi = phi;

	// object by object: the scene's own draw reports itself once, at the first frame
	scn->setup_lights();
	for(const Object *obj : scn->get_objects()) {
		obj->draw();
	}
	draw_glow(1);
	glFinish();
	glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

bool draw_frame(unsigned int msec)
{
	dsys_update(demo, dsys_msec_to_dtime(msec));
	if(!dsys_is_running(demo)) {
		return false;
	}
	draw_moment((float)msec / 1000.0f);
	return true;
}
