// Writes the demo's timeline from the soundtrack's form, so that the camera
// shake of each ramp rises through a build and peaks on its downbeat.
// Usage: gen_script [output] (default data/demo.script, from the source root).
#include "music/arrangement.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

using namespace arrangement;

namespace {

long bar_msec(int bar)
{
	return std::lround(bar_time(bar) * 1000.0);
}

// One line of the script; a step event when t0 equals t1.
struct Entry {
	long t0, t1;
	std::string name, comment;
};

std::vector<Entry> timeline()
{
	std::vector<Entry> entries = {
	    {bar_msec(intro_bar), bar_msec(intro_bar), "intro", ""},
	    {bar_msec(theme_bar), bar_msec(theme_bar), "theme", ""},
	    {bar_msec(break_bar), bar_msec(break_bar), "break", ""},
	    {bar_msec(theme2_bar), bar_msec(theme2_bar), "theme2", ""},
	    {bar_msec(climax_bar), bar_msec(climax_bar), "climax", ""},
	    {bar_msec(outro_bar), bar_msec(outro_bar), "outro", ""},
	    {bar_msec(final_chord_bar), std::lround(length_sec * 1000.0), "fade",
	     "final chord to silence"},
	};
	for(int i = 0; i < num_builds; i++) {
		entries.push_back({bar_msec(builds[i].first_bar), bar_msec(builds[i].peak_bar),
		                   "ramp" + std::to_string(i),
		                   "build " + std::to_string(i + 1) + ", peaks on bar " +
		                       std::to_string(builds[i].peak_bar)});
	}
	std::stable_sort(entries.begin(), entries.end(),
	                 [](const Entry &a, const Entry &b) { return a.t0 < b.t0; });
	return entries;
}

void write_script(FILE *fp)
{
	fprintf(fp, "# gourdfall timeline: \"t0 [t1] name\", times in milliseconds.\n");
	fprintf(fp, "# %g BPM, %g ms a bar; the last end time is the length of the music.\n\n", bpm,
	        bar_sec * 1000.0);
	for(const Entry &e : timeline()) {
		if(e.t0 == e.t1) {
			fprintf(fp, "%ld %s", e.t0, e.name.c_str());
		} else {
			fprintf(fp, "%ld %ld %s", e.t0, e.t1, e.name.c_str());
		}
		if(!e.comment.empty()) fprintf(fp, "\t# %s", e.comment.c_str());
		fputc('\n', fp);
	}
}

} // namespace

int main(int argc, char **argv)
{
	const char *out_name = argc > 1 ? argv[1] : "data/demo.script";
	FILE *fp = fopen(out_name, "w");
	if(!fp) {
		fprintf(stderr, "gen_script: failed to open %s: %s\n", out_name, strerror(errno));
		return 1;
	}
	write_script(fp);
	if(fclose(fp) != 0) {
		fprintf(stderr, "gen_script: failed to write %s\n", out_name);
		return 1;
	}
	return 0;
}
