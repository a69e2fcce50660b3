// Saves seen through the folder watch, the way editors make them, in a scratch folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "studio_watch.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

using Clock = std::chrono::steady_clock;

// What the watch reports once the last saves have settled: looked at until nothing waits,
// and for at least three settling times when nothing comes.
std::vector<std::string> settled(FileWatch &watch)
{
	std::vector<std::string> got;
	Clock::time_point start = Clock::now();
	do {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::vector<std::string> more = watch.saved();
		got.insert(got.end(), more.begin(), more.end());
	} while((watch.pending() || (got.empty() && Clock::now() - start < 3 * FileWatch::settle)) &&
	        Clock::now() - start < std::chrono::seconds(30));
	return got;
}

fs::path scratch(const char *name)
{
	fs::path dir = fs::absolute(name);
	fs::remove_all(dir);
	fs::create_directories(dir / "a");
	return dir;
}

TEST(FileWatch, SeesWritesAndRenamesOfItsFilesOnly)
{
	fs::path dir = fs::absolute("watch_scratch");
	fs::remove_all(dir);
	fs::create_directories(dir / "a");
	fs::create_directories(dir / "b");
	write(dir / "a/one.txt", "1");
	ASSERT_EQ(chdir(dir.c_str()), 0);

	FileWatch watch;
	std::string error;
	ASSERT_TRUE(watch.watch({"a/one.txt", "a/two.txt", "b/three.txt"}, &error)) << error;
	EXPECT_TRUE(watch.saved().empty());

	write("a/.one.txt.swp", "new"); // an editor's save: a new file renamed over the old
	fs::rename("a/.one.txt.swp", "a/one.txt");
	EXPECT_EQ(settled(watch), std::vector<std::string>{"a/one.txt"});
	std::ifstream("a/one.txt").get(); // the reload reads it: no second save, nor a later one
	EXPECT_TRUE(settled(watch).empty());

	write("b/three.txt", "3"); // written in place, twice: one report
	write("b/three.txt", "33");
	write("a/two.txt", "2");
	write("a/other.txt", "x"); // not watched
	EXPECT_EQ(settled(watch), (std::vector<std::string>{"b/three.txt", "a/two.txt"}));
	EXPECT_TRUE(settled(watch).empty());

	fs::remove("a/one.txt"); // a removal is no save; the file written again is
	EXPECT_TRUE(settled(watch).empty());
	write("a/one.txt", "back");
	EXPECT_EQ(settled(watch), std::vector<std::string>{"a/one.txt"});

	ASSERT_EQ(chdir(".."), 0);
}

// A save in two parts, and a burst of in-place saves: each one report, of the whole, once
// the file has been still; never while writes go on.
TEST(FileWatch, ABurstOfWritesIsOneSaveOnceStill)
{
	fs::path dir = scratch("watch_burst_scratch");
	ASSERT_EQ(chdir(dir.c_str()), 0);
	FileWatch watch;
	std::string error;
	ASSERT_TRUE(watch.watch({"a/script.txt"}, &error)) << error;

	std::vector<std::string> early;
	std::string last;
	for(int i = 0; i < 200; i++) {
		last = std::string(i % 2 ? 10 : 1000, 'x') + std::to_string(i);
		write("a/script.txt", last); // truncated, written, closed: as editors save in place
		std::vector<std::string> seen = watch.saved();
		early.insert(early.end(), seen.begin(), seen.end());
	}
	Clock::time_point end = Clock::now();
	std::vector<std::string> after = settled(watch);
	EXPECT_GE(Clock::now() - end, FileWatch::settle);
	// a loaded machine may stall the writer past the settling time now and then: a few
	// reports then, never one a write
	EXPECT_LT(early.size(), 10u);
	EXPECT_EQ(after, std::vector<std::string>{"a/script.txt"});
	std::ifstream in("a/script.txt");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, last);
	ASSERT_EQ(chdir(".."), 0);
}

// The folder renamed away and made again: saves in the new one are seen, the file put there
// first among them.
TEST(FileWatch, AReplacedFolderIsWatchedAgain)
{
	fs::path dir = scratch("watch_replaced_scratch");
	write(dir / "a/one.txt", "1");
	ASSERT_EQ(chdir(dir.c_str()), 0);
	FileWatch watch;
	std::string error;
	ASSERT_TRUE(watch.watch({"a/one.txt"}, &error)) << error;
	fs::rename("a", "a.old");
	fs::create_directories("a");
	write("a/one.txt", "new");
	EXPECT_EQ(settled(watch), std::vector<std::string>{"a/one.txt"});
	write("a/one.txt", "newer");
	EXPECT_EQ(settled(watch), std::vector<std::string>{"a/one.txt"});
	write("a.old/one.txt", "old"); // the folder it was is no longer watched
	EXPECT_TRUE(settled(watch).empty());
	ASSERT_EQ(chdir(".."), 0);
}

TEST(FileWatch, AFolderThatIsNotThereIsAnError)
{
	FileWatch watch;
	std::string error;
	EXPECT_FALSE(watch.watch({"no_such_folder_here/x.txt"}, &error));
	EXPECT_EQ(error, "cannot watch no_such_folder_here: No such file or directory");
}

} // namespace
