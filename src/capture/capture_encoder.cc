// The ffmpeg child process and its two input pipes. ffmpeg runs in a process group of
// its own, so a Ctrl-C reaches only the capture, which then closes the pipes and lets
// ffmpeg finish the file.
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

static const char *const ffmpeg_missing =
    "ffmpeg was not found on PATH: install it (apt-get install ffmpeg), or write PNG frames "
    "and a WAV with --png DIR";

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

// Without creating it: the file can be replaced, or made in its folder.
static bool output_writable(const std::string &output, std::string *error)
{
	struct stat st;
	std::string reason;
	if(stat(output.c_str(), &st) == 0) {
		if(S_ISDIR(st.st_mode)) {
			reason = "it is a folder";
		} else if(access(output.c_str(), W_OK) != 0) {
			reason = strerror(errno);
		}
	} else {
		size_t slash = output.rfind('/');
		std::string dir = slash == std::string::npos ? "." : output.substr(0, slash + 1);
		if(access(dir.c_str(), W_OK | X_OK) != 0) reason = strerror(errno);
	}
	if(reason.empty()) return true;
	*error = "cannot write " + output + ": " + reason;
	return false;
}

bool check_encoder_ready(const std::string &output, std::string *error)
{
	if(!ffmpeg_on_path()) {
		*error = ffmpeg_missing;
		return false;
	}
	return output == "-" || output_writable(output, error);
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

// In the child, between fork and exec: only async-signal-safe calls.
static void exec_ffmpeg(char **argv, int video_in, int audio_in)
{
	setpgid(0, 0);
	signal(SIGPIPE, SIG_DFL);
	signal(SIGINT, SIG_DFL);
	if(stream_fd >= 0) dup2(stream_fd, 1);
	if(video_in >= 0) dup2(video_in, 0);
	if(audio_in < 0) {
	} else if(audio_in == 3) {
		fcntl(3, F_SETFD, 0); // dup2 onto itself would leave close-on-exec set
	} else {
		dup2(audio_in, 3);
	}
	execvp(argv[0], argv);
	static const char msg[] = "gourdfall-capture: could not start ffmpeg\n";
	ssize_t unused = ::write(2, msg, sizeof msg - 1);
	(void)unused;
	_exit(127);
}

// A pipe whose ends are closed on exec, or none if not wanted.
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

	int video[2], audio[2];
	if(!make_pipe(frame_bytes > 0, video) || !make_pipe(channels > 0, audio)) {
		error_ = std::string("cannot make the pipes to ffmpeg: ") + strerror(errno);
		close_fd(video[0]);
		close_fd(video[1]);
		return false;
	}
	pid = fork();
	if(pid == 0) exec_ffmpeg(argv.data(), video[0], audio[0]);
	close_fd(video[0]);
	close_fd(audio[0]);
	if(pid == -1) {
		close_fd(video[1]);
		close_fd(audio[1]);
		error_ = std::string("cannot start ffmpeg: ") + strerror(errno);
		return false;
	}
	video_fd = video[1];
	audio_fd = audio[1];
	// fewer wake-ups per frame; the default is fine too
	if(video_fd >= 0) fcntl(video_fd, F_SETPIPE_SZ, 1 << 20);
	if(audio_fd >= 0) audio_thread = std::thread(&FfmpegEncoder::feed_audio, this);
	return true;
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
	std::lock_guard<std::mutex> guard(lock);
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
			if(audio_queue.empty()) return;
			bytes.swap(audio_queue);
			audio_queue.clear();
		}
		if(!write_all(audio_fd, bytes.data(), bytes.size())) {
			int err = errno;
			std::lock_guard<std::mutex> guard(lock);
			audio_failed = true;
			audio_error = pipe_error(err);
			return;
		}
	}
}

bool FfmpegEncoder::finish()
{
	if(pid <= 0) return error_.empty();
	close_fd(video_fd);
	{
		std::lock_guard<std::mutex> guard(lock);
		audio_closing = true;
		changed.notify_all();
	}
	if(audio_thread.joinable()) audio_thread.join(); // after the sound still queued has gone out
	close_fd(audio_fd);
	if(error_.empty()) error_ = audio_error;
	video_fd = audio_fd = -1;

	int status = 0;
	while(waitpid(pid, &status, 0) == -1 && errno == EINTR) {
	}
	pid = -1;

	if(WIFEXITED(status) && WEXITSTATUS(status) == 0) return error_.empty();
	if(WIFEXITED(status) && WEXITSTATUS(status) == 127) {
		error_ = ffmpeg_missing;
	} else if(WIFEXITED(status)) {
		error_ = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) +
		         "); its messages are above";
	} else {
		error_ = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status));
	}
	return false;
}
