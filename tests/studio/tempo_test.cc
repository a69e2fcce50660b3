// The beat grid's tempo: the script's comments read as the studio reads them, aubio's
// detection by gourdfall-tempo on the show's soundtrack and on click tracks made here, and
// how the studio takes that program's answers and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "audio/ogg_fixture.h"
#include "studio_tempo.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string &name)
{
	fs::path dir = fs::absolute("tempo_scratch") / name;
	fs::remove_all(dir);
	fs::create_directories(dir);
	return dir;
}

// Detection by the program just built; the studio looks for it beside itself, not here.
void use_built_program()
{
	setenv("GOURDFALL_TEMPO_PROGRAM", TEMPO_BIN, 1);
}

// A stand-in for the detecting program: a shell script with this body.
std::string fake_program(const fs::path &dir, const std::string &name, const std::string &body)
{
	fs::path path = dir / name;
	std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
	fs::permissions(path, fs::perms::owner_all);
	return path.string();
}

TEST(StudioTempo, CommentsNamingATempo)
{
	const struct {
		const char *script;
		double bpm; // 0: no comment names one
	} cases[] = {
	    {"# 96 BPM, 2500 ms a bar\n0 intro\n", 96},
	    {"0 intro\n100 200 a\t# tempo 120.5 bpm\n", 120.5},
	    {"#tempo:140BPM", 140},
	    {"# 96 Bpm\r\n0 intro\r\n", 96},
	    {"# bars of 2500 ms\n# 90 BPM\n# 120 BPM\n", 90}, // the first naming one wins
	    {"0 intro # 75 bpm", 75},
	    {"", 0},
	    {"# 96 beats a minute\n0 intro\n", 0},
	    {"# 96\n# BPM\n", 0},                   // a comment ends with its line
	    {"# old line ends\r96 BPM intro\r", 0}, // a carriage return ends a line too
	    {"96 BPM intro\n", 0},                  // an event line, not a comment
	    {"# 96 BPMs\n", 0},                     // BPM is a word of its own
	    {"# x96 BPM\n", 0},                     // and so is the number
	    {"# -96 BPM\n# 0 BPM\n# 1e2 BPM\n", 0},
	};
	for(const auto &c : cases) {
		EXPECT_EQ(script_tempo(c.script), c.bpm) << c.script;
	}
}

TEST(StudioTempo, AcommentWinsWithoutReadingTheSoundtrack)
{
	StudioTempo tempo;
	std::string reason;
	ASSERT_TRUE(studio_find_tempo("# 96 BPM\n0 intro\n", "show/demo.script", "no/such.ogg", &tempo,
	                              &reason))
	    << reason;
	EXPECT_EQ(tempo.bpm, 96);
	EXPECT_EQ(tempo.first_beat_ms, 0);
	EXPECT_EQ(tempo.source, "show/demo.script");
	EXPECT_FALSE(tempo.detected);
	EXPECT_EQ(tempo_text(tempo), "96.0 BPM, from show/demo.script, first beat at 0 ms");

	tempo.bpm = 127.96;
	tempo.first_beat_ms = 17.4;
	tempo.source = "data/duskmoor.ogg";
	tempo.detected = true;
	EXPECT_EQ(tempo_text(tempo), "128.0 BPM, detected in data/duskmoor.ogg, first beat at 17 ms");
}

TEST(StudioTempo, DetectedInTheShowsSoundtrack)
{
	use_built_program();
	const std::string soundtrack = std::string(GOURDFALL_SOURCE_DIR) + "/data/duskmoor.ogg";
	StudioTempo tempo;
	std::string reason;
	ASSERT_TRUE(studio_find_tempo("# the show, its tempo unnamed\n0 intro\n", "demo.script",
	                              soundtrack.c_str(), &tempo, &reason))
	    << reason;
	printf("soundtrack: %.3f BPM, first beat at %.1f ms\n", tempo.bpm, tempo.first_beat_ms);
	EXPECT_NEAR(tempo.bpm, 96.0, 0.5);
	// its bars start at 0, 2500 ms apart
	EXPECT_LT(std::fabs(std::remainder(tempo.first_beat_ms, 625.0)), 30.0);
	EXPECT_EQ(tempo.source, soundtrack);
	EXPECT_TRUE(tempo.detected);
}

// A click of decaying noise on every beat, the first at first_ms.
bool write_click_track(const std::string &path, double bpm, double first_ms, double seconds)
{
	const int rate = 44100;
	const double period = 60.0 / bpm, first = first_ms / 1000.0;
	OggSignal clicks = {1, rate, (long)(seconds * rate), [=](long i) {
		                    double t = (double)i / rate - first;
		                    if(t < 0) return 0.0f;
		                    double since = std::fmod(t, period);
		                    return noise_at(i, 0.8f) * (float)std::exp(-since / 0.01);
	                    }};
	return write_ogg(path, clicks);
}

TEST(StudioTempo, DetectedInClickTracks)
{
	const struct {
		double bpm, first_ms;
	} cases[] = {{90, 100}, {120, 250}, {140, 400}};
	use_built_program();
	fs::path dir = scratch("clicks");
	for(const auto &c : cases) {
		std::string path = (dir / ("clicks" + std::to_string((int)c.bpm) + ".ogg")).string();
		ASSERT_TRUE(write_click_track(path, c.bpm, c.first_ms, 40));
		StudioTempo tempo;
		std::string reason;
		ASSERT_TRUE(detect_tempo(path.c_str(), &tempo, &reason)) << reason;
		printf("clicks at %g BPM from %g ms: %.3f BPM, first beat at %.1f ms\n", c.bpm, c.first_ms,
		       tempo.bpm, tempo.first_beat_ms);
		EXPECT_NEAR(tempo.bpm, c.bpm, 0.5) << path;
		EXPECT_NEAR(tempo.first_beat_ms, c.first_ms, 25) << path;
		EXPECT_EQ(tempo.source, path);
	}
}

TEST(StudioTempo, SoundtracksWithoutATempoGiveAReason)
{
	use_built_program();
	fs::path dir = scratch("unreadable");
	std::ofstream(dir / "text.ogg") << "not audio at all\n";
	ASSERT_TRUE(write_ogg((dir / "silence.ogg").string(),
	                      {1, 44100, 44100 * 10, [](long) { return 0.0f; }}));
	const struct {
		std::string path, reason_starts;
	} cases[] = {
	    {(dir / "missing.ogg").string(), "cannot read " + (dir / "missing.ogg").string()},
	    {(dir / "text.ogg").string(), "cannot read " + (dir / "text.ogg").string()},
	    {(dir / "silence.ogg").string(),
	     "no steady beat found in " + (dir / "silence.ogg").string()},
	};
	for(const auto &c : cases) {
		StudioTempo tempo;
		std::string reason;
		EXPECT_FALSE(
		    studio_find_tempo("0 intro\n", "demo.script", c.path.c_str(), &tempo, &reason));
		EXPECT_EQ(reason.rfind(c.reason_starts, 0), 0u) << reason;
	}
}

TEST(StudioTempo, TheDetectingProgramsAnswerReadStrictly)
{
	fs::path dir = scratch("answers");
	const std::string track = (dir / "it's a track.ogg").string();
	// the answer is taken as given, in either order, and the soundtrack passed as one word
	setenv("GOURDFALL_TEMPO_PROGRAM",
	       fake_program(dir, "good",
	                    "echo \"$1\" > '" + (dir / "asked").string() +
	                        "'; printf 'first_beat_ms=16.5\\nbpm=96.015\\n'")
	           .c_str(),
	       1);
	StudioTempo tempo;
	std::string reason;
	ASSERT_TRUE(detect_tempo(track.c_str(), &tempo, &reason)) << reason;
	EXPECT_EQ(tempo.bpm, 96.015);
	EXPECT_EQ(tempo.first_beat_ms, 16.5);
	EXPECT_EQ(tempo.source, track);
	EXPECT_TRUE(tempo.detected);
	std::ifstream asked(dir / "asked");
	std::string word;
	std::getline(asked, word);
	EXPECT_EQ(word, track);

	const char *answers[] = {
	    "",
	    "bpm=96\\n",                               // no first beat
	    "first_beat_ms=16.5\\n",                   // no tempo
	    "bpm=96\\nfirst_beat_ms=16.5",             // cut short of its last line's end
	    "bpm=96\\nfirst_beat_ms=16.5\\nbpm=97\\n", // a key twice
	    "bpm=96\\nfirst_beat_ms=16.5\\nbars=4\\n", // a key of its own
	    "bpm=96\\nfirst_beat_ms=16.5\\n\\n",       // an empty line
	    "bpm 96\\nfirst_beat_ms=16.5\\n",
	    "bpm=96x\\nfirst_beat_ms=16.5\\n",
	    "bpm= 96\\nfirst_beat_ms=16.5\\n",
	    "bpm=96\\nfirst_beat_ms=\\n",
	    "bpm=0\\nfirst_beat_ms=16.5\\n",
	    "bpm=nan\\nfirst_beat_ms=16.5\\n",
	    "bpm=96\\nfirst_beat_ms=-1\\n",
	    "bpm=96\\nfirst_beat_ms=inf\\n",
	    "error=no steady beat\\n", // a failure with status 0 is no answer either
	};
	for(const char *answer : answers) {
		std::string program = fake_program(dir, "answers", std::string("printf '") + answer + "'");
		setenv("GOURDFALL_TEMPO_PROGRAM", program.c_str(), 1);
		StudioTempo untouched;
		EXPECT_FALSE(detect_tempo(track.c_str(), &untouched, &reason)) << answer;
		EXPECT_EQ(reason, program + " gave no tempo for " + track) << answer;
		EXPECT_FALSE(untouched.detected) << answer;
	}
}

TEST(StudioTempo, AfailingDetectingProgramGivesAReason)
{
	fs::path dir = scratch("failing");
	const struct {
		std::string program, reason;
	} cases[] = {
	    {(dir / "missing").string(),
	     "cannot start " + (dir / "missing").string() + ": No such file or directory"},
	    {fake_program(dir, "own_reason", "printf 'error=too quiet in %s\\n' \"$1\"; exit 1"),
	     "too quiet in a.ogg"},
	    {fake_program(dir, "silent", "exit 3"),
	     (dir / "silent").string() + " failed (exit status 3)"},
	    {fake_program(dir, "killed", "printf 'bpm=96\\n'; kill -9 $$"),
	     (dir / "killed").string() + " failed (signal 9)"},
	    {fake_program(dir, "two_reasons", "printf 'error=one\\nerror=two\\n'; exit 1"),
	     (dir / "two_reasons").string() + " failed (exit status 1)"},
	};
	for(const auto &c : cases) {
		setenv("GOURDFALL_TEMPO_PROGRAM", c.program.c_str(), 1);
		StudioTempo tempo;
		std::string reason;
		EXPECT_FALSE(studio_find_tempo("0 intro\n", "demo.script", "a.ogg", &tempo, &reason));
		EXPECT_EQ(reason, c.reason);
	}
}

// The program itself, in a folder of the show's files, with no display to open a window on,
// finding gourdfall-tempo beside itself.
std::string studio_tempo_line(const fs::path &dir, int *status)
{
	std::string command = "cd '" + dir.string() +
	                      "' && env -u DISPLAY -u GOURDFALL_TEMPO_PROGRAM " STUDIO_BIN
	                      " --tempo 2>/dev/null";
	FILE *out = popen(command.c_str(), "r");
	std::string text;
	char buffer[256];
	while(fgets(buffer, sizeof buffer, out))
		text += buffer;
	*status = pclose(out);
	return text;
}

TEST(StudioTempo, PrintedByTheStudioWithoutAWindow)
{
	fs::path dir = scratch("program");
	fs::create_directories(dir / "data");
	fs::create_symlink(fs::path(GOURDFALL_SOURCE_DIR) / "data/duskmoor.ogg",
	                   dir / "data/duskmoor.ogg");
	fs::copy_file(fs::path(GOURDFALL_SOURCE_DIR) / "data/demo.script", dir / "data/demo.script");
	int status;
	EXPECT_EQ(studio_tempo_line(dir, &status),
	          "96.0 BPM, from data/demo.script, first beat at 0 ms\n");
	EXPECT_EQ(status, 0);

	std::ofstream(dir / "data/demo.script") << "# no tempo named\n0 intro\n1000 outro\n";
	std::string line = studio_tempo_line(dir, &status);
	EXPECT_EQ(status, 0);
	int first_ms = -1;
	ASSERT_EQ(sscanf(line.c_str(), "96.0 BPM, detected in data/duskmoor.ogg, first beat at %d ms",
	                 &first_ms),
	          1)
	    << line;
	EXPECT_LT(first_ms, 30);
}

} // namespace
