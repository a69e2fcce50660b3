// The show's global state, shared by start-up, input and frame drawing.
// Everything here belongs to the main thread.
#ifndef DEMO_STATE_H_
#define DEMO_STATE_H_

#include <vector>

class Scene;
class Mesh;
class Object;
class Image;
class OggVorbisStream;
struct dsys_demo;

extern float cam_theta, cam_phi, cam_dist; // degrees, degrees, units
extern bool anim;                          // automatic camera and shake on
extern bool fullscr;
extern int num_shells;    // glow shells of the current frame
extern int forced_shells; // benchmarks and tests: this many shells, -1 for the show's
extern float shell_scale; // growth per glow shell

extern bool bnstate[16]; // mouse buttons held
extern int prev_x, prev_y;

extern Scene *scn;
extern dsys_demo *demo;
extern OggVorbisStream *music;
extern float ramp[3]; // values of the events ramp0..ramp2

extern unsigned int sdr_spot;
extern unsigned int pkin_tex;       // glow mask texture
extern Mesh *pkin_mesh;             // shared by every pumpkin object
extern Object *pkin_obj;            // the main pumpkin
extern std::vector<Image *> images; // grass, pumpkin texture, glow mask

#endif
