// What a studio's loop and pause sound like, through OpenAL Soft's wave backend, matched
// against the soundtrack: the studio starts at 96 s, `l` loops the stretch from "outro"
// (95 s) to "fade" (100 s), it plays three wraps, pauses and resumes. For each wrap: where
// the sound left the soundtrack and came back, and the largest sample step there; the same
// at the pause and the resume; beside the music's own steps. Each studio program named on
// the command line is measured in turn, in a scratch folder of its own, under $DISPLAY
// (scripts/headless.sh).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/soundtrack_pcm.h"
#include "studio/heard_sound.h"

namespace fs = std::filesystem;

static const int rate = 44100;
static const double loop_in = 95, loop_out = 100;

static void sleep_ms(int ms)
{
	std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

static std::string read_text(const fs::path &path)
{
	std::ifstream in(path);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

static long wav_frames(const fs::path &wav)
{
	struct stat st;
	// stereo floats: the backend's default, whose silence is exact zeros (no dither)
	return stat(wav.c_str(), &st) == 0 ? (long)st.st_size / 8 : 0;
}

// Waits on the wave backend's clock: `frames` more written, or a minute.
static void wait_heard(const fs::path &wav, long frames)
{
	long start = wav_frames(wav);
	for(int i = 0; i < 6000 && wav_frames(wav) - start < frames; i++)
		sleep_ms(10);
}

static void keys(const char *names)
{
	std::string cmd = std::string("xdotool key --delay 30 ") + names;
	if(system(cmd.c_str()) != 0) fprintf(stderr, "loop_sound_bench: %s failed\n", cmd.c_str());
}

static float left(const WavFile &wav, long f)
{
	return wav.samples[f * wav.channels];
}

static float largest_step(const WavFile &wav, long from, long to)
{
	float worst = 0;
	for(long f = std::max(from, 1L); f < std::min(to, (long)wav.frames()); f++)
		worst = std::max(worst, std::fabs(left(wav, f) - left(wav, f - 1)));
	return worst;
}

// The first WAV frame at or before `at` from which the sound follows the soundtrack + shift
// up to `at`.
static long followed_since(const WavFile &wav, long at, const SoundtrackPcm &pcm, long shift)
{
	while(at > 0 && at - 1 + shift >= 0 &&
	      std::fabs(left(wav, at - 1) - pcm.samples[(at - 1 + shift) * pcm.channels] / 32768.0f) <=
	          1e-4f)
		at--;
	return at;
}

static void measure(const std::string &studio, const SoundtrackPcm &pcm)
{
	fs::path dir = fs::absolute("loop_sound_scratch");
	fs::remove_all(dir);
	fs::create_directories(dir);
	for(const char *sub : {"data", "sdr"})
		fs::copy(fs::path(GOURDFALL_SOURCE_DIR) / sub, dir / sub, fs::copy_options::recursive);
	std::ofstream(dir / "alsoft.conf")
	    << "[general]\ndrivers=wave\n[wave]\nfile=" << (dir / "out.wav").string() << "\n";
	fs::path wav_path = dir / "out.wav";

	fflush(stdout); // the child must not print what is buffered here again
	pid_t pid = fork();
	if(pid == 0) {
		if(chdir(dir.c_str()) == -1) _exit(127);
		setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
		if(!freopen("out.txt", "w", stdout) || !freopen("err.txt", "w", stderr)) _exit(127);
		execl(studio.c_str(), studio.c_str(), "-w", "--at", "96", (char *)nullptr);
		_exit(127);
	}
	for(int i = 0; i < 3000 && read_text(dir / "out.txt").find("max lights") == std::string::npos;
	    i++)
		sleep_ms(20);
	keys("l space");
	wait_heard(wav_path, lrint((loop_out - 96 + 3 * (loop_out - loop_in) + 0.5) * rate));
	keys("space");
	wait_heard(wav_path, rate / 2);
	keys("space");
	wait_heard(wav_path, rate);
	keys("Escape");
	waitpid(pid, nullptr, 0);

	WavFile wav;
	if(!read_wav(wav_path.string(), &wav) || wav.rate != rate) {
		fprintf(stderr, "loop_sound_bench: no sound from %s\n", studio.c_str());
		return;
	}
	// the music's own steps over the looped stretch
	std::vector<float> steps;
	for(long f = lrint(loop_in * rate) + 1; f < lrint(loop_out * rate); f++) {
		steps.push_back(
		    std::fabs(pcm.samples[f * pcm.channels] - pcm.samples[(f - 1) * pcm.channels]) /
		    32768.0f);
	}
	std::sort(steps.begin(), steps.end());
	// and its own within 10 ms of the loop's ends, where a wrap joins them
	float near_ends = 0;
	for(long end : {lrint(loop_out * rate) - rate / 100, lrint(loop_in * rate)}) {
		for(long f = end + 1; f < end + rate / 100; f++) {
			near_ends = std::max(near_ends, (float)std::fabs(pcm.samples[f * pcm.channels] -
			                                                 pcm.samples[(f - 1) * pcm.channels]) /
			                                    32768.0f);
		}
	}
	printf("%s\n  the music from %g to %g s: largest step %.3f, 99.9th percentile %.3f, within "
	       "10 ms of the loop's ends %.3f\n",
	       studio.c_str(), loop_in, loop_out, steps.back(), steps[steps.size() * 999 / 1000],
	       near_ends);

	std::vector<SoundRun> runs = sound_runs(wav, rate / 10);
	if(runs.size() != 2) {
		printf("  %zu runs of sound, not 2 (sound, the pause, sound)\n", runs.size());
		return;
	}
	long at = runs[0].start + rate / 10;
	long match = soundtrack_frame_at(wav, at, pcm, 96 * rate + rate / 10, rate);
	for(int k = 0; k < 3 && match >= 0; k++) {
		long shift = match - at;
		long left_at = first_departure(wav, at, runs[0].end, pcm, shift);
		long back_guess = lrint(loop_in * rate) + rate / 10;
		long probe = left_at + rate / 10;
		match = soundtrack_frame_at(wav, probe, pcm, back_guess, rate / 5);
		if(match < 0) {
			printf("  wrap %d: the sound does not come back to %g s (left at %+.1f ms from %g s, "
			       "WAV frame %ld of %ld)\n",
			       k + 1, loop_in, (left_at + shift - loop_out * rate) * 1000.0 / rate, loop_out,
			       left_at, runs[0].end);
			break;
		}
		long back_shift = match - probe;
		long back_at = followed_since(wav, probe, pcm, back_shift);
		printf("  wrap %d: left the soundtrack at %+.1f ms from %g s, back at %+.1f ms from %g s, "
		       "%ld frames between; largest step between %.3f\n",
		       k + 1, (left_at + shift - loop_out * rate) * 1000.0 / rate, loop_out,
		       (back_at + back_shift - loop_in * rate) * 1000.0 / rate, loop_in, back_at - left_at,
		       largest_step(wav, left_at, back_at + 1));
		at = probe;
	}
	// the last and first 6 ms of sound at the pause and the resume, with the step to or from
	// silence, beside the music's own steps over the same 6 ms
	const long near = rate * 6 / 1000;
	long before = runs[0].end - rate / 5, after = runs[1].start + rate / 10;
	long paused_at = soundtrack_frame_at(wav, before, pcm, 95 * rate + rate / 2, 5 * rate);
	long resumed_at = soundtrack_frame_at(wav, after, pcm, 95 * rate + rate / 2, 5 * rate);
	auto music_step = [&](long at) {
		float worst = 0;
		for(long f = std::max(at, 1L); f < at + near && f < pcm.frames(); f++) {
			worst = std::max(worst, (float)std::fabs(pcm.samples[f * pcm.channels] -
			                                         pcm.samples[(f - 1) * pcm.channels]) /
			                            32768.0f);
		}
		return worst;
	};
	printf("  pause: largest step %.3f (the music's there %.3f); resume: largest step %.3f "
	       "(the music's there %.3f)\n",
	       largest_step(wav, runs[0].end - near, runs[0].end + 1),
	       paused_at < 0 ? -1.0f : music_step(paused_at - before + runs[0].end - near),
	       largest_step(wav, runs[1].start - 1, runs[1].start + near),
	       resumed_at < 0 ? -1.0f : music_step(resumed_at - after + runs[1].start));
}

int main(int argc, char **argv)
{
	if(argc < 2) {
		fprintf(stderr, "usage: loop_sound_bench STUDIO...\n");
		return 2;
	}
	SoundtrackPcm pcm = decode_soundtrack(GOURDFALL_SOURCE_DIR "/data/duskmoor.ogg");
	for(int i = 1; i < argc; i++)
		measure(fs::absolute(argv[i]).string(), pcm);
	return 0;
}
