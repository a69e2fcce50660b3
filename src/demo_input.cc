// GLUT's callbacks: frames at GLUT's clock; the user may quit, toggle full screen
// and wireframe, and steer the camera while a mouse button is held.
#include "demo_input.h"
#include "demo_frame.h"
#include "demo_state.h"
#include "demo_world.h"

#include <cassert>
#include <cstdlib>

#include <GL/glew.h>
#ifdef __APPLE__
#include <GLUT/glut.h>
#else
#include <GL/freeglut.h>
#endif

#include "opengl.h"

void display()
{
	if(!draw_frame(glutGet(GLUT_ELAPSED_TIME))) {
		cleanup();
		exit(0);
	}
	glutSwapBuffers();
#ifdef __APPLE__
	assert(glGetError() == GL_NO_ERROR);
#else
	assert(glGetError() == 0);
#endif
}

void idle()
{
	glutPostRedisplay();
}

void reshape(int x, int y)
{
	set_projection(x, y);
}

void keyb(unsigned char key, int, int)
{
	static int prev_pos[2] = {50, 80};

	switch(key) {
	case 27:
		// stop the music thread before the process goes, so it never outlives OpenAL
		cleanup();
		exit(0);

	case 'f':
	case 'F':
		fullscr = !fullscr;
		if(fullscr) {
			prev_pos[0] = glutGet(GLUT_WINDOW_X);
			prev_pos[1] = glutGet(GLUT_WINDOW_Y);
			glutFullScreen();
		} else {
			glutPositionWindow(prev_pos[0], prev_pos[1]);
		}
		break;

	case 'w':
		wireframe = !wireframe;
		break;

	default:
		break;
	}
}

void mouse(int bn, int st, int x, int y)
{
	prev_x = x;
	prev_y = y;
	if(bn >= 0 && bn < 16) {
		bnstate[bn] = st == GLUT_DOWN;
	}
	anim = st != GLUT_DOWN;
}

void motion(int x, int y)
{
	int dx = x - prev_x;
	int dy = y - prev_y;
	prev_x = x;
	prev_y = y;

	if(!dx && !dy) return;

	if(bnstate[0]) {
		cam_theta += dx * 0.5;
		float phi = cam_phi + dy * 0.5;
		cam_phi = phi < -90 ? -90 : (phi > 90 ? 90 : phi);
	}
	if(bnstate[2]) {
		float dist = cam_dist + dy * 0.1;
		cam_dist = dist < 0 ? 0 : dist;
	}
}
