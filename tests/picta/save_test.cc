// Saving over an existing file: only a complete new file replaces it, and a failed save
// leaves the old one untouched, with no temporary beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <vector>
#include "file_util.h"
#include "memory_io.h"
#include "pixmap_holder.h"

namespace fs = std::filesystem;

namespace {

const std::string old_content = "the old file";

// an empty directory holding only name, with the old content
std::string fresh_target(const std::string &dir, const char *name)
{
	fs::remove_all(dir);
	fs::create_directory(dir);
	std::string path = dir + "/" + name;
	write_file(path, old_content);
	return path;
}

std::vector<std::string> entries(const std::string &dir)
{
	std::vector<std::string> names;
	for(const auto &entry : fs::directory_iterator(dir))
		names.push_back(entry.path().filename().string());
	return names;
}

// noise does not compress: the file is as large as its pixels
std::vector<unsigned char> noise(size_t n)
{
	std::vector<unsigned char> v(n);
	unsigned int x = 12345;
	for(auto &b : v) {
		x = x * 1103515245u + 12345u;
		b = (unsigned char)(x >> 16);
	}
	return v;
}

// img_save_pixels in a child whose files may not grow past limit bytes (as for a full disk)
int save_with_file_size_limit(const std::string &path, std::vector<unsigned char> &pix, int size,
                              rlim_t limit)
{
	pid_t pid = fork();
	if(pid == 0) {
		signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
		rlimit lim = {limit, limit};
		if(setrlimit(RLIMIT_FSIZE, &lim) == -1) _exit(2);
		int res = img_save_pixels(path.c_str(), pix.data(), size, size, IMG_FMT_RGB24);
		_exit(res == -1 ? 1 : 0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// the permission bits, set-id and sticky included
mode_t mode_of(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST(Save, FailedSaveLeavesTheOldFileAndNoTemporary)
{
	for(const char *name : {"old.png", "old.jpg"}) {
		SCOPED_TRACE(name);
		std::string path = fresh_target("save_dir", name);
		unsigned char pix[12] = {};
		testing::internal::CaptureStderr();
		EXPECT_EQ(img_save_pixels(path.c_str(), pix, 0, 0, IMG_FMT_RGBA32), -1);
		EXPECT_EQ(img_save_pixels(path.c_str(), nullptr, 2, 2, IMG_FMT_RGBA32), -1);
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(read_file(path) == old_content) << "the old file changed";
		EXPECT_EQ(entries("save_dir"), std::vector<std::string>{name});

		// a write error midway: the new file would be about 200 kB
		std::vector<unsigned char> big = noise(256 * 256 * 3);
		EXPECT_EQ(save_with_file_size_limit(path, big, 256, 4096), 1);
		EXPECT_TRUE(read_file(path) == old_content) << "the old file changed";
		EXPECT_EQ(entries("save_dir"), std::vector<std::string>{name});

		// a save that succeeds replaces the file and leaves nothing else
		EXPECT_EQ(save_with_file_size_limit(path, big, 256, RLIM_INFINITY), 0);
		EXPECT_GT(read_file(path).size(), 4096u);
		EXPECT_EQ(entries("save_dir"), std::vector<std::string>{name});
	}

	// what is replaced is the file a link names, and devices are written in place
	std::string target = fresh_target("save_dir", "target.png");
	fs::create_symlink("target.png", "save_dir/link.png");
	unsigned char pix[12] = {1, 2, 3};
	EXPECT_EQ(img_save_pixels("save_dir/link.png", pix, 2, 2, IMG_FMT_RGB24), 0);
	EXPECT_TRUE(fs::is_symlink("save_dir/link.png"));
	EXPECT_EQ(read_file(target).substr(1, 3), "PNG");
	EXPECT_EQ(entries("save_dir").size(), 2u);

	// a FIFO of our own stands for a device: a save that replaced it would replace a device
	ASSERT_EQ(mkfifo("save_dir/pipe.png", 0600), 0);
	fs::create_symlink("pipe.png", "save_dir/pipe_link.png");
	int reader = open("save_dir/pipe.png", O_RDONLY | O_NONBLOCK);
	ASSERT_NE(reader, -1);
	alarm(10); // a writer that cannot start must not hang the suite
	for(const char *name : {"save_dir/pipe.png", "save_dir/pipe_link.png"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(img_save_pixels(name, pix, 2, 2, IMG_FMT_RGB24), 0);
		char head[8] = {};
		EXPECT_EQ(read(reader, head, sizeof head), (ssize_t)sizeof head);
		EXPECT_EQ(std::string(head + 1, 3), "PNG");
		char rest[4096];
		while(read(reader, rest, sizeof rest) > 0) {
		}
		EXPECT_EQ(fs::status("save_dir/pipe.png").type(), fs::file_type::fifo);
		EXPECT_TRUE(fs::is_symlink("save_dir/pipe_link.png"));
	}
	alarm(0);
	close(reader);
	EXPECT_EQ(entries("save_dir").size(), 4u);
}

// As an editor does: a file saved over keeps its mode, whatever the umask says; only a new
// file takes what the umask leaves of rw-rw-rw-.
TEST(Save, ReplacedFileKeepsItsModeAndANewOneFollowsTheUmask)
{
	mode_t mask = umask(027);
	unsigned char pix[12] = {1, 2, 3};
	// modes the umask would not give: others' bits, group write, execute, set-group-id
	for(mode_t mode : {0604, 0660, 0751, 02640}) {
		SCOPED_TRACE(mode);
		for(const char *name : {"old.png", "old.jpg"}) {
			std::string path = fresh_target("save_dir", name);
			ASSERT_EQ(chmod(path.c_str(), mode), 0);
			EXPECT_EQ(img_save_pixels(path.c_str(), pix, 2, 2, IMG_FMT_RGB24), 0) << name;
			EXPECT_EQ(mode_of(path), mode) << name;
			EXPECT_NE(read_file(path), old_content) << name;
		}
	}
	// through a link, the mode of the file it names, and the link stays a link
	std::string target = fresh_target("save_dir", "target.png");
	ASSERT_EQ(chmod(target.c_str(), 0604), 0);
	fs::create_symlink("target.png", "save_dir/link.png");
	EXPECT_EQ(img_save_pixels("save_dir/link.png", pix, 2, 2, IMG_FMT_RGB24), 0);
	EXPECT_EQ(mode_of(target), 0604u);
	EXPECT_TRUE(fs::is_symlink("save_dir/link.png"));

	EXPECT_EQ(img_save_pixels("save_dir/new.png", pix, 2, 2, IMG_FMT_RGB24), 0);
	EXPECT_EQ(mode_of("save_dir/new.png"), 0640u);
	umask(mask);
}

TEST(Save, InvalidFormatWritesNothing)
{
	unsigned char pix[64] = {1, 2, 3};
	// values an img_fmt can hold that name no format
	for(int fmt : {(int)NUM_IMG_FMT, (int)NUM_IMG_FMT + 1}) {
		SCOPED_TRACE(fmt);
		std::string path = fresh_target("save_dir", "old.png");
		EXPECT_EQ(img_save_pixels(path.c_str(), pix, 2, 2, (img_fmt)fmt), -1);
		EXPECT_TRUE(read_file(path) == old_content) << "the old file changed";
		EXPECT_EQ(img_save_pixels("save_dir/new.png", pix, 2, 2, (img_fmt)fmt), -1);
		EXPECT_EQ(entries("save_dir"), std::vector<std::string>{"old.png"});

		for(const char *suffix : {"mem.png", "mem.jpg"}) {
			img_pixmap img;
			img_init(&img);
			img.pixels = pix;
			img.width = img.height = 2;
			img.fmt = (img_fmt)fmt;
			img.pixelsz = 4;
			EXPECT_TRUE(write_memory(&img, suffix).empty()) << suffix;
			img.pixels = nullptr;
			img_destroy(&img);
		}
	}
}
