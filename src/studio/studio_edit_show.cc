// The edited events handed to the timeline loader as a plain script of their own, so the
// show reads them exactly as it reads the file.
#include "studio_edit_show.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "studio_script_doc.h"

dsys_demo *timeline_of(const ScriptDoc &doc)
{
	std::string text;
	for(int id = 0; id < doc.count(); id++) {
		if(!doc.present(id)) continue;
		const ScriptEvent &ev = doc.event(id);
		text += std::to_string(ev.t0) + ' ' + std::to_string(ev.t1) + ' ' + ev.name + '\n';
	}
	FILE *fp = fmemopen(text.data(), text.size() + 1, "r");
	if(!fp) return nullptr;
	dsys_demo *fresh = dsys_open_stream(fp);
	fclose(fp);
	return fresh;
}

void install_timeline(dsys_demo *fresh)
{
	dsys_close(demo);
	demo = fresh;
	// a ramp the new timeline lacks, or has not reached, is 0
	std::fill(ramp, ramp + 3, 0.0f);
	link_ramps();
}
