// The show's length, read from its timeline without building its world.
#include "show_files.h"

#include "dsys.h"

bool read_show_length(float *duration)
{
	dsys_demo *script = dsys_open(show_script_file);
	if(!script) return false;
	*duration = dsys_duration(script);
	dsys_close(script);
	return true;
}
