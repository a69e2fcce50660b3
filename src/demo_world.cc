// The show's world: timeline links, shader, terrain, pumpkins, textures, music.
// Every constant here is part of the look of the show.
#include "demo_world.h"
#include "demo_frame.h"
#include "demo_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "audio.h"
#include "dsys.h"
#include "image.h"
#include "light.h"
#include "mesh.h"
#include "meshgen.h"
#include "object.h"
#include "opengl.h"
#include "picta2.h"
#include "ovstream.h"
#include "pnoise.h"
#include "rng.h"
#include "scene.h"
#include "sdr.h"
#include "show_files.h"

static const Vector3 pkin_col(0.824f, 0.325f, 0.063f);

float ground_func(float u, float v, void *)
{
	return (float)(fbm2(3.0f * u, 3.0f * v, 2) * 0.8);
}

Vector2 pumpkin_func(float u, float v, void *)
{
	float theta = (float)(v * M_PI);
	float r0 = (float)(0.5 + 0.5 * sin(theta));
	double r1 = r0 + 0.02 * fabs(sin(12.0 * M_PI * u)); // twelve ribs
	float r = (float)((float)r1 + 0.05 * pnoise2(16.0f * u, 8.0f * v, 16));
	return Vector2(r * sin(theta), r * cos(theta));
}

// Paints rows first to last - 1 of the pumpkin's skin: twelve ribs and streaks
// of periodic noise.
static void paint_skin_rows(Image *img, int first, int last)
{
	unsigned char *pptr = img->pixels + (size_t)first * img->width * 4;
	for(int i = first; i < last; i++) {
		float v = (float)i / (float)img->height * 32.0f;
		for(int j = 0; j < img->width; j++) {
			float u = (float)j / (float)img->width;
			float n = pfbm2(64.0f * u, v, 3, 128);
			float s = (float)((0.8 + 0.2 * fabs(sin(12.0 * M_PI * u))) * (float)(1.0 + 0.1 * n));
			Vector3 col = pkin_col * s;

			float rgb[] = {col.x, col.y, col.z};
			for(float c : rgb) {
				*pptr++ = c > 1.0f ? 255 : (c < 0.0f ? 0 : (unsigned char)(c * 255.0f));
			}
			*pptr++ = 255;
		}
	}
}

// The skin painted by worker threads, a block of rows each, while the main
// thread goes on with the driver's work; joined by finish or destruction.
class SkinPainting {
  public:
	explicit SkinPainting(Image *img)
	{
		// the first pixel's noise builds the noise tables here, before any
		// thread runs, at the same place in the rand() sequence as ever
		pfbm2(0, 0, 3, 128);
		int nthreads = (int)std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
		for(int t = 0; t < nthreads; t++) {
			int first = img->height * t / nthreads, last = img->height * (t + 1) / nthreads;
			workers.emplace_back(paint_skin_rows, img, first, last);
		}
	}
	~SkinPainting() { finish(); }

	void finish()
	{
		for(std::thread &w : workers)
			w.join();
		workers.clear();
	}

  private:
	std::vector<std::thread> workers;
};

// Mesa's software rasterisers filter anisotropically at a cost of seconds per
// frame on the glow shells' steep texture gradients: they get plain trilinear.
static void limit_software_filtering(unsigned int tex)
{
	const char *renderer = (const char *)glGetString(GL_RENDERER);
	if(!renderer || !GLEW_EXT_texture_filter_anisotropic) return;
	if(!strstr(renderer, "llvmpipe") && !strstr(renderer, "softpipe") &&
	   !strstr(renderer, "swrast")) {
		return;
	}
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
}

Image *load_texture_image(const char *fname)
{
	Image *img = new Image;
	if(!img->load(fname)) {
		fprintf(stderr, "failed to load image: %s: %s\n", fname, img_failure_reason());
		delete img;
		return 0;
	}
	if(!img->texture()) {
		fprintf(stderr, "failed to load image: %s: %d x %d pixels, too large for a texture\n",
		        fname, img->width, img->height);
		delete img;
		return 0;
	}
	limit_software_filtering(img->texture());
	return img;
}

static Object *add_pumpkin(unsigned int tex)
{
	Object *obj = new Object;
	obj->set_mesh(pkin_mesh);
	obj->set_texture(tex);
	obj->set_shader(sdr_spot);
	scn->add_object(obj);
	return obj;
}

// Twenty small pumpkins spiralling twice around the big one, from radius 4 outwards.
static void place_small_pumpkins(unsigned int tex)
{
	const float dtheta = 1.0f / 20.0f;

	for(int i = 0; i < 20; i++) {
		float a = rng_frand();
		float theta = (float)((i + 0.5 * a) * dtheta * 2.0 * M_PI * 2.0);
		float r = (float)(5.0 * i / 20.0 + 4.0);
		float x = (float)(r * cos(theta));
		float z = (float)(r * sin(theta));
		float h = ground_func((x + 10.0f) / 20.0f, (10.0f - z) / 20.0f, 0);

		// the macOS build drew tilt and turn in the other order; keep both layouts
#ifdef __APPLE__
		float tilt_draw = rng_frand();
		float turn_draw = rng_frand();
#else
		float turn_draw = rng_frand();
		float tilt_draw = rng_frand();
#endif

		Object *obj = add_pumpkin(tex);
		Matrix4x4 &xform = obj->xform();
		xform.translate(Vector3(x, h - 0.5f, z));
		xform.rotate(
		    Vector3((40.0f * tilt_draw - 20.0f) * M_PI / 180.0, 2.0 * M_PI * turn_draw, 0));
		xform.scale(Vector4(Vector3(0.7f, 0.7f, 0.7f)));
	}
}

void link_ramps()
{
	for(int i = 0; i < 3; i++) {
		char name[16];
		snprintf(name, sizeof name, "ramp%d", i);
		struct dsys_event *ev = dsys_event(demo, name);
		if(ev) {
			printf("found event: %s\n", name);
			dsys_event_link(ev, ramp + i);
		}
	}
}

static Object *build_ground()
{
	Mesh *mesh = new Mesh;
	gen_heightmap(mesh, 20, 20, 50, 50, ground_func, 0);

	// the height field is built in the XY plane: lay it flat, heights up
	Matrix4x4 xform;
	xform.set_rotation(Vector3(-M_PI / 2.0, 0, 0));
	mesh->apply_xform(xform);

	Object *obj = new Object;
	obj->set_mesh(mesh);
	obj->xform().set_translation(Vector3(0, -0.9f, 0));
	obj->mtl.diffuse = Vector3(0.7f, 0.7f, 0.7f);
	obj->set_shader(sdr_spot);
	scn->add_object(obj);
	return obj;
}

bool init_world()
{
	if(init_opengl() == -1) {
		return false;
	}
	Mesh::use_custom_sdr_attr = false;

	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	glEnable(GL_LIGHTING);
	glEnable(GL_NORMALIZE);

	if(!(demo = dsys_open(show_script_file))) {
		fprintf(stderr, "failed to load sequencing file\n");
		return false;
	}
	link_ramps();

	if(!(sdr_spot = create_program_load(show_vertex_shader_file, show_pixel_shader_file))) {
		return false;
	}

	scn = new Scene;
	Light *lt = new Light;
	lt->pos = Vector3(-10, 10, 10);
	scn->add_light(lt);

	Object *ground = build_ground();

	// painted alongside the grass's decoding and upload, where the driver compiles
	Image *skin = new Image;
	if(!skin->create(1024, 512, 0)) {
		delete skin;
		return false;
	}
	SkinPainting painting(skin);

	Image *grass = load_texture_image(show_grass_file);
	if(!grass) {
		painting.finish();
		delete skin;
		return false;
	}
	images.push_back(grass);
	ground->tex_xform().set_scaling(Vector4(Vector3(5, 10, 1)));
	ground->set_texture(grass->texture());

	painting.finish();
	images.push_back(skin);
	limit_software_filtering(skin->texture());

	pkin_mesh = new Mesh;
	gen_revol(pkin_mesh, 64, 20, pumpkin_func, 0);

	pkin_obj = add_pumpkin(skin->texture());
	pkin_obj->xform().set_rotation(Vector3(-0.17453292f, M_PI / 2.0, 0));

	place_small_pumpkins(skin->texture());

	Image *mask = load_texture_image(show_mask_file);
	if(!mask) {
		return false;
	}
	images.push_back(mask);
	pkin_tex = mask->texture();
	warm_up_frame();
	return true;
}

bool start_music()
{
	if(!init_audio()) {
		fprintf(stderr, "failed to initialize audio\n");
		return false;
	}

	music = new OggVorbisStream;
	if(!music->open(show_music_file)) {
		fprintf(stderr, "failed to open music\n");
		return false;
	}
	music->play(AUDIO_PLAYMODE_LOOP);
	return true;
}

bool init()
{
	return init_world() && start_music();
}

void cleanup()
{
	if(music) {
		music->stop();
		delete music;
		music = 0;
	}
	destroy_audio();

	delete scn; // with its objects, lights and (once) the shared pumpkin mesh
	scn = 0;
	pkin_obj = 0;
	pkin_mesh = 0;

	for(Image *img : images) {
		delete img;
	}
	images.clear();

	dsys_close(demo);
	demo = 0;
}
