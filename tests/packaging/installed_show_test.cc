// The show and the capture as installed: from a scratch prefix, started in a folder that
// holds none of their files, directly or through a link. Each finds its data under
// share/gourdfall/; the capture's relative output paths still land in the folder it was
// started from, and "-o -" still streams to its standard output. Their manual pages,
// metainfo and --version as a user meets them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "private_screen.h"
#include "probe.h"
#include "run_program.h"
#include "wav_file.h"
#include "wave_clock.h"

namespace fs = std::filesystem;

namespace {

// Every file under dir, as paths relative to it.
std::set<std::string> files_under(const fs::path &dir)
{
	std::set<std::string> files;
	for(const auto &entry : fs::recursive_directory_iterator(dir)) {
		if(!entry.is_directory()) files.insert(fs::relative(entry.path(), dir).string());
	}
	return files;
}

class Installed : public testing::Test {
  protected:
	static fs::path prefix;
	static std::set<std::string> share_files;

	static void SetUpTestSuite()
	{
		prefix = fs::absolute("installed_prefix");
		fs::remove_all(prefix);
		std::string install = std::string("\"") + CMAKE_COMMAND + "\" --install \"" +
		                      GOURDFALL_BUILD_DIR + "\" --prefix \"" + prefix.string() +
		                      "\" > install.log";
		ASSERT_EQ(system(install.c_str()), 0) << read_text("install.log");
		share_files = files_under(prefix / "share/gourdfall");
	}

	// a fresh folder away from the prefix, with only the audio set-up in it
	static fs::path elsewhere(const std::string &name)
	{
		fs::path dir = fs::absolute("elsewhere") / name;
		fs::remove_all(dir);
		fs::create_directories(dir);
		std::ofstream(dir / "alsoft.conf")
		    << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir / "out.wav").string() << "\n";
		return dir;
	}

	void TearDown() override
	{
		// nothing a run writes may land beside the installed data
		EXPECT_EQ(files_under(prefix / "share/gourdfall"), share_files);
	}
};

fs::path Installed::prefix;
std::set<std::string> Installed::share_files;

TEST_F(Installed, EveryFileCarriesTheProjectName)
{
	std::set<std::string> files = files_under(prefix);
	// the programs, their data, the desktop entry and icon, the licence, the libraries
	for(const char *file :
	    {"bin/gourdfall", "bin/gourdfall-capture", "libexec/gourdfall/gourdfall",
	     "share/gourdfall/data/demo.script", "share/gourdfall/sdr/spot.p.glsl",
	     "share/applications/gourdfall.desktop", "share/icons/hicolor/256x256/apps/gourdfall.png",
	     "share/doc/gourdfall/LICENSE", "lib/cmake/gourdfall/gourdfallConfig.cmake",
	     "lib/pkgconfig/gourdfall-picta.pc", "include/gourdfall/picta/picta2.h",
	     "share/man/man6/gourdfall.6.gz", "share/man/man1/gourdfall-capture.1.gz"}) {
		EXPECT_EQ(files.count(file), 1u) << file;
	}
	for(const std::string &file : files) {
		EXPECT_NE(file.find("gourdfall"), std::string::npos) << file;
	}
}

TEST_F(Installed, ShowRunsFromAnyFolder)
{
	ScopedPrivateScreen screen;
	ASSERT_GT(screen.server, 0) << "no Xvfb";
	fs::path dir = elsewhere("show");
	std::string bin = (prefix / "bin/gourdfall").string();
	RunResult res = run_program(dir, {bin, "-w"}, 60, [&dir](pid_t pid) {
		// the launcher execs the show, so the window belongs to this pid
		std::string find = "timeout 30 xdotool search --sync --onlyvisible --pid " +
		                   std::to_string(pid) + " --name 'ZRQ Gourdfall' > xdotool.log";
		ASSERT_EQ(system(find.c_str()), 0);
		ASSERT_TRUE(WaveClock((dir / "out.wav").string()).wait(2.0));
		std::string press = "xdotool search --onlyvisible --pid " + std::to_string(pid) +
		                    " --name 'ZRQ Gourdfall' windowfocus --sync key Escape";
		EXPECT_EQ(system(press.c_str()), 0);
	});
	EXPECT_FALSE(res.timed_out);
	ASSERT_EQ(res.status, 0) << res.err;
	EXPECT_NE(res.out.find("found event: ramp2\n"), std::string::npos) << res.out;
	// the music came from the installed data: well over a second of it was played
	WavFile wav;
	ASSERT_TRUE(read_wav((dir / "out.wav").string(), &wav));
	EXPECT_GT(wav.frames(), 44100u);
}

TEST_F(Installed, CaptureWritesWhereTheUserMeant)
{
	fs::path dir = elsewhere("capture");
	fs::create_directories(dir / "out dir");
	fs::path absolute_png = fs::absolute("elsewhere/absolute frames");
	fs::remove_all(absolute_png);
	struct Case {
		std::vector<std::string> output; // the capture's output arguments
		fs::path expect; // the file that must appear; none: the stream on standard output
	} cases[] = {
	    {{"--png", "frames"}, dir / "frames/frame_000009.png"},
	    {{"--png=out dir/png"}, dir / "out dir/png/frame_000009.png"},
	    {{"--png", absolute_png.string()}, absolute_png / "frame_000009.png"},
	    {{"-o", "out dir/it's \"one\" $HOME.mp4"}, dir / "out dir/it's \"one\" $HOME.mp4"},
	    {{"-oout dir/joined.mp4"}, dir / "out dir/joined.mp4"},
	    {{"-o", "-"}, {}},
	};
	// a link to the launcher, as in ~/bin, finds the installed tree all the same
	fs::create_directories(dir / "bin");
	fs::create_symlink(prefix / "bin/gourdfall-capture", dir / "bin/capture-link");
	for(const Case &c : cases) {
		bool linked = c.output[0] == "--png=out dir/png";
		std::vector<std::string> args = {linked ? (dir / "bin/capture-link").string()
		                                        : (prefix / "bin/gourdfall-capture").string(),
		                                 "-q",
		                                 "--fps",
		                                 "10",
		                                 "--size",
		                                 "64x36",
		                                 "--to",
		                                 "1"};
		args.insert(args.end(), c.output.begin(), c.output.end());
		RunResult res = run_program(dir, args, 120);
		EXPECT_EQ(res.status, 0) << c.output[0] << ": " << res.err;
		if(c.expect.empty()) {
			// all ten frames, from the stream's first byte on, and no file named "-"
			std::ofstream(dir / "from_stdout.mkv", std::ios::binary) << res.out;
			auto video = probe(dir / "from_stdout.mkv", "v:0");
			EXPECT_EQ(res.out.substr(0, 4), "\x1a\x45\xdf\xa3") << "not Matroska from the start";
			EXPECT_EQ(video["nb_read_frames"], "10");
			EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "-")));
			continue;
		}
		EXPECT_TRUE(fs::is_regular_file(c.expect)) << c.expect;
		EXPECT_GT(fs::exists(c.expect) ? fs::file_size(c.expect) : 0, 0u) << c.expect;
	}
	// one second at 10 frames per second is ten frames, numbered from 0
	EXPECT_FALSE(fs::exists(dir / "frames/frame_000010.png"));
	EXPECT_TRUE(fs::is_regular_file(dir / "frames/audio.wav"));

	// segments made by relative names, then joined by those names as plain arguments
	const std::string capture = (prefix / "bin/gourdfall-capture").string();
	for(const char *k : {"1", "2"}) {
		RunResult seg =
		    run_program(dir,
		                {capture, "-q", "--fps", "10", "--size", "64x36", "--to", "1", "--segment",
		                 std::string(k) + "/2", "-o", std::string("out dir/part ") + k + ".nut"},
		                120);
		EXPECT_EQ(seg.status, 0) << "segment " << k << ": " << seg.err;
	}
	RunResult join = run_program(
	    dir,
	    {capture, "-q", "--join", "out dir/part 1.nut", "out dir/part 2.nut", "-o", "whole.mp4"},
	    120);
	EXPECT_EQ(join.status, 0) << join.err;
	EXPECT_GT(fs::exists(dir / "whole.mp4") ? fs::file_size(dir / "whole.mp4") : 0, 0u);
}

// groff's warnings, or a failure to run it, for a compressed manual page
std::string groff_warnings(const fs::path &page, const fs::path &dir)
{
	std::string cmd = "cd '" + dir.string() + "' && TMPDIR=. gzip -dc '" + page.string() +
	                  "' | groff -man -ww -Tutf8 -z 2> groff.log";
	if(system(cmd.c_str()) != 0) return "groff failed: " + read_text(dir / "groff.log");
	return read_text(dir / "groff.log");
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings)
{
	fs::path dir = elsewhere("man");
	for(const char *page :
	    {"share/man/man6/gourdfall.6.gz", "share/man/man1/gourdfall-capture.1.gz"}) {
		ASSERT_TRUE(fs::is_regular_file(prefix / page)) << page;
		EXPECT_EQ(groff_warnings(prefix / page, dir), "") << page;
	}
	// the check itself sees a fault: a request groff does not know
	fs::path bad = dir / "bad.1";
	std::ofstream(bad) << ".TH BAD 1\n.SH NAME\nbad\n.XX unknown\n";
	ASSERT_EQ(system(("gzip -n '" + bad.string() + "'").c_str()), 0);
	EXPECT_NE(groff_warnings(dir / "bad.1.gz", dir), "");
}

TEST_F(Installed, MetainfoIsValidAndLaunchesTheDesktopEntry)
{
	fs::path dir = elsewhere("metainfo");
	fs::path metainfo;
	for(const auto &entry : fs::directory_iterator(prefix / "share/metainfo"))
		metainfo = entry.path();
	ASSERT_FALSE(metainfo.empty());
	std::string validate = "cd '" + dir.string() + "' && appstreamcli validate --no-net '" +
	                       metainfo.string() + "' > validate.log 2>&1";
	EXPECT_EQ(system(validate.c_str()), 0) << read_text(dir / "validate.log");
	std::string text = read_text(metainfo);
	// the file is named by its id, and starts the installed desktop entry
	std::string id = metainfo.filename().string();
	id = id.substr(0, id.size() - std::string(".metainfo.xml").size());
	EXPECT_NE(text.find("<id>" + id + "</id>"), std::string::npos) << text;
	EXPECT_NE(text.find("<launchable type=\"desktop-id\">gourdfall.desktop</launchable>"),
	          std::string::npos);
	EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications/gourdfall.desktop"));
	EXPECT_NE(text.find("<release version=\"" GOURDFALL_VERSION "\""), std::string::npos);
}

TEST_F(Installed, ProgramsGiveTheirVersion)
{
	fs::path dir = elsewhere("version");
	for(const char *program : {"gourdfall-capture"}) {
		RunResult res = run_program(dir, {(prefix / "bin" / program).string(), "--version"}, 30);
		EXPECT_EQ(res.status, 0) << res.err;
		std::string first = res.out.substr(0, res.out.find('\n'));
		EXPECT_EQ(first, std::string(program) + " " + GOURDFALL_VERSION);
	}
}

} // namespace
