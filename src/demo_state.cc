// The show's global state with its initial values.
#include "demo_state.h"
#include "opengl.h"

float cam_theta = 0, cam_phi = 25, cam_dist = 6;
bool anim = true;
bool fullscr = true;
bool wireframe = false; // the engine's scene drawing reads it (opengl.h)
int num_shells = 64;
int forced_shells = -1;
float shell_scale = 1.015f;

bool bnstate[16];
int prev_x, prev_y;

Scene *scn;
dsys_demo *demo;
OggVorbisStream *music;
float ramp[3];

unsigned int sdr_spot;
unsigned int pkin_tex;
Mesh *pkin_mesh;
Object *pkin_obj;
std::vector<Image *> images;
