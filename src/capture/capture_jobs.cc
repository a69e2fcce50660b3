// The segments' processes, their progress read from their standard error, and the join.
#include "capture_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "capture_audio.h"
#include "capture_encoding.h"
#include "capture_join.h"
#include "capture_png_writer.h"
#include "capture_process.h"
#include "capture_progress.h"
#include "capture_signals.h"

namespace fs = std::filesystem;

// the sound of what was rendered goes out even after a stop signal
static const volatile sig_atomic_t never_stop = 0;

// The cores this process may run on: what taskset gave it, not the whole machine.
static int usable_cores()
{
	cpu_set_t set;
	if(sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
	return (int)std::max(1u, std::thread::hardware_concurrency());
}

int default_jobs(const CaptureStretch &whole)
{
	// One capture keeps 9-11 of 15 cores busy on a quiet machine, and far fewer on a busy
	// one, where more processes win a larger share: 4 were 1.26x faster than one when
	// quiet, 2.3x under load. Each builds the world first, which a short stretch does not
	// earn back, and holds its own frames in memory.
	if(whole.frames < 10 * whole.fps.value()) return 1;
	int cores = usable_cores();
	return cores >= 12 ? 4 : cores >= 6 ? 2 : 1;
}

static void report(const std::string &what)
{
	fprintf(stderr, "gourdfall-capture: %s\n", what.c_str());
}

static std::string exact(double seconds)
{
	char text[40];
	snprintf(text, sizeof text, "%.17g", seconds);
	return text;
}

// The child's command line: the same stretch and encoding, one segment, to `out`.
static std::vector<std::string> segment_command(const CaptureOptions &opt, int k, int n,
                                                const std::string &out)
{
	char self[4096];
	ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
	self[len > 0 ? len : 0] = 0;
	std::vector<std::string> args = {self,
	                                 "--fps",
	                                 opt.fps.text(),
	                                 "--size",
	                                 std::to_string(opt.width) + "x" + std::to_string(opt.height),
	                                 "--from",
	                                 exact(opt.from),
	                                 "--segment",
	                                 std::to_string(k) + "/" + std::to_string(n)};
	if(opt.to >= 0) args.insert(args.end(), {"--to", exact(opt.to)});
	if(!opt.png_dir.empty()) {
		args.insert(args.end(), {"--png", out});
		return args;
	}
	args.insert(args.end(), {"--preset", preset_name(opt.preset), "-o", out});
	if(opt.crf >= 0) args.insert(args.end(), {"--crf", std::to_string(opt.crf)});
	if(opt.bitrate) args.insert(args.end(), {"--bitrate", std::to_string(opt.bitrate)});
	if(!opt.x264_preset.empty()) args.insert(args.end(), {"--x264-preset", opt.x264_preset});
	return args;
}

struct Job {
	int k;
	pid_t pid = -1;
	int err_fd = -1;
	std::string pending, said; // a part line, and the lines other than progress
	bool echo = false;         // its notes shown as they come, for the whole capture
	bool asked_to_stop = false;
	long done = 0;
	int status = 0;
};

// Lines from a child: progress lines counted, the rest kept to show if it fails.
static void take_lines(Job &job, const char *data, size_t size)
{
	job.pending.append(data, size);
	size_t nl;
	while((nl = job.pending.find('\n')) != std::string::npos) {
		std::string line = job.pending.substr(0, nl + 1);
		job.pending.erase(0, nl + 1);
		long done, total;
		int width, height;
		if(sscanf(line.c_str(), "frame %ld/%ld", &done, &total) == 2) {
			job.done = done;
		} else if(job.echo) {
			// all but its own closing line, which the whole capture's replaces
			if(sscanf(line.c_str(), "gourdfall-capture: %ld frames of %dx%d", &done, &width,
			          &height) != 3) {
				fputs(line.c_str(), stderr);
			}
		} else {
			job.said += line;
		}
	}
}

static bool succeeded(const Job &j, bool interrupted)
{
	int code = WIFEXITED(j.status) ? WEXITSTATUS(j.status) : -1;
	return code == 0 || (interrupted && code == 130);
}

// Until every child has ended. A Ctrl-C is passed on once, and so is a failed segment's
// end, to stop the others soon.
static void watch(std::vector<Job> &jobs, ProgressLine &progress,
                  volatile sig_atomic_t *interrupted, bool *stop)
{
	bool stopping = false;
	for(;;) {
		std::vector<pollfd> fds;
		for(Job &j : jobs)
			if(j.err_fd >= 0) fds.push_back({j.err_fd, POLLIN, 0});
		if(fds.empty()) return;
		if((*interrupted || *stop) && !stopping) {
			for(Job &j : jobs) {
				if(j.err_fd >= 0) kill(j.pid, SIGINT);
				j.asked_to_stop = j.err_fd >= 0;
			}
			stopping = true;
		}
		if(poll(fds.data(), fds.size(), 1000) == -1 && errno != EINTR) return;
		for(Job &j : jobs) {
			auto p = std::find_if(fds.begin(), fds.end(),
			                      [&](const pollfd &f) { return f.fd == j.err_fd; });
			if(j.err_fd < 0 || p == fds.end() || !p->revents) continue;
			char block[4096];
			ssize_t got = read(j.err_fd, block, sizeof block);
			if(got > 0) {
				take_lines(j, block, got);
				continue;
			}
			if(got == -1 && errno == EINTR) continue;
			close(j.err_fd); // its end: the pipe closes as it exits
			j.err_fd = -1;
			while(waitpid(j.pid, &j.status, 0) == -1 && errno == EINTR) {
			}
			if(!succeeded(j, *interrupted)) *stop = 1;
		}
		long done = 0;
		for(const Job &j : jobs)
			done += j.done;
		if(done) progress.update(done); // as in one process: once frames come
	}
}

// stdout, or a name that is there but not a regular file (a device, a pipe)
static bool writes_in_place(const std::string &output)
{
	std::error_code ec;
	auto st = fs::status(output, ec);
	return output == "-" || (fs::exists(st) && !fs::is_regular_file(st));
}

// A work folder beside where the output goes, on the same disk.
static std::string make_work_dir(const std::string &beside, std::string *error)
{
	fs::path place = writes_in_place(beside) ? fs::temp_directory_path() / "gourdfall"
	                                         : fs::path(beside).lexically_normal();
	std::string name = "." + place.filename().string() + ".capturing-XXXXXX";
	std::string templ = (place.parent_path() / name).string();
	if(templ.front() != '/' && templ.find('/') == std::string::npos) templ = "./" + templ;
	std::vector<char> buf(templ.begin(), templ.end());
	buf.push_back(0);
	if(!mkdtemp(buf.data())) {
		*error = "cannot make a work folder " + templ + ": " + strerror(errno);
		return "";
	}
	return buf.data();
}

static std::string segment_frames(const std::string &work, int k)
{
	return work + "/frames-" + std::to_string(k);
}

// The frames of the segments, each in a folder of its own, moved into the output's folder
// up to the first missing one, and the WAV of those frames.
static bool finish_png(const CaptureStretch &whole, int n, const std::string &work,
                       PngFrameWriter &out, const std::string &dir, SoundtrackReader &audio,
                       long *frames, std::string *error)
{
	*frames = 0;
	bool complete = true;
	for(int j = 0; j < n && complete; j++) {
		CaptureStretch seg = whole.segment(j, n);
		for(long k = seg.first; k < seg.first + seg.frames; k++, ++*frames) {
			char name[32];
			snprintf(name, sizeof name, "frame_%06ld.png", k);
			fs::path from = fs::path(segment_frames(work, j + 1)) / name;
			complete = fs::exists(from); // after a stop, the rest were never made
			if(!complete) break;
			std::error_code ec;
			fs::rename(from, fs::path(dir) / name, ec);
			if(ec) {
				*error = "cannot move " + from.string() + " into " + dir + ": " + ec.message();
				return false;
			}
		}
	}
	long samples = whole.sample_at(*frames, audio.rate()) - whole.sample_at(0, audio.rate());
	std::vector<short> pcm(samples * audio.channels());
	if(!audio.skip(whole.sample_at(0, audio.rate()), &never_stop) ||
	   !audio.read(pcm.data(), samples)) {
		*error = "the soundtrack gave no samples";
		return false;
	}
	if(!out.write_audio(pcm.data(), samples) || !out.finish()) {
		*error = out.error();
		return false;
	}
	return true;
}

int capture_in_jobs(const CaptureOptions &opt, const CaptureStretch &whole, int n,
                    const std::string &soundtrack, volatile sig_atomic_t *interrupted)
{
	bool png = !opt.png_dir.empty();
	std::string where = png ? opt.png_dir : opt.output, error;
	std::string work = make_work_dir(where, &error);
	if(work.empty()) {
		report(error);
		return 1;
	}
	// the folder of frames is taken, and the sound checked, before any work
	PngFrameWriter png_out;
	SoundtrackReader audio;
	if(!audio.open(soundtrack.c_str()) ||
	   (png && !png_out.start(opt.png_dir, opt.force, opt.width, opt.height, audio.channels(),
	                          audio.rate()))) {
		report(png_out.error().empty()
		           ? "cannot decode the soundtrack " + soundtrack + ": " + audio.failure_reason()
		           : png_out.error());
		fs::remove_all(work);
		return 1;
	}
	// and then the work folder goes too
	std::string rm = "/bin/rm", rf = "-rf";
	char *const remove_work[] = {rm.data(), rf.data(), work.data(), nullptr};
	clean_up_with(remove_work);
	const char *user_threads = getenv("LP_NUM_THREADS");
	std::string share = std::to_string(std::max(1, usable_cores() / n));

	auto started = std::chrono::steady_clock::now();
	std::vector<Job> jobs(n);
	std::vector<std::string> segment_files;
	bool ok = true;
	for(int k = 0; k < n && ok; k++) {
		jobs[k].k = k + 1;
		jobs[k].echo = k == 0 && !opt.quiet;
		std::string out =
		    png ? segment_frames(work, k + 1) : work + "/" + segment_file_name(k + 1, n);
		segment_files.push_back(out);
		int ends[2];
		if(pipe2(ends, O_CLOEXEC) == -1) {
			error = std::string("cannot make a pipe: ") + strerror(errno);
			ok = false;
			break;
		}
		std::vector<std::pair<std::string, std::string>> env;
		if(!user_threads) env.push_back({"LP_NUM_THREADS", share});
		// one group for all, which a second stop signal ends at once
		pid_t group = k ? jobs[0].pid : 0;
		jobs[k].pid =
		    start_process(segment_command(opt, k + 1, n, out), env, ends[1], group, &error);
		if(k == 0 && jobs[0].pid > 0) end_with_the_capture(-jobs[0].pid);
		close(ends[1]);
		jobs[k].err_fd = ends[0];
		ok = jobs[k].pid > 0;
	}
	if(!opt.quiet && ok) {
		report("rendering " + std::to_string(whole.frames) + " frames in " + std::to_string(n) +
		       " processes side by side" +
		       (user_threads ? "" : ", " + share + " rasteriser threads each"));
	}
	bool stop = !ok; // those started stop soon, then the capture fails
	ProgressLine progress(whole.frames, opt.quiet);
	watch(jobs, progress, interrupted, &stop);
	long rendered = 0;
	for(const Job &j : jobs)
		rendered += j.done;

	// the segment that failed by itself, rather than one stopped after it
	const Job *failed = nullptr;
	for(const Job &j : jobs) {
		if(!ok || (j.pid > 0 && succeeded(j, *interrupted))) continue;
		if(*interrupted && j.asked_to_stop) continue; // stopped before it had begun
		if(!failed || (failed->asked_to_stop && !j.asked_to_stop)) failed = &j;
	}
	if(failed) {
		fputs(failed->said.c_str(), stderr);
		error = "segment " + std::to_string(failed->k) + "/" + std::to_string(n) + " failed (" +
		        exit_text(failed->status) + ")";
		ok = false;
	}
	long frames = 0;
	if(ok && png) {
		ok = finish_png(whole, n, work, png_out, opt.png_dir, audio, &frames, &error);
	} else if(ok) {
		ok = join_segments(
		    {segment_files, opt.output, soundtrack, work, opt.force, *interrupted != 0}, &frames,
		    &error);
	}
	end_with_the_capture(0);
	clean_up_with(nullptr);
	std::error_code ec;
	fs::remove_all(work, ec);
	double seconds =
	    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	progress.finish(ok ? frames : rendered);

	if(!ok && png && frames == 0) png_out.remove_output(); // no frame reached the folder
	if(!ok && *interrupted && !rendered) {
		report(stopped_by_what() + " before the first frame (" + where + " was left as it was)");
		return stopped_status();
	}
	if(!ok) {
		report(error + "; " +
		       (where == "-" ? "the output stream is not whole" : where + " was left as it was"));
		return 1;
	}
	if(*interrupted) {
		report(stopped_by_what() + ": " + where + " holds the " + std::to_string(frames) +
		       " frames captured before");
		return stopped_status();
	}
	if(!opt.quiet) {
		char text[256];
		snprintf(text, sizeof text,
		         "%ld frames of %dx%d at %s fps written to %s in %.1f s (%.2f frames per second)",
		         frames, opt.width, opt.height, opt.fps.text().c_str(), where.c_str(), seconds,
		         seconds > 0 ? frames / seconds : 0.0);
		report(text);
	}
	return 0;
}
