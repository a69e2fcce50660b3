// The editing keys as GLUT reports them: Up/Down select, Ctrl+Left/Right a beat,
// Ctrl+Shift+Left/Right a bar, Alt+Left/Right a frame, Ctrl+Up/Down the length, n a new
// event, Delete, Ctrl+Z undo, Ctrl+Y or Ctrl+Shift+Z redo, Ctrl+S save, Ctrl+R the disk's
// version after a conflict.
#ifndef STUDIO_EDIT_KEYS_H_
#define STUDIO_EDIT_KEYS_H_

#include <string>

class ScriptEditor;

struct EditKey {
	unsigned char key; // from the keyboard callback, 0 for a special key
	int special;       // GLUT_KEY_*, when key is 0
	bool ctrl, shift, alt;
};

// Does what the key means to the editor; false when it is not an editing key.
bool edit_key(ScriptEditor &editor, const EditKey &k, double cursor_ms,
              const std::string &script_path);

#endif
