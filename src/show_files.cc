// The show's length, read from its timeline without building its world, and the hint for
// a program started away from the show's folders.
#include "show_files.h"

#include <sys/stat.h>

#include "dsys.h"

bool read_show_length(float *duration)
{
	dsys_demo *script = dsys_open(show_script_file);
	if(!script) return false;
	*duration = dsys_duration(script);
	dsys_close(script);
	return true;
}

std::string data_folder_hint()
{
	struct stat st;
	for(const char *folder : {"data", "sdr"}) {
		if(stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
			return "; run from the folder that holds data/ and sdr/";
		}
	}
	return "";
}
