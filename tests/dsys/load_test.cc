// Demo script loading: the line format, event order and every error line.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dsys.h"
#include "script_source.h"

namespace {

struct ExpectedEvent {
	const char *name;
	float t0, t1;
	bool step;
};

struct LoadCase {
	const char *what;
	std::string script;
	std::vector<ExpectedEvent> events; // in timeline order
	float duration;
};

// The highest 32-bit millisecond count, in seconds. As a float, 4294967295 becomes 4294967296
// before the division.
const float largest_time = (float)UINT32_MAX / 1000.0f;

// A line holds t0, an optional t1 and a name, with times in milliseconds. A missing t1, or one
// equal to t0, makes a step; any other makes a ramp, even a reversed one. Letters after the digits
// of a time are dropped, so "12ms 2000x name" runs from 0.012 to 2 s. The duration is the greatest
// end time: "5000 1000 a" and "3000 b" end at 1 and 3 s, which gives 3 although a starts at 5.
const LoadCase load_cases[] = {
    {"empty file", "", {}, 0},
    {"only blanks and comments", "# header\n\n   \n\t# indented comment\n\r\n", {}, 0},
    {"two demo lines",
     "0 4000 ramp0\n12000 flash\n",
     {{"ramp0", 0, 4, false}, {"flash", 12, 12, true}},
     12},
    {"leading blanks, trailing comment", "  100 200 a # b\n", {{"a", 0.1f, 0.2f, false}}, 0.2f},
    {"comment glued to the name", "100\tname#comment\n", {{"name", 0.1f, 0.1f, true}}, 0.1f},
    {"extra tokens ignored", "500 600 a extra words\n", {{"a", 0.5f, 0.6f, false}}, 0.6f},
    {"two-token step", "500 a\n", {{"a", 0.5f, 0.5f, true}}, 0.5f},
    {"equal times step", "500 500 a\n", {{"a", 0.5f, 0.5f, true}}, 0.5f},
    {"one millisecond apart ramps", "500 501 a\n", {{"a", 0.5f, 0.501f, false}}, 0.501f},
    {"digits followed by letters", "12ms 2000x name\n", {{"name", 0.012f, 2, false}}, 2},
    {"sign without digits is a name", "+5 -x\n", {{"-x", 0.005f, 0.005f, true}}, 0.005f},
    {"largest time the clock holds",
     "0 4294967295 a\n",
     {{"a", 0, largest_time, false}},
     largest_time},
    {"zero with a sign", "-0 +0 a\n", {{"a", 0, 0, true}}, 0},
    {"carriage return line ends",
     "100 a\r\n200 b\r\n",
     {{"a", 0.1f, 0.1f, true}, {"b", 0.2f, 0.2f, true}},
     0.2f},
    {"last line without newline", "100 a", {{"a", 0.1f, 0.1f, true}}, 0.1f},
    {"last line of three tokens without newline",
     "0 100 a\n300 200 b",
     {{"a", 0, 0.1f, false}, {"b", 0.3f, 0.2f, false}},
     0.2f},
    {"comment glued to the second time", "1000 2000 a#x\n", {{"a", 1, 2, false}}, 2},
    {"sorted by start time",
     "3000 4000 late\n1000 2000 early\n",
     {{"early", 1, 2, false}, {"late", 3, 4, false}},
     4},
    {"equal starts keep file order",
     "100 x\n100 y\n50 w\n100 z\n",
     {{"w", 0.05f, 0.05f, true},
      {"x", 0.1f, 0.1f, true},
      {"y", 0.1f, 0.1f, true},
      {"z", 0.1f, 0.1f, true}},
     0.1f},
    {"reversed times", "2000 1000 back\n", {{"back", 2, 1, false}}, 1},
    {"duration ignores start times",
     "5000 1000 a\n3000 b\n",
     {{"b", 3, 3, true}, {"a", 5, 1, false}},
     3},
};

// Walks the next links and checks each prev against the event just left, null at the head, then
// compares the number of events seen with num_ev.
void expect_links_consistent(const struct dsys_demo *demo)
{
	int count = 0;
	const struct dsys_event *prev = 0;
	for(const struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		EXPECT_EQ(ev->prev, prev);
		prev = ev;
		count++;
	}
	EXPECT_EQ(count, demo->num_ev);
}

TEST(DsysLoad, LinesBecomeSortedEvents)
{
	for(const LoadCase &c : load_cases) {
		SCOPED_TRACE(c.what);
		// A good load must print nothing. The capture ends before the ASSERT, so a failed load
		// cannot leave stderr captured for later tests.
		testing::internal::CaptureStderr();
		struct dsys_demo *demo = load_script(c.script);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		ASSERT_NE(demo, nullptr);

		EXPECT_EQ(demo->tm, 0);
		// Both are -1 until the first update, since 0 is a valid source time.
		EXPECT_EQ(demo->src_tm, -1);
		EXPECT_EQ(demo->start_tm, -1);
		EXPECT_EQ(demo->stop_tm, 0);
		EXPECT_EQ(demo->stoppage_tm, 0);
		EXPECT_EQ(demo->running, 0);
		EXPECT_EQ(demo->nextev, nullptr);
		EXPECT_EQ(demo->active, nullptr);
		EXPECT_FLOAT_EQ(demo->duration, c.duration);
		ASSERT_EQ(demo->num_ev, (int)c.events.size());
		expect_links_consistent(demo);

		const struct dsys_event *ev = demo->evlist;
		for(const ExpectedEvent &want : c.events) {
			ASSERT_NE(ev, nullptr);
			EXPECT_STREQ(ev->name, want.name);
			EXPECT_FLOAT_EQ(ev->t0, want.t0);
			EXPECT_FLOAT_EQ(ev->t1, want.t1);
			EXPECT_EQ(ev->eval, want.step ? dsys_eval_step : dsys_eval_lerp) << want.name;
			EXPECT_EQ(ev->type, DSYS_SINGLE);
			EXPECT_EQ(ev->val, 0);
			EXPECT_EQ(ev->cblist, nullptr);
			ev = ev->next;
		}
		dsys_close(demo);
	}
}

// Many events with few distinct start times: the merge must order by t0 and
// keep equal starts in line order at every split size.
TEST(DsysLoad, SortIsStableForAnyCount)
{
	// Odd and even counts, a power of two and one past a power of two, so that halves come out
	// both equal and unequal.
	for(int count : {2, 3, 7, 64, 257}) {
		SCOPED_TRACE(count);
		std::string script;
		// Seeded by the count, so a failing script can be produced again.
		srand(count);
		for(int line = 0; line < count; line++) {
			// Starts are 0, 100, 200, 300 or 400 ms, so with 257 lines at least 52 share one. The
			// name carries the line number behind an e, because a name cannot start with a digit.
			script += std::to_string(rand() % 5 * 100) + " e" + std::to_string(line) + "\n";
		}
		struct dsys_demo *demo = load_script(script);
		ASSERT_NE(demo, nullptr);
		ASSERT_EQ(demo->num_ev, count);
		expect_links_consistent(demo);

		for(const struct dsys_event *ev = demo->evlist; ev->next; ev = ev->next) {
			const struct dsys_event *next = ev->next;
			ASSERT_LE(ev->t0, next->t0);
			if(ev->t0 == next->t0) {
				// Skips the e and compares as numbers; as text, e10 would sort before e9.
				ASSERT_LT(atoi(ev->name + 1), atoi(next->name + 1));
			}
		}
		dsys_close(demo);
	}
}

struct ErrorCase {
	const char *what;
	std::string script;
	int line;
	const char *error;
};

// Times may reach 4294967295 ms. 4294968296 is 2 to the power 32 plus 1000 and would pass as 1000
// if cut to 32 bits, so it must be refused, not wrapped. A comment sign ends the line even inside
// a token: in "1000#x 2000 b" neither 2000 nor b counts.
const ErrorCase error_cases[] = {
    {"no leading number on line 3", "# comment\n\nabc\n", 3, "expected timestamp t0"},
    {"timestamp alone", "500\n", 1, "expected second timestamp or event name"},
    {"timestamp and comment", "100 a\n500 # x\n", 2, "expected second timestamp or event name"},
    {"two timestamps alone", "500 600\n", 1, "expected event name"},
    {"comment glued to the second timestamp", "1000 2000#x\n", 1, "expected event name"},
    {"comment glued to the first timestamp", "0 a\n1000#x 2000 b\n", 2,
     "expected second timestamp or event name"},
    {"last line without newline, no name", "0 a\n1000 2000", 2, "expected event name"},
    {"name starting with a digit", "100 2a\n", 1, "expected event name"},
    {"reading stops at the first error", "100 a\nxyz\nabc\n", 2, "expected timestamp t0"},
    {"negative start", "100 a\n-1 b\n", 2, "timestamp out of range"},
    {"negative end", "0 -4000 ramp0\n", 1, "timestamp out of range"},
    {"start past the clock", "4294967296 a\n", 1, "timestamp out of range"},
    {"end past the clock", "0 4294968296 a\n", 1, "timestamp out of range"},
    {"beyond strtol", "0 99999999999999999999999 a\n", 1, "timestamp out of range"},
    // 511 bytes fill the buffer; the rest of the physical line is read as line 2
    {"overlong line splits", "1 " + std::string(509, 'a') + "b\n", 2, "expected timestamp t0"},
    {"overlong line counts each piece", "1 " + std::string(1100, 'a') + "\n", 2,
     "expected timestamp t0"},
};

TEST(DsysLoad, MalformedLinesReportTheirNumber)
{
	for(const ErrorCase &c : error_cases) {
		SCOPED_TRACE(c.what);
		testing::internal::CaptureStderr();
		struct dsys_demo *demo = load_script(c.script);
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(demo, nullptr);
		EXPECT_EQ(err, "<unknown> line: " + std::to_string(c.line) + ", error: " + c.error + "\n");
		dsys_close(demo);
	}
}

TEST(DsysLoad, LongestLineThatFitsLoads)
{
	// "1 ", 508 letters and the newline make 511 bytes, which just fill the buffer. The second
	// event shows that the next line is read from its beginning.
	std::string name(508, 'n');
	struct dsys_demo *demo = load_script("1 " + name + "\n2 b\n");
	ASSERT_NE(demo, nullptr);
	ASSERT_EQ(demo->num_ev, 2);
	EXPECT_EQ(demo->evlist->name, name);
	dsys_close(demo);
}

std::string write_file(const char *fname, const std::string &text)
{
	FILE *fp = fopen(fname, "w");
	fputs(text.c_str(), fp);
	fclose(fp);
	return fname;
}

TEST(DsysLoad, OpenByFileName)
{
	// b is second in the file but starts at 0.5 s, so it heads the list.
	write_file("good.script", "# two events\n1000 2000 a\n500 b\n");
	struct dsys_demo *demo = dsys_open("good.script");
	ASSERT_NE(demo, nullptr);
	EXPECT_EQ(demo->num_ev, 2);
	EXPECT_STREQ(demo->evlist->name, "b");
	dsys_close(demo);

	write_file("bad.script", "1000 a\n\n2000 3000\n");
	testing::internal::CaptureStderr();
	EXPECT_EQ(dsys_open("bad.script"), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "bad.script line: 3, error: expected event name\n");

	testing::internal::CaptureStderr();
	EXPECT_EQ(dsys_open("missing.script"), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "failed to open demoscript: missing.script: No such file or directory\n");
}

// A directory or a device is refused; a FIFO is opened without waiting for a writer. The
// alarm turns a hang into a failed test.
TEST(DsysLoad, DirectoriesAndDevicesAreRefused)
{
	mkdir("script_dir", 0755);
	// a device node of our own, here, rather than a link to the system's: a faulty open
	// can touch nothing outside this folder (making one needs root; without, that row is left out)
	unlink("script_device");
	bool device = mknod("script_device", S_IFCHR | 0600, makedev(1, 3)) == 0;
	struct {
		const char *fname, *reason;
	} cases[] = {
	    {"script_dir", "Is a directory"},
	    {"script_device", "not a regular file"},
	};
	alarm(10);
	for(auto &c : cases) {
		if(!device && !strcmp(c.fname, "script_device")) continue;
		testing::internal::CaptureStderr();
		EXPECT_EQ(dsys_open(c.fname), nullptr);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          std::string("failed to open demoscript: ") + c.fname + ": " + c.reason + "\n");
	}
	alarm(0);
}

static int bytes_waiting(int fd)
{
	int n = 0;
	return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// The script through a pipe: the first half, then, once the reader has taken all of it and
// waits for more, the rest (a line cut in two on the way). A reader that gave up on an empty
// pipe would have only the first event, or fail.
TEST(DsysLoad, FifoIsReadToItsWritersEnd)
{
	unlink("script_fifo");
	ASSERT_EQ(mkfifo("script_fifo", 0600), 0);
	// a reader of the test's own keeps the pipe, so the writer opens at once and nothing waits
	// on the loader to open it
	int holder = open("script_fifo", O_RDONLY | O_NONBLOCK);
	ASSERT_GE(holder, 0);
	int writer = open("script_fifo", O_WRONLY);
	ASSERT_GE(writer, 0);
	const std::string first = "1000 2000 early\n30", rest = "00 late\n";
	ASSERT_EQ(write(writer, first.data(), first.size()), (ssize_t)first.size());
	std::thread feed([&] {
		for(int i = 0; i < 1000 && bytes_waiting(holder) > 0; i++)
			usleep(5000);
		usleep(50000); // the loader now waits in its read
		EXPECT_EQ(write(writer, rest.data(), rest.size()), (ssize_t)rest.size());
		close(writer);
	});
	alarm(20);
	struct dsys_demo *demo = dsys_open("script_fifo");
	alarm(0);
	feed.join();
	close(holder);
	ASSERT_NE(demo, nullptr);
	ASSERT_EQ(demo->num_ev, 2);
	EXPECT_STREQ(demo->evlist->name, "early");
	EXPECT_STREQ(demo->evlist->next->name, "late");
	EXPECT_EQ(demo->evlist->next->t0, 3.0f);
	dsys_close(demo);

	// with no writer at all the pipe is empty: a script without events, at once
	alarm(10);
	demo = dsys_open("script_fifo");
	alarm(0);
	ASSERT_NE(demo, nullptr);
	EXPECT_EQ(demo->num_ev, 0);
	EXPECT_EQ(demo->duration, 0.0f);
	dsys_close(demo);
}

// a read error is a failed load, not a short script
TEST(DsysLoad, ReadErrorsFailTheLoad)
{
	// the first line arrives, then the device fails
	cookie_io_functions_t failing = {};
	failing.read = [](void *cookie, char *buf, size_t size) -> ssize_t {
		// The cookie is the address of text, so advancing left advances text itself, and each read
		// goes on where the last one ended.
		const char *&left = *(const char **)cookie;
		// Returning -1 with errno set makes this an error; 0 would mean a normal end of file, and
		// the script would load.
		if(!*left) {
			errno = EIO;
			return -1;
		}
		size_t len = std::min(size, strlen(left));
		memcpy(buf, left, len);
		left += len;
		return len;
	};
	const char *text = "0 1000 a\n";
	FILE *fp = fopencookie(&text, "r", failing);
	ASSERT_NE(fp, nullptr);
	testing::internal::CaptureStderr();
	EXPECT_EQ(dsys_open_stream(fp), nullptr);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "failed to read demoscript: <unknown>: Input/output error\n");
	// dsys_open_stream leaves the stream open even when it fails, so the caller closes it.
	fclose(fp);
}

void count_calls(struct dsys_event *, void *cls)
{
	++*(int *)cls;
}

// Under the address sanitizer this also proves the callback records are freed.
TEST(DsysLoad, CloseReleasesCallbacks)
{
	struct dsys_demo *demo = load_script("0 1000 a\n500 b\n");
	ASSERT_NE(demo, nullptr);
	int calls = 0;
	float linked = 0;
	// Each event gets both a callback and a link, so closing has more than one record per event to
	// free.
	for(struct dsys_event *ev = demo->evlist; ev; ev = ev->next) {
		ASSERT_EQ(dsys_event_callback(ev, count_calls, &calls), 0);
		ASSERT_EQ(dsys_event_link(ev, &linked), 0);
	}
	dsys_close(demo);
	// A null demo must be accepted; the error cases above rely on that too.
	dsys_close(0);
}

} // namespace
