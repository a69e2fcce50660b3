// Start-up of the show, from process start to the first frame on screen and to
// the first audible sample, split by step; and how the timeline's zero and the
// first frame sit against the soundtrack. Starts the marked build of the show
// (startup_marks.cc) several times, playing into OpenAL Soft's wave writer, which
// writes in real time from the moment its context is created: a sample's place
// in the file plus that moment is when it is heard. Run from the source root
// under an X server.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wav_file.h"

extern char **environ;

static double now_ms()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Marks {
	std::vector<std::pair<std::string, double>> list;
	std::map<std::string, long> values;

	// time of the nth mark with this name, or -1
	double at(const std::string &name, int nth = 0) const
	{
		for(const auto &m : list) {
			if(m.first == name && nth-- == 0) return m.second;
		}
		return -1;
	}
	double span(const std::string &name, int nth = 0) const
	{
		return at(name + " >", nth) - at(name + " <", nth);
	}
	std::vector<double> all(const std::string &name) const
	{
		std::vector<double> times;
		for(const auto &m : list) {
			if(m.first == name) times.push_back(m.second);
		}
		return times;
	}
};

static bool read_marks(const std::string &path, Marks *marks)
{
	std::ifstream in(path);
	std::string line;
	while(std::getline(in, line)) {
		size_t a = line.rfind(' '), b = line.rfind(' ', a - 1);
		if(a == std::string::npos || b == std::string::npos) return false;
		marks->list.push_back({line.substr(0, b), atof(line.c_str() + b + 1)});
	}
	return !marks->list.empty();
}

static double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v.empty() ? 0 : v[v.size() / 2];
}

// One start of the show; the rows of the report, in milliseconds.
static bool run_once(std::vector<std::pair<std::string, double>> *rows)
{
	char dir[] = "/tmp/startup_bench.XXXXXX";
	if(!mkdtemp(dir)) return false;
	std::string conf = std::string(dir) + "/alsoft.conf", wav_path = std::string(dir) + "/out.wav";
	std::string marks_path = std::string(dir) + "/marks";
	std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wav_path << "\n";

	std::vector<std::string> env_text = {"ALSOFT_CONF=" + conf, "STARTUP_MARKS_FILE=" + marks_path};
	std::vector<char *> env;
	for(std::string &e : env_text)
		env.push_back(&e[0]);
	for(char **e = environ; *e; e++)
		env.push_back(*e);
	env.push_back(nullptr);
	char arg0[] = "gourdfall", arg1[] = "-w";
	char *argv[] = {arg0, arg1, nullptr};

	pid_t pid;
	double start = now_ms();
	if(posix_spawn(&pid, STARTUP_SHOW, nullptr, nullptr, argv, env.data()) != 0) return false;
	int status;
	waitpid(pid, &status, 0);

	Marks m;
	WavFile wav;
	bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && read_marks(marks_path, &m) &&
	          read_wav(wav_path, &wav);
	std::string cleanup = std::string("rm -rf ") + dir;
	if(system(cleanup.c_str()) != 0 || !ok) return false;

	size_t first = 0;
	while(first < wav.samples.size() && std::fabs(wav.samples[first]) < 1e-3f)
		first++;
	double wave_start = (m.at("audio context <") + m.at("audio context >")) / 2;
	double audible = wave_start + 1000.0 * (first / wav.channels) / wav.rate;

	std::vector<double> presented = m.all("presented");
	std::vector<double> intervals;
	for(size_t i = 10; i < presented.size(); i++)
		intervals.push_back(presented[i] - presented[i - 1]);
	double zero = m.at("clock read"), frame = median(intervals);

	// spans that take place between two marks; a step a build lacks counts 0
	auto spans_between = [&](const std::string &name, double from, double to) {
		double sum = 0;
		for(int i = 0; m.at(name + " <", i) >= 0; i++) {
			if(m.at(name + " <", i) >= from && m.at(name + " >", i) <= to) sum += m.span(name, i);
		}
		return sum;
	};
	double world_end = m.at("audio device <");
	double textures = spans_between("texture", 0, world_end);
	double decoding = spans_between("image load", 0, world_end);
	// the main thread's wait for the skin: what is left between its creation and the
	// pumpkin mesh once the decoding and uploads done there meanwhile are taken out
	double paint_from = m.at("image create >"), paint_to = m.at("pumpkin mesh <");
	double painting = paint_to - paint_from - spans_between("texture", paint_from, paint_to) -
	                  spans_between("image load", paint_from, paint_to);
	double warm_up = std::max(0.0, m.span("warm up"));

	*rows = {
	    {"exec, libraries, static init", m.at("main") - start},
	    {"window and driver load", m.at("glew >") - m.at("main")},
	    {"shader compile", m.span("shader")},
	    {"terrain mesh", m.span("terrain mesh")},
	    {"image decode (grass, mask)", decoding},
	    {"texture painting (main thread)", painting},
	    {"uploads and mipmaps", textures},
	    {"pumpkin mesh", m.span("pumpkin mesh")},
	    {"warm-up frame", warm_up},
	    {"rest of the world", world_end - m.at("glew >") - m.span("shader") -
	                              m.span("terrain mesh") - decoding - painting - textures -
	                              m.span("pumpkin mesh") - warm_up},
	    {"audio device", m.span("audio device")},
	    {"music open and start", m.at("music thread") - m.at("audio device >")},
	    {"to the first clock read", zero - m.at("music thread")},
	    {"first frame (draw, swap)", presented[0] - zero},
	    {"= process start to first frame", presented[0] - start},
	    {"  process start to first audible sample", audible - start},
	    {"timeline zero - first audible sample", zero - audible},
	    {"  (uncertainty of the wave clock, +-)", m.span("audio context") / 2},
	    {"first frame on screen - timeline zero", presented[0] - zero},
	    {"median frame time", frame},
	    {"  first frame latency / median frame", (presented[0] - zero) / frame},
	};
	return true;
}

int main(int argc, char **argv)
{
	int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
	std::vector<std::vector<std::pair<std::string, double>>> all;
	for(int r = 0; r < runs; r++) {
		std::vector<std::pair<std::string, double>> rows;
		if(!run_once(&rows)) {
			fprintf(stderr, "run %d failed (run from the source root, under an X server)\n", r);
			return 1;
		}
		all.push_back(rows);
	}
	printf("%-42s %10s   runs\n", "step (ms)", "median");
	for(size_t i = 0; i < all[0].size(); i++) {
		std::vector<double> values;
		std::ostringstream each;
		for(const auto &rows : all) {
			values.push_back(rows[i].second);
			char buf[32];
			snprintf(buf, sizeof buf, " %7.1f", rows[i].second);
			each << buf;
		}
		printf("%-42s %10.1f  %s\n", all[0][i].first.c_str(), median(values), each.str().c_str());
	}
	return 0;
}
