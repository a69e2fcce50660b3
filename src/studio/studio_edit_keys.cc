// Keys to edits. With Ctrl held, GLUT hands letters over as control characters.
#include "studio_edit_keys.h"

#include <GL/freeglut.h>

#include "studio_edit.h"

static bool edit_special(ScriptEditor &ed, const EditKey &k)
{
	int dir = k.special == GLUT_KEY_RIGHT || k.special == GLUT_KEY_UP ? 1 : -1;
	switch(k.special) {
	case GLUT_KEY_LEFT:
	case GLUT_KEY_RIGHT:
		if(k.ctrl && k.shift) {
			ed.move_bars(dir);
		} else if(k.ctrl) {
			ed.move_beats(dir);
		} else if(k.alt) {
			ed.move_frames(dir);
		} else {
			return false; // the transport's seeks
		}
		return true;
	case GLUT_KEY_UP:
	case GLUT_KEY_DOWN:
		k.ctrl ? ed.lengthen_beats(dir) : ed.select_step(-dir); // Down: the next event
		return true;
	case GLUT_KEY_DELETE:
		ed.remove_selected();
		return true;
	default:
		return false;
	}
}

bool edit_key(ScriptEditor &ed, const EditKey &k, double cursor_ms, const std::string &script_path)
{
	if(!k.key) return edit_special(ed, k);
	switch(k.key) {
	case 'n':
		if(k.ctrl || k.alt) return false;
		ed.add_at(cursor_ms);
		return true;
	case 127: // Delete; with Ctrl it is Ctrl+8, which X hands over as the same code
		if(k.ctrl) return false;
		ed.remove_selected();
		return true;
	case 'z' & 0x1f:
		k.shift ? ed.redo() : ed.undo();
		return true;
	case 'y' & 0x1f:
		ed.redo();
		return true;
	case 's' & 0x1f:
		ed.save(script_path);
		return true;
	case 'r' & 0x1f:
		ed.take_disk_version();
		return true;
	default:
		return false;
	}
}
