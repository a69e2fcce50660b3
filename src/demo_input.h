// GLUT's callbacks for the show: drawing, the window, keys and the mouse camera.
#ifndef DEMO_INPUT_H_
#define DEMO_INPUT_H_

void display(); // draw_frame at GLUT's clock, then swap; ends the show after its last frame
void idle();
void reshape(int x, int y); // set_projection for the new window size
void keyb(unsigned char key, int x, int y);
void mouse(int bn, int st, int x, int y);
void motion(int x, int y);

#endif
