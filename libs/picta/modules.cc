// The registry of file format modules: recognition by content, writer choice by suffix,
// and the size limit every reader applies.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "picta2.h"
#include "failure.h"
#include "format_modules.h"

using namespace picta_detail;

namespace {

struct list_node {
	ftype_module *module;
	list_node *next;
};

list_node *modules;
int done_init;

// built lazily, from one thread only
void ensure_init()
{
	if(!done_init) {
		img_modules_init();
		done_init = 1;
	}
}

// the whole suffix must be one of the ':'-separated entries
bool suffix_listed(const char *list, const char *suffix)
{
	size_t len = strlen(suffix);
	for(const char *hit = strstr(list, suffix); hit; hit = strstr(hit + 1, suffix)) {
		char after = hit[len];
		if(after == ':' || after == 0) return true;
	}
	return false;
}

} // namespace

void img_modules_init(void)
{
	// each goes to the head, so the search order is RGBE, PPM, PNG, JPEG
	img_register_jpeg();
	img_register_png();
	img_register_ppm();
	img_register_rgbe();
}

int img_register_module(ftype_module *mod)
{
	list_node *node = (list_node *)malloc(sizeof *node);
	if(!node) return -1;
	node->module = mod;
	node->next = modules;
	modules = node;
	return 0;
}

ftype_module *img_find_format_module(img_io *io)
{
	ensure_init();
	for(list_node *node = modules; node; node = node->next) {
		if(node->module->check(io) != -1) return node->module;
	}
	return nullptr;
}

ftype_module *img_guess_format(const char *fname)
{
	ensure_init();
	const char *suffix = strrchr(fname, '.');
	if(!suffix) return nullptr;
	for(list_node *node = modules; node; node = node->next) {
		if(suffix_listed(node->module->suffix, suffix)) return node->module;
	}
	return nullptr;
}

ftype_module *img_get_module(int idx)
{
	ensure_init();
	list_node *node = modules;
	for(int i = 0; node && i < idx; i++)
		node = node->next;
	return node ? node->module : nullptr;
}

int picta_detail::img_check_declared_size(const char *format, long long width, long long height)
{
	// non-positive sizes are the readers' own errors, refused by img_set_pixels
	if(width <= 0 || height <= 0 || width <= IMG_MAX_PIXELS / height) return 0;
	fprintf(stderr, "picta: %s file declares %lld x %lld pixels, more than the %lld allowed\n",
	        format, width, height, IMG_MAX_PIXELS);
	img_fail("more pixels than allowed");
	return -1;
}
