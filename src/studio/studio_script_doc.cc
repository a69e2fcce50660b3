// The script document: lines cut as the timeline loader reads them, rendered back with
// only the edited events rewritten.
#include "studio_script_doc.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// The document is two lists that point at each other: a line holds the id of its event, and an
// entry holds the index of its line. parse fills both through cut_line, and edits then touch only
// the entries. rendered_lines merges the two into fresh lines, which render joins into text and
// rebase adopts as the new document. Ids are indexes into events, which edits never shorten, so
// they hold until the next successful parse.
static const char *const separators = " \t\n\r";

// Any other name would not survive being read back: "big bang" would return as the event "big"
// with " bang" in its tail.
bool script_name_ok(const std::string &name)
{
	return !name.empty() && name.find_first_of(" \t\n\r\v\f#") == std::string::npos;
}

// The loader's reading of a time: strtol's leading integer, within 32 bits unsigned.
static bool read_msec(const std::string &token, uint32_t *msec, bool *number)
{
	char *end;
	// strtol sets errno only on failure, so an old ERANGE would be taken for this call's.
	errno = 0;
	long val = strtol(token.c_str(), &end, 10);
	*number = end != token.c_str();
	// No digits is not an error here: the caller decides whether a word may stand in this place.
	if(!*number) return true;
	if(errno == ERANGE || val < 0 || (unsigned long)val > UINT32_MAX) return false;
	*msec = (uint32_t)val;
	return true;
}

// One line, ending included. Lines without an event have event -1; false with a reason.
static bool cut_line(const std::string &bytes, std::string *lead, std::string *sep1,
                     std::string *sep2, std::string *tail, ScriptEvent *ev, bool *has_event,
                     std::string *reason)
{
	size_t start = bytes.find_first_not_of(" \t\n\v\f\r");
	*has_event = start != std::string::npos && bytes[start] != '#';
	if(!*has_event) return true;
	// The tokens are looked for only before the comment or line ending. content starts at offset 0
	// of the line, so its offsets hold for bytes too.
	size_t content_end = bytes.find_first_of("\n\r#", start);
	if(content_end == std::string::npos) content_end = bytes.size();
	std::string content = bytes.substr(0, content_end);

	// tokens as [begin, end) offsets into the line
	size_t pos = start;
	auto next = [&](size_t *begin, size_t *end) {
		*begin = content.find_first_not_of(separators, pos);
		if(*begin == std::string::npos) return false;
		*end = content.find_first_of(separators, *begin);
		if(*end == std::string::npos) *end = content.size();
		pos = *end;
		return true;
	};
	size_t b0 = 0, e0 = 0, b1 = 0, e1 = 0, bn = 0, en = 0;
	bool number;
	next(&b0, &e0);
	if(!read_msec(content.substr(b0, e0 - b0), &ev->t0, &number)) {
		*reason = "timestamp out of range";
		return false;
	}
	if(!number) {
		*reason = "expected timestamp t0";
		return false;
	}
	if(!next(&b1, &e1)) {
		*reason = "expected second timestamp or event name";
		return false;
	}
	if(!read_msec(content.substr(b1, e1 - b1), &ev->t1, &number)) {
		*reason = "timestamp out of range";
		return false;
	}
	// The second token decides the form. In "1000 2000 fade" it is a number and a name must
	// follow; in "1000 flash" it is the name, and both times become 1000.
	if(number) {
		if(!next(&bn, &en)) {
			*reason = "expected event name";
			return false;
		}
		*sep2 = content.substr(e1, bn - e1);
	} else {
		ev->t1 = ev->t0;
		bn = b1;
		en = e1;
	}
	*lead = bytes.substr(0, b0);
	*sep1 = content.substr(e0, b1 - e0);
	if(!number) *sep2 = *sep1; // for the day it becomes a ramp
	ev->name = content.substr(bn, en - bn);
	*tail = bytes.substr(en);
	return true;
}

bool ScriptDoc::parse(const std::string &bytes, std::string *error)
{
	std::vector<Line> fresh_lines;
	std::vector<Entry> fresh_events;
	size_t crlf = 0, lf = 0;
	for(size_t at = 0; at < bytes.size();) {
		size_t nl = bytes.find('\n', at);
		size_t end = nl == std::string::npos ? bytes.size() : nl + 1;
		Line line;
		line.bytes = bytes.substr(at, end - at);
		if(nl != std::string::npos) (nl > at && bytes[nl - 1] == '\r' ? crlf : lf)++;
		bool has_event;
		std::string reason;
		if(!cut_line(line.bytes, &line.lead, &line.sep1, &line.sep2, &line.tail, &line.written,
		             &has_event, &reason)) {
			*error = "line " + std::to_string(fresh_lines.size() + 1) + ": " + reason;
			return false;
		}
		if(has_event) {
			line.event = (int)fresh_events.size();
			Entry entry;
			entry.now = line.written;
			entry.line = (int)fresh_lines.size();
			fresh_events.push_back(entry);
		}
		fresh_lines.push_back(std::move(line));
		at = end;
	}
	// Replaced only now that every line has been cut, so a failure above leaves the old document
	// whole.
	lines = std::move(fresh_lines);
	events = std::move(fresh_events);
	// The more frequent ending wins; a tie, or a file with no line endings, gives a plain newline.
	line_end = crlf > lf ? "\r\n" : "\n";
	return true;
}

// The entry's line stays -1, which makes rendered_lines place it by time.
int ScriptDoc::add(const ScriptEvent &ev)
{
	Entry entry;
	entry.now = ev;
	events.push_back(entry);
	return (int)events.size() - 1;
}

void ScriptDoc::set(int id, const ScriptEvent &ev)
{
	events[id].now = ev;
}

// Only marked, not erased, since erasing would shift the ids of all later events.
void ScriptDoc::remove(int id)
{
	events[id].present = false;
}

// Before a rebase the event returns to its old line. After one that line is gone, and the event is
// placed by time like a new one.
void ScriptDoc::restore(int id, const ScriptEvent &ev)
{
	events[id].present = true;
	events[id].now = ev;
}

// Equal times are written once, so a ramp from 1000 to 2000 whose end is set to 1000 loses its
// second number and sep2.
std::string ScriptDoc::line_text(const Line &line, const ScriptEvent &ev) const
{
	std::string text = line.lead + std::to_string(ev.t0) + line.sep1;
	if(!ev.steps()) text += std::to_string(ev.t1) + line.sep2;
	return text + ev.name + line.tail;
}

std::vector<ScriptDoc::Line> ScriptDoc::rendered_lines() const
{
	std::vector<int> fresh; // present events on no line, in time order
	for(int id = 0; id < (int)events.size(); id++) {
		if(events[id].present && events[id].line == -1) fresh.push_back(id);
	}
	// Stable, so new events at the same time keep the order of their ids.
	std::stable_sort(fresh.begin(), fresh.end(),
	                 [&](int a, int b) { return events[a].now.t0 < events[b].now.t0; });

	std::vector<Line> out;
	size_t next_fresh = 0;
	auto add_fresh = [&](bool last) {
		const ScriptEvent &ev = events[fresh[next_fresh]].now;
		Line line;
		line.event = fresh[next_fresh++];
		line.sep1 = line.sep2 = " ";
		line.tail = line_end;
		// at the end of a file without a final line ending, the new line goes without one
		if(last && !out.empty() && out.back().bytes.back() != '\n') {
			out.back().bytes += line_end;
			out.back().tail += line_end;
			line.tail.clear();
		}
		// Built last, because the tail may just have been cleared.
		line.bytes = line_text(line, ev);
		line.written = ev;
		out.push_back(std::move(line));
	};
	for(const Line &line : lines) {
		if(line.event == -1) {
			out.push_back(line);
			continue;
		}
		const Entry &entry = events[line.event];
		if(!entry.present) continue;
		// Strictly earlier, so a new event at 1000 goes after an existing one at 1000 and before
		// the next later one. Existing lines keep their order even when their times are edited.
		while(next_fresh < fresh.size() && events[fresh[next_fresh]].now.t0 < entry.now.t0) {
			add_fresh(false);
		}
		out.push_back(line);
		// Compared by value, so an event edited and then set back gets its original bytes again,
		// odd spacing included.
		if(entry.now != line.written) {
			out.back().bytes = line_text(line, entry.now);
			out.back().written = entry.now;
		}
	}
	while(next_fresh < fresh.size()) {
		add_fresh(true);
	}
	return out;
}

std::string ScriptDoc::render() const
{
	std::string text;
	for(const Line &line : rendered_lines()) {
		text += line.bytes;
	}
	return text;
}

void ScriptDoc::rebase()
{
	lines = rendered_lines();
	// Cleared for all first, so removed events, which have no line in the new text, end up with
	// -1.
	for(Entry &entry : events) {
		entry.line = -1;
	}
	for(size_t i = 0; i < lines.size(); i++) {
		if(lines[i].event != -1) events[lines[i].event].line = (int)i;
	}
}
