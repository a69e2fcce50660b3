// The segments' processes, their progress read as key=value lines from their standard
// output, their notes from their standard error, and the join.
#include "capture_jobs.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "capture_cores.h"
#include "capture_join.h"
#include "capture_process.h"
#include "capture_progress.h"
#include "capture_signals.h"

namespace fs = std::filesystem;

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

static int fail(const std::string &why, int status)
{
	report(why);
	return status;
}

static std::string exact(double seconds)
{
	char text[40];
	snprintf(text, sizeof text, "%.17g", seconds);
	return text;
}

// The child's command line: the same stretch, one segment, and the output's own arguments
// for it.
static std::vector<std::string> segment_command(const CaptureOutput &output,
                                                const CaptureOptions &opt, int k, int n,
                                                const std::string &destination)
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
	                                 std::to_string(k) + "/" + std::to_string(n),
	                                 "--progress",
	                                 "-"};
	if(opt.to >= 0) args.insert(args.end(), {"--to", exact(opt.to)});
	if(opt.supersample > 1) {
		args.insert(args.end(), {"--supersample", std::to_string(opt.supersample)});
	}
	// each encoder too runs beside the others, on its share
	std::vector<std::string> own =
	    output.arguments_for_segment(destination, share_of_cores(usable_cores(), n));
	args.insert(args.end(), own.begin(), own.end());
	return args;
}

long stall_seconds(int width, int height)
{
	return std::max(60L, (long)std::ceil(60.0 * width * height / (1920.0 * 1080)));
}

using Clock = std::chrono::steady_clock;

struct Job {
	int k;
	pid_t pid = -1;
	int err_fd = -1, progress_fd = -1;
	std::string pending, said;  // a part line, and what it said
	ProgressReader progress_in; // its progress blocks as they come
	bool echo = false;          // its notes shown as they come, for the whole capture
	bool asked_to_stop = false;
	bool stalled = false; // ended by us after stall_seconds without a sign of work
	long done = 0, done_seen = 0;
	Clock::time_point active; // its last sign of work: output, or frames done
	int status = 0;
};

// Lines from a child's standard error: shown as they come, or kept to show if it fails.
static void take_lines(Job &job, const char *data, size_t size)
{
	job.pending.append(data, size);
	size_t nl;
	while((nl = job.pending.find('\n')) != std::string::npos) {
		std::string line = job.pending.substr(0, nl + 1);
		job.pending.erase(0, nl + 1);
		long done;
		int width, height;
		if(job.echo) {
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

// A child with no sign of work for that long is ended, and the others are stopped.
static void end_stalled(std::vector<Job> &jobs, long limit, bool *stop)
{
	auto now = Clock::now();
	for(Job &j : jobs) {
		if(j.done != j.done_seen) {
			j.done_seen = j.done;
			j.active = now;
		}
		if(j.err_fd < 0 || j.stalled || now - j.active < std::chrono::seconds(limit)) continue;
		kill(j.pid, SIGKILL);
		j.stalled = true;
		*stop = true;
	}
}

// Until every child has ended. A Ctrl-C is passed on once, and so is a failed segment's
// end, to stop the others soon; a stopped child is woken to take it.
static void watch(std::vector<Job> &jobs, ProgressLine &progress, ProgressFile &progress_file,
                  long stall_limit, volatile sig_atomic_t *interrupted, bool *stop)
{
	bool stopping = false;
	for(;;) {
		end_stalled(jobs, stall_limit, stop);
		std::vector<pollfd> fds;
		for(Job &j : jobs) {
			if(j.err_fd >= 0) fds.push_back({j.err_fd, POLLIN, 0});
			if(j.progress_fd >= 0) fds.push_back({j.progress_fd, POLLIN, 0});
		}
		if(fds.empty()) return;
		if((*interrupted || *stop) && !stopping) {
			for(Job &j : jobs) {
				if(j.err_fd >= 0 && !j.stalled) {
					kill(j.pid, SIGINT);
					kill(j.pid, SIGCONT);
				}
				j.asked_to_stop = j.err_fd >= 0;
			}
			stopping = true;
		}
		if(poll(fds.data(), fds.size(), 1000) == -1 && errno != EINTR) return;
		auto ready = [&](int fd) {
			auto p =
			    std::find_if(fds.begin(), fds.end(), [&](const pollfd &f) { return f.fd == fd; });
			return fd >= 0 && p != fds.end() && p->revents;
		};
		for(Job &j : jobs) {
			if(ready(j.progress_fd)) {
				char block[4096];
				ssize_t got = read(j.progress_fd, block, sizeof block);
				if(got > 0) {
					j.progress_in.take(block, got);
				} else if(got == 0 || errno != EINTR) {
					close(j.progress_fd);
					j.progress_fd = -1;
				}
			}
			if(!ready(j.err_fd)) continue;
			char block[4096];
			ssize_t got = read(j.err_fd, block, sizeof block);
			if(got > 0) {
				j.active = Clock::now();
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
		for(Job &j : jobs) {
			j.done = j.progress_in.done();
			done += j.done;
		}
		if(done) progress.update(done); // as in one process: once frames come
		progress_file.update(done);
	}
}

// A work folder beside where the output goes, on the same disk, which the second stop
// signal removes too once it is asked to.
class WorkFolder {
  public:
	bool make(const CaptureOutput &output, std::string *error);
	const std::string &path() const { return path_; }
	void remove_on_second_signal();
	void remove();

  private:
	std::string path_, rm = "/bin/rm", rf = "-rf";
	char *remove_it[4] = {};
};

bool WorkFolder::make(const CaptureOutput &output, std::string *error)
{
	std::string tmp;
	bool in_place = output.written_in_place();
	if(in_place && !system_temporary_folder(&tmp, error)) return false;
	fs::path place =
	    in_place ? fs::path(tmp) / "gourdfall" : fs::path(output.name()).lexically_normal();
	if(!place.has_filename()) place = place.parent_path(); // "frames/" is "frames"
	std::string name = "." + place.filename().string() + ".capturing-XXXXXX";
	std::string templ = (place.parent_path() / name).string();
	if(templ.front() != '/' && templ.find('/') == std::string::npos) templ = "./" + templ;
	std::vector<char> buf(templ.begin(), templ.end());
	buf.push_back(0);
	if(!mkdtemp(buf.data())) {
		*error = "cannot make a work folder " + templ + ": " + strerror(errno);
		return false;
	}
	path_ = buf.data();
	return true;
}

void WorkFolder::remove_on_second_signal()
{
	char *const argv[] = {rm.data(), rf.data(), path_.data(), nullptr};
	std::copy(std::begin(argv), std::end(argv), remove_it);
	clean_up_with(remove_it);
}

void WorkFolder::remove()
{
	clean_up_with(nullptr);
	std::error_code ec;
	fs::remove_all(path_, ec);
}

// Which frames of the stretch the output holds, and their show time: the longest run
// from its start without a gap.
static std::string frames_held(const CaptureStretch &whole, long frames)
{
	char text[160];
	snprintf(text, sizeof text, "frames 0 to %ld of the stretch's %ld, show time %.3f to %.3f s",
	         frames - 1, whole.frames, whole.from,
	         whole.from + (double)frames * whole.fps.den / whole.fps.num);
	return text;
}

// The segment to blame: one that stalled, else one that failed by itself rather than one
// stopped after it; null if none failed.
static const Job *failed_job(const std::vector<Job> &jobs, bool interrupted)
{
	const Job *failed = nullptr;
	auto blame = [](const Job &j) { return j.stalled ? 0 : j.asked_to_stop ? 2 : 1; };
	for(const Job &j : jobs) {
		if(j.pid > 0 && succeeded(j, interrupted)) continue;
		if(interrupted && j.asked_to_stop && !j.stalled) continue; // stopped before it had begun
		if(!failed || blame(j) < blame(*failed)) failed = &j;
	}
	return failed;
}

// The rasteriser's threads each process takes, unless the user chose them.
static std::string thread_share(int n)
{
	return std::to_string(share_of_cores(usable_cores(), n));
}

// Segment k of n: its process, with pipes for its notes and its progress.
static bool start_segment(const CaptureOutput &output, const CaptureOptions &opt, int k, int n,
                          const std::string &destination, std::vector<Job> *jobs,
                          std::string *error)
{
	Job &job = (*jobs)[k - 1];
	job.k = k;
	job.echo = k == 1 && !opt.quiet;
	int ends[2], progress_ends[2];
	if(pipe2(ends, O_CLOEXEC) == -1) {
		*error = std::string("cannot make a pipe: ") + strerror(errno);
		return false;
	}
	if(pipe2(progress_ends, O_CLOEXEC) == -1) {
		close(ends[0]);
		close(ends[1]);
		*error = std::string("cannot make a pipe: ") + strerror(errno);
		return false;
	}
	std::vector<std::pair<std::string, std::string>> env;
	if(!getenv("LP_NUM_THREADS")) env.push_back({"LP_NUM_THREADS", thread_share(n)});
	// one group for all, which a second stop signal ends at once
	pid_t group = k > 1 ? (*jobs)[0].pid : 0;
	job.pid = start_process(segment_command(output, opt, k, n, destination), env, ends[1], group,
	                        error, progress_ends[1]);
	if(k == 1 && job.pid > 0) end_with_the_capture(-job.pid);
	close(ends[1]);
	close(progress_ends[1]);
	if(job.pid <= 0) {
		// nothing to watch: a pid of -1 would make the watch wait for, and signal, any process
		close(ends[0]);
		close(progress_ends[0]);
		return false;
	}
	job.err_fd = ends[0];
	job.progress_fd = progress_ends[0];
	job.active = Clock::now();
	return true;
}

// Every segment's process, each making its segment at its destination in the work folder,
// until one cannot be started.
static bool start_segments(const CaptureOutput &output, const CaptureOptions &opt,
                           const std::string &work, std::vector<Job> *jobs,
                           std::vector<std::string> *destinations, std::string *error)
{
	int n = (int)jobs->size();
	for(int k = 1; k <= n; k++) {
		destinations->push_back(output.segment_destination(work, k, n));
		if(!start_segment(output, opt, k, n, destinations->back(), jobs, error)) return false;
	}
	return true;
}

static void announce(const CaptureStretch &whole, int n)
{
	report("rendering " + std::to_string(whole.frames) + " frames in " + std::to_string(n) +
	       " processes side by side" +
	       (getenv("LP_NUM_THREADS") ? "" : ", " + thread_share(n) + " rasteriser threads each"));
}

// Once every process has ended: false, with that segment's notes shown and the reason, if
// one failed.
static bool check_segments_made(const std::vector<Job> &jobs, long stall_limit, bool interrupted,
                                std::string *error)
{
	const Job *failed = failed_job(jobs, interrupted);
	if(!failed) return true;
	fputs(failed->said.c_str(), stderr);
	std::string which = "segment " + std::to_string(failed->k) + "/" + std::to_string(jobs.size());
	*error = failed->stalled
	             ? which + " has made no progress for " + std::to_string(stall_limit) + " s"
	             : which + " failed (" + exit_text(failed->status) + ")";
	return false;
}

// Until every process has ended, those started stopped soon if `stop`; the frames they
// rendered.
static long watch_segments(std::vector<Job> *jobs, const CaptureStretch &whole, FrameRate fps,
                           long stall_limit, bool stop, volatile sig_atomic_t *interrupted,
                           ProgressLine &progress, ProgressFile &progress_file)
{
	progress_file.start(whole.frames, fps);
	watch(*jobs, progress, progress_file, stall_limit, interrupted, &stop);
	long rendered = 0;
	for(const Job &j : *jobs)
		rendered += j.done;
	return rendered;
}

struct Outcome {
	bool ok;
	bool none_from_start;  // stopped before segment 1 had a frame: nothing to assemble
	long rendered, frames; // by the segments, and in the output
	double seconds;
	std::string error;
};

// The capture's last lines, and its exit status.
static int report_outcome(const CaptureOutput &output, const CaptureOptions &opt,
                          const CaptureStretch &whole, const Outcome &out, bool interrupted)
{
	const std::string &where = output.name();
	if(interrupted && (out.none_from_start || (!out.ok && !out.rendered))) {
		report(stopped_by_what() + " before the first frame (" + where + " was left as it was)");
		return stopped_status();
	}
	if(!out.ok) {
		report(out.error + "; " + output.left_unassembled());
		return 1;
	}
	if(interrupted) {
		report(stopped_by_what() + ": " + where + " holds the " + std::to_string(out.frames) +
		       " frames captured before");
		report(where + " holds " + frames_held(whole, out.frames));
		return stopped_status();
	}
	if(!opt.quiet) {
		char text[256];
		snprintf(text, sizeof text,
		         "%ld frames of %dx%d at %s fps written to %s in %.1f s (%.2f frames per second)",
		         out.frames, opt.width, opt.height, opt.fps.text().c_str(), where.c_str(),
		         out.seconds, out.seconds > 0 ? out.frames / out.seconds : 0.0);
		report(text);
		output.print_summary();
	}
	return 0;
}

int capture_in_jobs(CaptureOutput &output, const CaptureOptions &opt, const CaptureStretch &whole,
                    float show_length, int n, const std::string &soundtrack,
                    volatile sig_atomic_t *interrupted, ProgressFile &progress_file)
{
	std::string error;
	if(!output.check_memory(n, &error)) return fail(error, 2);
	WorkFolder work;
	if(!work.make(output, &error)) return fail(error, 1);
	if(!output.open_assembly(soundtrack, show_length, &error)) {
		work.remove();
		return fail(error, 1);
	}
	work.remove_on_second_signal();

	auto started = Clock::now();
	std::vector<Job> jobs(n);
	std::vector<std::string> segments;
	Outcome out = {};
	out.ok = start_segments(output, opt, work.path(), &jobs, &segments, &error);
	if(out.ok && !opt.quiet) announce(whole, n);
	ProgressLine progress(whole.frames, opt.quiet || progress_file.is_open());
	long stall_limit = stall_seconds(opt.width, opt.height);
	out.rendered = watch_segments(&jobs, whole, opt.fps, stall_limit, !out.ok, interrupted,
	                              progress, progress_file);
	out.ok = out.ok && check_segments_made(jobs, stall_limit, *interrupted, &error);
	// the output holds the frames from the start up to the first gap; segment 1's last
	// progress block, written as it ended, says whether it had any
	out.none_from_start = out.ok && *interrupted && jobs[0].done == 0;
	out.ok = out.ok && !out.none_from_start &&
	         output.assemble(whole, segments, work.path(), *interrupted, &out.frames, &error);
	end_with_the_capture(0);
	work.remove();
	out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
	out.error = error;
	progress.finish(out.ok ? out.frames : out.rendered);
	progress_file.finish(out.ok ? out.frames : out.rendered);
	return report_outcome(output, opt, whole, out, *interrupted);
}
