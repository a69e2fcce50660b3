// The show follows the editor: its timeline made from the edited events and put in place
// of the running one.
#ifndef STUDIO_EDIT_SHOW_H_
#define STUDIO_EDIT_SHOW_H_

struct dsys_demo;
class ScriptDoc;

// The document's present events as a timeline; null (the loader's message on stderr) when
// it cannot be made.
dsys_demo *timeline_of(const ScriptDoc &doc);

// Replaces the show's timeline, linked to the ramps but not yet brought to any time.
void install_timeline(dsys_demo *fresh);

#endif
