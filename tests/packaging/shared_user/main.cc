// Calls into every library through the user's shared libraries; prints what failed.
#include <cstdio>

extern "C" {
// C linkage keeps these names unmangled, matching the definitions in the shared libraries. Each
// returns 0 on success.
int use_linea(), use_picta(), use_dsys(), use_timer(), use_geom(), use_procgen(), use_imaging(),
    use_engine();
int use_audio(const char *ogg_file);
}

int main(int argc, char **argv)
{
	// The one argument is the Ogg file for the audio check; status 2 tells misuse from a failed
	// library.
	if(argc != 2) return 2;
	struct {
		const char *name;
		int result;
	} uses[] = {
	    {"linea", use_linea()},     {"picta", use_picta()},        {"dsys", use_dsys()},
	    {"timer", use_timer()},     {"audio", use_audio(argv[1])}, {"geom", use_geom()},
	    {"procgen", use_procgen()}, {"imaging", use_imaging()},    {"engine", use_engine()},
	};
	int failed = 0;
	for(const auto &use : uses) {
		printf("%s: %s\n", use.name, use.result == 0 ? "ok" : "FAILED");
		failed += use.result != 0;
	}
	return failed ? 1 : 0;
}
