// gourdfall: a self-running night scene with a glowing pumpkin, to music.
#include <cstdio>
#include <cstring>

#include <GL/glew.h>
#ifdef __APPLE__
#include <GLUT/glut.h>
#else
#include <GL/freeglut.h>
#endif

#include "demo_input.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"

int main(int argc, char **argv)
{
	keep_frame_memory();

	glutInit(&argc, argv);
	glutInitWindowSize(1280, 720);
	glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
	glutCreateWindow("ZRQ Gourdfall 2015 compo entry");

	if(argc > 1) {
		if(strcmp(argv[1], "-w") == 0 || strcmp(argv[1], "-windowed") == 0) {
			fullscr = false;
		} else {
			fprintf(stderr, "unrecognized argument: %s\nUse -w or -windowed to run in a window\n",
			        argv[1]);
			return 1;
		}
	}
	if(fullscr) {
		glutFullScreen();
	}

	glutDisplayFunc(display);
	glutIdleFunc(idle);
	glutReshapeFunc(reshape);
	glutKeyboardFunc(keyb);
	glutMouseFunc(mouse);
	glutMotionFunc(motion);

	if(!init()) {
		cleanup(); // release what was built, the audio device above all
		return 1;
	}
	glutMainLoop();
	return 0;
}
