// gourdfall-studio edited as a maker edits, keys sent through xdotool on a private X
// server: select, move by a beat, undo, save; the script on disk as expected, the save not
// taken for another program's, another program's save while edits are unsaved a conflict,
// and unsaved edits never lost to one Escape.
#include <gtest/gtest.h>

#include "demo/private_screen.h"
#include "studio_session.h"

namespace {

// The show's script with its lines replaced, each (old, new) once.
std::string with_lines(std::string script,
                       const std::vector<std::pair<std::string, std::string>> &changes)
{
	for(const auto &[from, to] : changes) {
		size_t at = script.find(from);
		EXPECT_NE(at, std::string::npos) << from;
		if(at != std::string::npos) script.replace(at, from.size(), to);
	}
	return script;
}

TEST(StudioEditProgram, KeysEditTheScriptAndCtrlSSavesIt)
{
	ScopedPrivateScreen screen;
	ASSERT_GT(screen.server, 0) << "Xvfb did not start";
	fs::path dir = make_studio_dir("studio_edit");
	const std::string script = read_text(dir / "data/demo.script");
	StudioSession studio(dir, {"-w", "--at", "20"});
	ASSERT_TRUE(studio.ready()) << studio.err();

	// ] jumps to theme at 30 s and selects it; two beats later, one undone: 30625. Up
	// selects ramp0 before it, a frame later: 10000 + 16.67 and 30000 + 16.67, rounded.
	studio.keys("bracketright ctrl+Right ctrl+Right ctrl+z Up alt+Right ctrl+s");
	ASSERT_FALSE(studio.wait_for("saved data/demo.script", 0).empty()) << studio.out();
	const std::string saved = with_lines(
	    script, {{"30000 theme", "30625 theme"}, {"10000 30000 ramp0", "10017 30017 ramp0"}});
	EXPECT_EQ(read_text(dir / "data/demo.script"), saved);

	// another program saves while an edit is unsaved: a conflict, and only the second
	// Ctrl+S overwrites its save
	studio.keys("ctrl+Left");
	const std::string theirs = saved + "# theirs\n";
	save_by_rename(dir / "data/demo.script", theirs);
	EXPECT_FALSE(studio.wait_for("changed on disk while edits are unsaved", 0).empty());
	studio.keys("ctrl+s");
	EXPECT_FALSE(studio.wait_for("Ctrl+S again overwrites it", 0).empty());
	EXPECT_EQ(read_text(dir / "data/demo.script"), theirs);
	studio.keys("ctrl+s");
	ASSERT_FALSE(studio.wait_for("saved data/demo.script", 1).empty()) << studio.out();
	// 10017 on no beat: a beat earlier is 625 ms earlier
	const std::string ours = with_lines(saved, {{"10017 30017 ramp0", "9392 29392 ramp0"}});
	EXPECT_EQ(read_text(dir / "data/demo.script"), ours);

	// an unsaved new event: one Escape only warns
	studio.keys("n Escape");
	EXPECT_FALSE(studio.wait_for("unsaved edits", 0).empty()) << studio.out();
	EXPECT_TRUE(studio.alive());
	EXPECT_EQ(studio.quit(), 0) << "the second Escape quits";
	EXPECT_EQ(read_text(dir / "data/demo.script"), ours) << "what was not saved stays unsaved";
	EXPECT_EQ(studio.out().find("reloaded data/demo.script"), std::string::npos)
	    << "the studio's own save is no outside change";
}

} // namespace
