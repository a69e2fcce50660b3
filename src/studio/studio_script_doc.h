// The timeline script as a document: its lines kept as they were read, the events on them
// edited in place. Rendering writes back every line whose event is unchanged byte for byte,
// and an edited one with its own separators and trailing comment; new events go in time
// order, removed ones take their line with them. Reads lines as the timeline loader does.
#ifndef STUDIO_SCRIPT_DOC_H_
#define STUDIO_SCRIPT_DOC_H_

#include <cstdint>
#include <string>
#include <vector>

struct ScriptEvent {
	uint32_t t0, t1; // milliseconds; equal for an event that steps
	std::string name;

	bool steps() const { return t0 == t1; }
	bool operator==(const ScriptEvent &o) const
	{
		return t0 == o.t0 && t1 == o.t1 && name == o.name;
	}
	bool operator!=(const ScriptEvent &o) const { return !(*this == o); }
};

// A name the script can hold: one word, no comment sign.
bool script_name_ok(const std::string &name);

class ScriptDoc {
  public:
	// Replaces the document; false with the line and reason in *error, leaving it as it was.
	bool parse(const std::string &bytes, std::string *error);

	// Events by id, ids from 0 in file order, then new ones; a removed event keeps its id.
	int count() const { return (int)events.size(); }
	bool present(int id) const { return events[id].present; }
	const ScriptEvent &event(int id) const { return events[id].now; }

	int add(const ScriptEvent &ev); // a new id
	void set(int id, const ScriptEvent &ev);
	void remove(int id);
	void restore(int id, const ScriptEvent &ev); // a removed event back

	std::string render() const;
	// After a save: what was rendered becomes the text that untouched lines keep.
	void rebase();

  private:
	// An event's line cut where an edit rewrites it: lead t0 sep1 [t1 sep2] name tail.
	struct Line {
		std::string bytes; // with its line ending
		int event = -1;    // the id of the event on it, -1 for none
		std::string lead, sep1, sep2, tail;
		ScriptEvent written;
	};
	struct Entry {
		ScriptEvent now;
		bool present = true;
		int line = -1; // -1 once removed from the text, or never in it
	};
	std::vector<Line> lines;
	std::vector<Entry> events;
	std::string line_end = "\n"; // for new lines: the file's own

	std::string line_text(const Line &line, const ScriptEvent &ev) const;
	std::vector<Line> rendered_lines() const;
};

#endif
