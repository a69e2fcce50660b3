// The ffmpeg child process, its two input pipes and the pipe its messages come back
// through. ffmpeg runs in a process group of its own, so a Ctrl-C at a terminal, which
// goes to the whole foreground group, reaches only the capture, which then closes the
// pipes and lets ffmpeg finish the file.
#include "capture_encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture_process.h"
#include "capture_signals.h"

static const char *const install_hint =
    "install it (apt-get install ffmpeg), or write PNG frames and a WAV with --png DIR";
static const std::string ffmpeg_missing =
    std::string("ffmpeg was not found on PATH: ") + install_hint;

static bool ffmpeg_on_path()
{
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t start = 0;
	for(;;) {
		size_t end = dirs.find(':', start);
		std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
		std::string file = (dir.empty() ? "." : dir) + "/ffmpeg";
		struct stat st;
		if(stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) {
			return true;
		}
		if(end == std::string::npos) return false;
		start = end + 1;
	}
}

bool check_encoder_ready(std::string *error)
{
	if(ffmpeg_on_path()) return true;
	*error = ffmpeg_missing;
	return false;
}

// All of it, or false with errno set (EPIPE once ffmpeg has gone).
static bool write_all(int fd, const char *data, size_t size)
{
	while(size) {
		ssize_t done = ::write(fd, data, size);
		if(done == -1 && errno == EINTR) continue;
		if(done == -1) return false;
		data += done;
		size -= done;
	}
	return true;
}

static int stream_fd = -1; // the standard output we started with, once reserved

bool reserve_stdout_for_stream(std::string *error)
{
	// above 3, which the sound's pipe takes in ffmpeg
	stream_fd = fcntl(1, F_DUPFD_CLOEXEC, 10);
	if(stream_fd == -1 || dup2(2, 1) == -1) {
		*error = std::string("cannot keep the standard output for the stream: ") + strerror(errno);
		return false;
	}
	return true;
}

FfmpegEncoder::~FfmpegEncoder()
{
	if(pid > 0) finish();
}

// In the child, between fork and exec: only async-signal-safe calls. If exec fails, its
// errno goes back through `report`, which closes on a successful exec.
static void exec_ffmpeg(char **argv, int video_in, int audio_in, int messages, int report)
{
	setpgid(0, 0);
	signal(SIGPIPE, SIG_DFL);
	signal(SIGINT, SIG_DFL);
	if(stream_fd >= 0) dup2(stream_fd, 1);
	if(video_in >= 0) dup2(video_in, 0);
	dup2(messages, 2);
	if(audio_in < 0) {
	} else if(audio_in == 3) {
		fcntl(3, F_SETFD, 0); // dup2 onto itself would leave close-on-exec set
	} else {
		dup2(audio_in, 3);
	}
	execvp(argv[0], argv);
	int err = errno;
	ssize_t unused = ::write(report, &err, sizeof err);
	(void)unused;
	_exit(127);
}

// A pipe whose ends are closed on exec, or none (-1) if not wanted.
static bool make_pipe(bool wanted, int ends[2])
{
	ends[0] = ends[1] = -1;
	return !wanted || pipe2(ends, O_CLOEXEC) == 0;
}

static void close_fd(int fd)
{
	if(fd >= 0) close(fd);
}

bool FfmpegEncoder::start(const std::vector<std::string> &args, size_t frame_bytes, int channels)
{
	this->frame_bytes = frame_bytes;
	this->channels = channels;

	std::vector<std::string> words = args;
	std::vector<char *> argv;
	for(std::string &a : words)
		argv.push_back(a.data());
	argv.push_back(nullptr);

	int video[2], audio[2], messages[2], report[2];
	if(!make_pipe(frame_bytes > 0, video) || !make_pipe(channels > 0, audio) ||
	   pipe2(messages, O_CLOEXEC) == -1 || pipe2(report, O_CLOEXEC) == -1) {
		error_ = std::string("cannot make the pipes to ffmpeg: ") + strerror(errno);
		return false;
	}
	pid = fork();
	if(pid == 0) exec_ffmpeg(argv.data(), video[0], audio[0], messages[1], report[1]);
	// in the parent too, so that no Ctrl-C can reach ffmpeg before the child has done it
	if(pid > 0) {
		setpgid(pid, pid);
		end_with_the_capture(pid);
	}
	int fork_errno = errno;
	for(int fd : {video[0], audio[0], messages[1], report[1]})
		close_fd(fd);
	int exec_errno = 0;
	bool exec_failed = pid > 0 && read(report[0], &exec_errno, sizeof exec_errno) > 0;
	close(report[0]);
	if(pid == -1 || exec_failed) {
		close_fd(video[1]);
		close_fd(audio[1]);
		close(messages[0]);
		if(exec_failed) waitpid(pid, nullptr, 0);
		end_with_the_capture(0);
		pid = -1;
		error_ = std::string("cannot start ffmpeg: ") +
		         strerror(exec_failed ? exec_errno : fork_errno) + "; " + install_hint;
		return false;
	}
	video_fd = video[1];
	audio_fd = audio[1];
	// fewer wake-ups per frame; the default is fine too
	if(video_fd >= 0) fcntl(video_fd, F_SETPIPE_SZ, 1 << 20);
	if(audio_fd >= 0) audio_thread = std::thread(&FfmpegEncoder::feed_audio, this);
	message_thread = std::thread(&FfmpegEncoder::pass_messages, this, messages[0]);
	return true;
}

// ffmpeg's messages go to our standard error as they come; whether there were any is
// what tells "its messages are above" from a silent end.
void FfmpegEncoder::pass_messages(int fd)
{
	char text[4096];
	ssize_t got;
	while((got = read(fd, text, sizeof text)) != 0) {
		if(got == -1 && errno == EINTR) continue;
		if(got == -1) break;
		printed = true;
		if(!write_all(2, text, got)) break;
	}
	close(fd);
}

static std::string pipe_error(int err)
{
	return err == EPIPE ? "ffmpeg stopped reading its input"
	                    : std::string("writing to ffmpeg: ") + strerror(err);
}

bool FfmpegEncoder::write_frame(const unsigned char *rgba)
{
	if(write_all(video_fd, (const char *)rgba, frame_bytes)) return true;
	error_ = pipe_error(errno);
	return false;
}

bool FfmpegEncoder::write_audio(const short *pcm, long frames)
{
	if(audio_fd < 0) return true; // a segment: the sound is joined in once, later
	std::unique_lock<std::mutex> guard(lock);
	// a writer faster than ffmpeg waits rather than holding the whole sound
	changed.wait(guard, [this] { return audio_queue.size() < audio_queue_limit || audio_failed; });
	if(audio_failed) {
		error_ = audio_error;
		return false;
	}
	const char *bytes = (const char *)pcm;
	audio_queue.insert(audio_queue.end(), bytes, bytes + frames * channels * 2);
	changed.notify_all();
	return true;
}

void FfmpegEncoder::feed_audio()
{
	std::vector<char> bytes;
	for(;;) {
		{
			std::unique_lock<std::mutex> guard(lock);
			changed.wait(guard, [this] { return audio_closing || !audio_queue.empty(); });
			if(audio_queue.empty()) break;
			bytes.swap(audio_queue);
			audio_queue.clear();
			changed.notify_all();
		}
		if(!write_all(audio_fd, bytes.data(), bytes.size())) {
			int err = errno;
			std::lock_guard<std::mutex> guard(lock);
			audio_failed = true;
			audio_error = pipe_error(err);
			changed.notify_all();
			break;
		}
	}
	close(audio_fd); // ffmpeg sees the end of the sound
}

void FfmpegEncoder::sound_complete()
{
	std::lock_guard<std::mutex> guard(lock);
	audio_closing = true;
	changed.notify_all();
}

bool FfmpegEncoder::finish()
{
	if(pid <= 0) return error_.empty();
	close_fd(video_fd);
	sound_complete();
	if(audio_thread.joinable()) audio_thread.join(); // after the sound still queued has gone out
	if(error_.empty()) error_ = audio_error;
	video_fd = audio_fd = -1;

	int status = 0;
	while(waitpid(pid, &status, 0) == -1 && errno == EINTR) {
	}
	end_with_the_capture(0);
	pid = -1;
	message_thread.join(); // ffmpeg's last messages are out before ours

	const char *above = printed ? "; its messages are above" : "";
	if(WIFEXITED(status) && WEXITSTATUS(status) == 0 && !printed) return error_.empty();
	if(WIFEXITED(status) && WEXITSTATUS(status) == 0) {
		// ffmpeg 5 ends with status 0 even when the file's last write failed
		error_ = "ffmpeg failed (exit status 0, but it reported errors); its messages are above";
	} else if(WIFEXITED(status)) {
		error_ = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")" + above;
	} else {
		error_ = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status)) + " (" +
		         strsignal(WTERMSIG(status)) + ")" + above;
	}
	return false;
}
