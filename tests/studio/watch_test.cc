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

// What the watch reports once the kernel has queued the events of the last saves.
std::vector<std::string> settled(FileWatch &watch)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	return watch.saved();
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

TEST(FileWatch, AFolderThatIsNotThereIsAnError)
{
	FileWatch watch;
	std::string error;
	EXPECT_FALSE(watch.watch({"no_such_folder_here/x.txt"}, &error));
	EXPECT_EQ(error, "cannot watch no_such_folder_here: No such file or directory");
}

} // namespace
