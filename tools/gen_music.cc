// Renders the demo's soundtrack and encodes it as Ogg Vorbis.
// Usage: gen_music [output.ogg] (default data/duskmoor.ogg, from the source root).
#include "music/arrangement.h"
#include "music/mixdown.h"
#include "music/score.h"
#include "music/vorbis_writer.h"

#include <cstdio>

int main(int argc, char **argv)
{
	const char *out_name = argc > 1 ? argv[1] : "data/duskmoor.ogg";

	Buses buses(arrangement::length_samples);
	compose(buses);
	StereoBuffer master = mixdown(buses);

	if(!write_ogg_vorbis(out_name, master, arrangement::sample_rate, 0.35f, "Duskmoor")) return 1;
	printf("wrote %s: %.1f s\n", out_name,
	       static_cast<double>(master.size()) / arrangement::sample_rate);
	return 0;
}
