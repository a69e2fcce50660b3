// The studio's editing model alone: scripts and the edits made on them against the bytes a
// save writes, undo and redo, snapping of drags, and saving without losing an edit.
// The grid is the show's: 96 beats a minute, a beat 625 ms, a bar 2500 ms, from 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <GL/freeglut.h>

#include "studio_edit.h"
#include "studio_edit_keys.h"
#include "studio_script_file.h"

namespace {

namespace fs = std::filesystem;

// A beat is 60000 / 96 = 625 ms with no remainder, so beat and bar moves give whole milliseconds;
// only frame moves need rounding.
const BeatGrid show_grid = {96, 0, 4};

// A script that fails to load is recorded with EXPECT, so the test goes on with the editor as it
// is. Passing std::nullopt as grid stands for a show without a tempo.
ScriptEditor loaded(const std::string &script, std::optional<BeatGrid> grid = show_grid)
{
	ScriptEditor ed;
	std::string error;
	EXPECT_TRUE(ed.load(script, &error)) << error;
	ed.set_grid(grid);
	return ed;
}

// One script, the edits made on it and the exact bytes expected afterwards. The grid comes last
// with a default, so only the case without a tempo has to name it.
struct EditCase {
	const char *what;
	std::string script;
	std::function<void(ScriptEditor &)> edits;
	std::string saved;
	std::optional<BeatGrid> grid = show_grid;
};

TEST(StudioEdit, EditsRewriteOnlyTheirLines)
{
	// Holds what a careless rewrite would even out: CRLF endings, an empty line, tabs, a leading
	// space, comments and a last line without an ending.
	const std::string crlf =
	    "# head\r\n\r\n\t0\tintro # x\r\n10000 30000 ramp0\t# build\r\n 40000 tail";
	const EditCase cases[] = {
	    {"untouched, CRLF, tabs, no final line ending", crlf, [](ScriptEditor &) {}, crlf},
	    {"a ramp a beat later keeps its tab and comment", crlf,
	     [](ScriptEditor &e) {
		     // Placing the cursor is what selects here: 12000 lies inside 10000 to 30000, so the
		     // ramp is selected and both its times move by 625.
		     e.cursor_moved(12000);
		     e.move_beats(1);
	     },
	     "# head\r\n\r\n\t0\tintro # x\r\n10625 30625 ramp0\t# build\r\n 40000 tail"},
	    {"a step a bar later, its leading tab kept", crlf,
	     [](ScriptEditor &e) {
		     e.cursor_moved(0);
		     e.move_bars(1);
	     },
	     "# head\r\n\r\n\t2500\tintro # x\r\n10000 30000 ramp0\t# build\r\n 40000 tail"},
	    {"a step lengthened takes its own separator twice", "0\tintro\n",
	     [](ScriptEditor &e) {
		     // A step has one time only, so its end has to be written in: 0 + 625, set off by the
		     // tab the line already uses.
		     e.cursor_moved(0);
		     e.lengthen_beats(1);
	     },
	     "0\t625\tintro\n"},
	    {"a one-beat ramp shortened is a step", "0 625 a # c\n",
	     [](ScriptEditor &e) {
		     e.cursor_moved(300);
		     e.lengthen_beats(-1);
	     },
	     "0 a # c\n"},
	    {"a ramp shortened past its start is a step", "100 700 a\n",
	     [](ScriptEditor &e) {
		     // 700 - 625 = 75 would lie before the start at 100, so the end stops at 100 and the
		     // line loses its second time.
		     e.select(0);
		     e.lengthen_beats(-1);
	     },
	     "100 a\n"},
	    {"a new event on the nearest beat, in time order, the file's line ending",
	     "0 a\r\n2500 b\r\n", [](ScriptEditor &e) { e.add_at(1300); },
	     "0 a\r\n1250 event1\r\n2500 b\r\n"},
	    {"the first unused name", "0 event1\n5 event3\n",
	     [](ScriptEditor &e) {
		     // event1 and event3 are taken, so the first event added fills the gap as event2 and
		     // the second has to pass over event3 to event4. Both times are already whole beats.
		     e.add_at(10000);
		     e.add_at(20000);
	     },
	     "0 event1\n5 event3\n10000 event2\n20000 event4\n"},
	    {"a new last line where the file has no final line ending", "0 a\n100 b",
	     [](ScriptEditor &e) { e.add_at(5100); }, "0 a\n100 b\n5000 event1"},
	    {"a removed event takes its line", "# head\n0 a\n100 b # gone\n200 c",
	     [](ScriptEditor &e) {
		     e.cursor_moved(100);
		     e.remove_selected();
	     },
	     "# head\n0 a\n200 c"},
	    {"a renamed ramp keeps its separators", "100\t200  ramp1   # hi\n",
	     [](ScriptEditor &e) {
		     e.select(0);
		     e.rename("fade");
	     },
	     "100\t200  fade   # hi\n"},
	    {"frames from frame to frame, each rounded to the millisecond", "1000 a\n",
	     [](ScriptEditor &e) {
		     // 1000 ms is frame 60 at 60 frames a second. Frame 61 is 1016.67, written 1017, and
		     // frame 62 is 1033.33, written 1033. Adding 16.67 to the rounded 1017 would give
		     // 1034, so moves have to go by frame number.
		     e.select(0);
		     e.move_frames(1);
		     e.move_frames(1);
	     },
	     "1033 a\n"},
	    {"without a tempo a beat move is a frame", "1000 a\n",
	     [](ScriptEditor &e) {
		     e.select(0);
		     e.move_beats(1);
	     },
	     "1017 a\n", std::nullopt},
	    {"a move before the show's start is refused", "300 a\n",
	     [](ScriptEditor &e) {
		     // 300 - 2500 is negative. The move is refused whole, not cut short at 0, and the
		     // editor must not count as unsaved afterwards.
		     e.select(0);
		     e.move_bars(-1);
	     },
	     "300 a\n"},
	};
	for(const EditCase &c : cases) {
		ScriptEditor ed = loaded(c.script, c.grid);
		c.edits(ed);
		EXPECT_EQ(ed.doc().render(), c.saved) << c.what;
		// The flag has to agree with the bytes, so an untouched script and a refused edit both
		// leave nothing to save.
		EXPECT_EQ(ed.unsaved(), c.saved != c.script) << c.what;
	}
}

TEST(StudioEdit, RefusedEditsSayWhyAndChangeNothing)
{
	ScriptEditor ed = loaded("0 a\n");
	ed.select(0);
	// A step already ends where it starts, so shortening it is refused, whereas a ramp shortened
	// too far first becomes a step.
	ed.lengthen_beats(-1);
	EXPECT_EQ(ed.take_message(), "refused: the end would come before the start");
	ed.rename("two words");
	EXPECT_NE(ed.take_message().find("refused"), std::string::npos);
	ed.rename("3d-glow"); // no identifier, still a name the script holds
	EXPECT_EQ(ed.doc().render(), "0 3d-glow\n");
}

TEST(StudioEdit, UndoAndRedoWalkEveryEditOfTheSession)
{
	const std::string script = "0 a\n1000 2000 b\n";
	ScriptEditor ed = loaded(script);
	ed.select(1);
	ed.move_beats(1); // 1000 on no beat: 625 more
	ed.rename("c");
	ed.remove_selected();
	// Time 0 is already taken by a; the new event goes after it, as the last of the expected texts
	// shows.
	ed.add_at(0);
	const std::string steps[] = {script, "0 a\n1625 2625 b\n", "0 a\n1625 2625 c\n", "0 a\n",
	                             "0 a\n0 event1\n"};
	// steps[i] is the text after i edits. The text is compared before each undo, and the last
	// round skips the undo, so four undos take back four edits.
	for(int i = 4; i >= 0; i--) {
		EXPECT_EQ(ed.doc().render(), steps[i]) << "after undo to step " << i;
		if(i) ed.undo();
	}
	EXPECT_FALSE(ed.unsaved());
	ed.undo();
	EXPECT_EQ(ed.take_message(), "nothing to undo");
	ed.redo();
	ed.redo();
	EXPECT_EQ(ed.doc().render(), steps[2]);
	// The move that follows acts on the selection, so redo must leave c selected and not just
	// restore the text.
	EXPECT_EQ(ed.selected(), 1);
	// a new edit drops what could be redone
	ed.move_beats(-1);
	ed.redo();
	EXPECT_EQ(ed.take_message(), "nothing to redo");
	EXPECT_EQ(ed.doc().render(), "0 a\n1000 2000 c\n");
}

TEST(StudioEdit, SelectionFollowsTheCursorAndTheArrows)
{
	// the list out of order: selection goes by time
	ScriptEditor ed = loaded("5000 late\n0 1000 first\n2000 4000 mid\n3000 inner\n");
	// The selected numbers are places in the file: late 0, first 1, mid 2, inner 3. At 3000 mid
	// and inner both apply and the later start wins; at 3500 the step inner is past and mid still
	// runs. 1500 lies in a gap and leaves first selected.
	struct {
		double cursor_ms;
		int selected;
	} const under[] = {{0, 1}, {1000, 1}, {1500, 1}, {2000, 2}, {3000, 3}, {3500, 2}, {5000, 0}};
	for(auto c : under) {
		ed.cursor_moved(c.cursor_ms);
		EXPECT_EQ(ed.selected(), c.selected) << c.cursor_ms;
	}
	ed.select(1);
	// By time the order is 1, 2, 3, 0. The repeated 0 checks that a step past the last event stays
	// there and does not wrap round.
	const int downwards[] = {2, 3, 0, 0};
	for(int want : downwards) {
		ed.select_step(1);
		EXPECT_EQ(ed.selected(), want);
	}
	ed.select_step(-1);
	EXPECT_EQ(ed.selected(), 3);
}

TEST(StudioEdit, DragsSnapToBeatsOrFramesAndKeepTheEndAfterTheStart)
{
	// Each drag takes hold at 1000, and what counts is the distance from there, added to the
	// dragged edge. With END and to_ms 900 the end goes from 2000 to 1900, which snaps to 1875.
	struct {
		ScriptEditor::Edge edge;
		double to_ms;
		bool frames;
		uint32_t t0, t1;
	} const drags[] = {
	    {ScriptEditor::BODY, 1000 + 700, false, 1875, 2875}, // 1700 nearest beat 1875
	    {ScriptEditor::BODY, 1000 + 700, true, 1700, 2700},  // frame 102 at 1700
	    {ScriptEditor::BODY, 1000 - 5000, false, 0, 1000},   // not before the start
	    {ScriptEditor::START, 1000 + 300, false, 1250, 2000},
	    {ScriptEditor::START, 1000 + 3000, false, 2000, 2000}, // stops at the end
	    {ScriptEditor::END, 1000 - 100, false, 1000, 1875},    // the end from 2000
	    {ScriptEditor::END, 1000 - 1500, false, 1000, 1000},   // stops at the start: a step
	};
	for(auto d : drags) {
		ScriptEditor ed = loaded("1000 2000 a\n");
		ed.select(0);
		ed.drag_begin(d.edge, 1000);
		// Positions passed on the way must leave no trace: the result follows from the grab point
		// and the last position, even where the snapping changes from beats to frames.
		ed.drag_to(1000 + 123, false); // on the way
		ed.drag_to(d.to_ms, d.frames);
		ed.drag_end();
		EXPECT_EQ(ed.doc().event(0).t0, d.t0) << d.to_ms;
		EXPECT_EQ(ed.doc().event(0).t1, d.t1) << d.to_ms;
		ed.undo(); // the whole drag, one step
		EXPECT_EQ(ed.doc().render(), "1000 2000 a\n");
	}
}

TEST(StudioEdit, BarsAndBeatsCountFromOne)
{
	// 3437.5 / 625 is 5.5 beats: one full bar of 4 and 1.5 beats into the second, which counted
	// from one reads 2:2.50. Whole beats are shown without decimals.
	const struct {
		double ms;
		const char *text;
	} cases[] = {{0, "1:1"}, {625, "1:2"}, {2500, "2:1"}, {10000, "5:1"}, {3437.5, "2:2.50"}};
	for(auto c : cases) {
		EXPECT_EQ(bar_beat_text(show_grid, c.ms), c.text) << c.ms;
	}
}

// Saving in a folder of the test's own.
class StudioSave : public testing::Test {
  protected:
	fs::path dir = fs::absolute("edit_save_scratch");
	std::string path = (dir / "demo.script").string();

	// Clearing beforehand removes what an earlier run or test left. The count of directory entries
	// after a save relies on starting from an empty folder.
	void SetUp() override
	{
		fs::remove_all(dir);
		fs::create_directories(dir);
	}
	std::string disk() const
	{
		std::string bytes, error;
		EXPECT_TRUE(read_whole_file(path, &bytes, &error)) << error;
		return bytes;
	}
	// The stream is a temporary, closed at the end of the statement, so the bytes are on disk
	// before the caller goes on.
	void put(const std::string &bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
};

TEST_F(StudioSave, ReplacesTheFileWithItsPermissionsAndKnowsItsOwnSave)
{
	put("0 a\n");
	// Not the mode a new file usually gets, so a save that replaced the file without carrying its
	// permissions over would show.
	chmod(path.c_str(), 0640);
	ScriptEditor ed = loaded(disk());
	ed.select(0);
	ed.move_beats(1);
	ASSERT_TRUE(ed.save(path)) << ed.take_message();
	EXPECT_EQ(disk(), "625 a\n");
	EXPECT_FALSE(ed.unsaved());
	FileStamp stamp;
	ASSERT_TRUE(stamp_file(path, &stamp));
	EXPECT_TRUE(ed.is_own(stamp));
	struct stat st;
	ASSERT_EQ(stat(path.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0640u);
	EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
	    << "the temporary file is gone";
	// the same bytes saved by another program are its save, not the studio's
	std::ofstream(path + ".theirs", std::ios::binary) << "625 a\n";
	// The bytes equal those just saved, so is_own cannot go by content; the renamed file has to be
	// told apart by its stamp.
	fs::rename(path + ".theirs", path);
	ASSERT_TRUE(stamp_file(path, &stamp));
	EXPECT_FALSE(ed.is_own(stamp));
	// undo past the save is an unsaved change again, and saved again it is the old text
	ed.undo();
	EXPECT_TRUE(ed.unsaved());
	ASSERT_TRUE(ed.save(path));
	EXPECT_EQ(disk(), "0 a\n");
	// saved, undone and edited otherwise: the saved state is gone, not reached again
	ed.redo();
	ASSERT_TRUE(ed.save(path));
	ed.undo();
	// One undo and one new edit bring the history back to the length it had at the save, but with
	// 17 a in place of 625 a. Comparing only the number of edits would wrongly report it as saved.
	ed.move_frames(1);
	EXPECT_TRUE(ed.unsaved());
}

TEST_F(StudioSave, AFailedSaveKeepsTheEditsUnsaved)
{
	ScriptEditor ed = loaded("0 a\n");
	ed.add_at(625);
	std::string missing = (dir / "gone" / "demo.script").string();
	EXPECT_FALSE(ed.save(missing));
	EXPECT_EQ(ed.take_message(), "cannot save " + missing + ": No such file or directory");
	EXPECT_TRUE(ed.unsaved());
	if(geteuid() != 0) { // root writes into any folder
		put("0 a\n");
		// Without write permission on the folder no file can be created or renamed in it, though
		// demo.script itself stays writable. The permission is given back below so that the folder
		// can be cleared again.
		chmod(dir.c_str(), 0555);
		EXPECT_FALSE(ed.save(path));
		EXPECT_EQ(ed.take_message(), "cannot save " + path + ": Permission denied");
		chmod(dir.c_str(), 0755);
		EXPECT_EQ(disk(), "0 a\n");
	}
	EXPECT_EQ(ed.doc().render(), "0 a\n625 event1\n");
}

TEST_F(StudioSave, AnOutsideChangeNeverSilentlyWinsOrLoses)
{
	put("0 a\n");
	ScriptEditor ed = loaded(disk());
	ed.select(0);
	ed.move_beats(1);
	put("0 a\n# theirs\n");
	ed.note_conflict(disk());
	EXPECT_TRUE(ed.conflict());
	// The refused save is also the warning that lets the next one through, so the order of these
	// two calls matters.
	EXPECT_FALSE(ed.save(path)) << "the first save only warns";
	EXPECT_EQ(disk(), "0 a\n# theirs\n");
	EXPECT_TRUE(ed.save(path));
	EXPECT_EQ(disk(), "625 a\n");
	EXPECT_FALSE(ed.conflict());

	// the other way: the disk's version taken
	ed.move_beats(1);
	put("7 b\n");
	ed.note_conflict(disk());
	// Taking the disk's version drops the unsaved move and leaves the editor equal to the file, so
	// nothing remains to save.
	EXPECT_TRUE(ed.take_disk_version());
	EXPECT_FALSE(ed.unsaved());
	EXPECT_EQ(ed.doc().render(), "7 b\n");
}

// Keys as GLUT hands them over, on "0 a\n1000 2000 b\n" with b selected, the cursor at 5 s.
TEST(StudioEdit, KeysMeanTheirEdits)
{
	const int none = 0;
	const struct {
		const char *what;
		EditKey key;
		// False means the editor leaves the key to others, as with a plain Right. Up is taken
		// although it changes only the selection.
		bool taken;
		std::string script;
	} cases[] = {
	    {"Ctrl+Right", {0, GLUT_KEY_RIGHT, true, false, false}, true, "0 a\n1625 2625 b\n"},
	    {"Ctrl+Shift+Right", {0, GLUT_KEY_RIGHT, true, true, false}, true, "0 a\n3500 4500 b\n"},
	    {"Alt+Right", {0, GLUT_KEY_RIGHT, false, false, true}, true, "0 a\n1017 2017 b\n"},
	    {"Right seeks", {0, GLUT_KEY_RIGHT, false, false, false}, false, "0 a\n1000 2000 b\n"},
	    {"Ctrl+Up", {0, GLUT_KEY_UP, true, false, false}, true, "0 a\n1000 2625 b\n"},
	    {"Up selects a", {0, GLUT_KEY_UP, false, false, false}, true, "0 a\n1000 2000 b\n"},
	    {"Delete", {127, none, false, false, false}, true, "0 a\n"},
	    {"Ctrl+8", {127, none, true, false, false}, false, "0 a\n1000 2000 b\n"},
	    {"n", {'n', none, false, false, false}, true, "0 a\n1000 2000 b\n5000 event1\n"},
	    {"Ctrl+Z with nothing done",
	     {'z' & 0x1f, none, true, false, false},
	     true,
	     "0 a\n1000 2000 b\n"},
	};
	for(const auto &c : cases) {
		ScriptEditor ed = loaded("0 a\n1000 2000 b\n");
		ed.select(1);
		// No key in the table saves, so the path is never written to.
		EXPECT_EQ(edit_key(ed, c.key, 5000, "unused.script"), c.taken) << c.what;
		EXPECT_EQ(ed.doc().render(), c.script) << c.what;
	}
	// Ctrl+Z, then Ctrl+Y and Ctrl+Shift+Z redo
	ScriptEditor ed = loaded("0 a\n");
	ed.select(0);
	for(EditKey k : {EditKey{0, GLUT_KEY_RIGHT, true, false, false},
	                 EditKey{'z' & 0x1f, 0, true, false, false}}) {
		edit_key(ed, k, 0, "unused.script");
	}
	EXPECT_EQ(ed.doc().render(), "0 a\n");
	// Ctrl with a letter arrives as the letter's low five bits: 25 for y, 26 for z. Ctrl+Shift+Z
	// therefore has the same code as Ctrl+Z, and only the shift flag makes it a redo.
	edit_key(ed, {'y' & 0x1f, 0, true, false, false}, 0, "unused.script");
	EXPECT_EQ(ed.doc().render(), "625 a\n");
	ed.undo();
	edit_key(ed, {'z' & 0x1f, 0, true, true, false}, 0, "unused.script");
	EXPECT_EQ(ed.doc().render(), "625 a\n");
}

TEST(StudioEdit, EscapeQuitsOnlyWhenNothingIsLost)
{
	ScriptEditor ed = loaded("0 a\n");
	EXPECT_TRUE(ed.may_quit(100));
	ed.add_at(0);
	EXPECT_FALSE(ed.may_quit(100));
	EXPECT_FALSE(ed.take_message().empty());
	// This refusal is a new warning and starts the wait afresh: 105 is accepted for being 1 after
	// 104, not for its distance from 100.
	EXPECT_FALSE(ed.may_quit(104)) << "too late for a second press: warns again";
	EXPECT_TRUE(ed.may_quit(105));
}

TEST(StudioEdit, AScriptThatDoesNotReadIsRefusedWithItsLine)
{
	ScriptEditor ed = loaded("0 a\n");
	std::string error;
	// The first two lines are good, so this shows that a load failing midway leaves the earlier
	// document whole. The comment line counts towards the reported number.
	EXPECT_FALSE(ed.load("# ok\n0 a\nx b\n", &error));
	EXPECT_EQ(error, "line 3: expected timestamp t0");
	EXPECT_EQ(ed.doc().render(), "0 a\n");
}

} // namespace
