// GLUT callbacks for the window and input: projection, keys, mouse camera.
#ifndef DEMO_INPUT_H_
#define DEMO_INPUT_H_

void idle();
void reshape(int x, int y);
void keyb(unsigned char key, int x, int y);
void mouse(int bn, int st, int x, int y);
void motion(int x, int y);

#endif
