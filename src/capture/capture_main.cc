// gourdfall-capture: the show rendered offline, frame by frame at exact show times, through
// the show's own world and frame function, to a video (through ffmpeg) or to PNG frames and
// a WAV; in one process, in several side by side, or one segment of several to be joined.
// Needs no display. Exit status: 0 done, 1 failed, 2 bad option, 128 + the signal's
// number when stopped by Ctrl-C (130), SIGTERM (143) or SIGHUP (129).
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <GL/glew.h>

#include "capture_audio.h"
#include "capture_context.h"
#include "capture_files.h"
#include "capture_encoding.h"
#include "capture_framebuffer.h"
#include "capture_jobs.h"
#include "capture_join.h"
#include "capture_options.h"
#include "capture_output.h"
#include "capture_progress.h"
#include "capture_progress_file.h"
#include "capture_quiet.h"
#include "capture_readback.h"
#include "capture_signals.h"
#include "capture_timing.h"
#include "capture_version.h"
#include "capture_writer.h"
#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"
#include "show_files.h"

static int fail(const std::string &why, int status = 1)
{
	fprintf(stderr, "gourdfall-capture: %s\n", why.c_str());
	return status;
}

static std::string number_text(double value)
{
	char text[32];
	snprintf(text, sizeof text, "%.15g", value);
	return text;
}

struct Capture {
	const CaptureOptions &opt;
	const CaptureStretch &stretch;
	SoundtrackReader &audio;
	CaptureOutput &output;
	ProgressFile &progress_file;
	std::string error;
	long frames = 0;
	double seconds = 0;
};

// The frame loop: draw frame k at its show time into the framebuffer, start reading it
// back, and hand the frame read `depth` frames ago to the writer thread.
static bool render_frames(Capture &cap, CaptureFramebuffer &framebuffer)
{
	size_t frame_bytes = (size_t)cap.opt.width * cap.opt.height * 4;
	PixelReadback readback(cap.opt.width, cap.opt.height);
	FrameWriter writer(&cap.output.sink(), &cap.audio, cap.stretch, frame_bytes,
	                   readback.depth() + 1);
	// the lines for programs take the place of the line for people
	ProgressLine progress(cap.stretch.frames, cap.opt.quiet || cap.progress_file.is_open());
	cap.progress_file.start(cap.stretch.frames, cap.opt.fps);

	auto deliver_oldest = [&] {
		unsigned char *pixels = writer.acquire();
		if(!pixels) return false;
		if(!readback.take_oldest(pixels)) {
			cap.error = "a pixel buffer could not be mapped";
			return false;
		}
		writer.submit(pixels);
		return true;
	};

	bool ok = true;
	long end = cap.stretch.frames;
	for(long k = 0; ok && k < end; k++) {
		// stop soon, but not before the frames whose sound has gone out
		if(stop_signal && end == cap.stretch.frames) {
			end = std::min(end, k + writer.lead_frames());
			writer.set_end(end);
			if(k >= end) break;
		}
		if(!draw_frame(cap.stretch.frame_msec(k))) break; // the timeline has run out
		if(GLenum err = glGetError()) {
			char text[64];
			snprintf(text, sizeof text, "OpenGL error 0x%x in frame %ld", err, k);
			cap.error = text;
			ok = false;
			break;
		}
		framebuffer.filter_down();
		readback.start();
		if(readback.pending() == readback.depth()) ok = deliver_oldest();
		progress.update(writer.frames_written());
		cap.progress_file.update(writer.frames_written());
	}
	while(ok && readback.pending())
		ok = deliver_oldest();

	bool written = writer.finish();
	cap.frames = writer.frames_written();
	cap.seconds = progress.elapsed();
	progress.finish(cap.frames);
	cap.progress_file.finish(cap.frames);
	if(!written && cap.error.empty()) cap.error = writer.error();
	return ok && written;
}

// Builds the show's world into the current framebuffer and renders the stretch.
static int build_and_render(Capture &cap, CaptureFramebuffer &framebuffer)
{
	const CaptureOptions &opt = cap.opt;
	HeldMessages notes; // the libraries' notes, shown with -q only if the world fails
	std::string error;
	if(opt.quiet && !notes.hold(&error)) return fail(error);
	bool built = init_world();
	std::string held = notes.release();
	if(!built) fwrite(held.data(), 1, held.size(), stderr);
	if(!built) return fail("the show's world could not be built (see above)" + data_folder_hint());
	set_projection(framebuffer.draw_width(), framebuffer.draw_height());
	draw_as_in_a_window();
	// timeline time 0 is show time 0, as it is the live show's first frame
	dsys_update(demo, dsys_msec_to_dtime(0));
	if(!cap.audio.skip(cap.stretch.sample_at(0, cap.audio.rate()), &stop_signal) && !stop_signal) {
		return fail("the soundtrack " + std::string(show_music_file) + " gave no samples");
	}
	if(stop_signal) {
		return fail(stopped_by_what() + " before the first frame (" +
		                cap.output.left_after_failure(0) + ")",
		            stopped_status());
	}
	if(!cap.output.start(&error)) return fail(error);

	// an interrupted capture still ends whole and playable, so it goes in place too
	bool ok = render_frames(cap, framebuffer) && cap.output.commit(&cap.error);
	const std::string &where = cap.output.name();
	if(!ok) return fail(cap.error + " (" + cap.output.left_after_failure(cap.frames) + ")");
	if(stop_signal) {
		return fail(stopped_by_what() + ": " + where + " holds the " + std::to_string(cap.frames) +
		                " frames captured before",
		            stopped_status());
	}
	if(!opt.quiet) {
		fprintf(stderr,
		        "gourdfall-capture: %ld frames of %dx%d at %s fps written to %s in %.1f s (%.2f "
		        "frames per second)\n",
		        cap.frames, opt.width, opt.height, opt.fps.text().c_str(), where.c_str(),
		        cap.seconds, cap.seconds > 0 ? cap.frames / cap.seconds : 0.0);
		cap.output.print_summary();
	}
	return 0;
}

// Everything that needs the GL context, which outlives the objects made here.
static int capture_show(Capture &cap)
{
	const CaptureOptions &opt = cap.opt;
	int max_width, max_height;
	max_capture_size(&max_width, &max_height, opt.supersample);
	if(opt.width > max_width || opt.height > max_height) {
		std::string drawn =
		    opt.supersample > 1 ? " with --supersample " + std::to_string(opt.supersample) : "";
		return fail("--size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) +
		                drawn + ": larger than this driver's largest frame" +
		                (drawn.empty() ? "" : " at that supersampling") + ", " +
		                std::to_string(max_width) + "x" + std::to_string(max_height),
		            2);
	}
	CaptureFramebuffer framebuffer;
	std::string error;
	if(!framebuffer.create(opt.width, opt.height, &error, opt.supersample)) return fail(error);

	int status = build_and_render(cap, framebuffer);
	cleanup(); // the world's GL objects go while their context is still current
	return status;
}

int main(int argc, char **argv)
{
	keep_frame_memory(); // as the show does

	CaptureOptions opt;
	std::string error;
	if(!parse_capture_options(argc, argv, &opt, &error)) {
		fprintf(stderr, "gourdfall-capture: %s\nTry 'gourdfall-capture --help'.\n", error.c_str());
		return 2;
	}
	if(opt.help) {
		fputs(capture_usage(), stdout);
		return 0;
	}
	if(opt.version) {
		fputs(version_text("gourdfall-capture").c_str(), stdout);
		return 0;
	}
	if(const char *start_dir = getenv(start_dir_variable)) resolve_names_from(start_dir, &opt);
	// from here on a stop signal ends the capture cleanly, whatever step it comes in
	catch_stop_signals();
	ProgressFile progress_file;
	if(!opt.progress.empty() && !progress_file.open(opt.progress, opt.force, &error)) {
		return fail(error);
	}
	CaptureOutput output(opt);
	// the stream keeps the real standard output; what the libraries print goes elsewhere
	if(!output.claim_standard_output(&error)) return fail(error);
	if(opt.quiet && !silence_standard_output(&error)) return fail(error);
	// a dead ffmpeg shows as EPIPE on the next write, not as a signal that ends the capture
	signal(SIGPIPE, SIG_IGN);

	if(opt.joining) {
		long frames;
		float duration;
		if(!read_show_length(&duration)) {
			return fail("cannot read the timeline " + std::string(show_script_file) +
			            data_folder_hint());
		}
		if(!join_segments({opt.join, output, show_music_file, duration, "", false, &stop_signal},
		                  &frames, &error)) {
			return fail("--join: " + error, stop_signal ? stopped_status() : 1);
		}
		if(!opt.quiet) {
			fprintf(stderr, "gourdfall-capture: %ld frames joined into %s\n", frames,
			        opt.output.c_str());
			output.print_summary();
		}
		return 0;
	}

	int status;
	if(!output.check(&error, &status)) return fail(error, status);

	float duration;
	if(!read_show_length(&duration)) {
		return fail("cannot read the timeline " + std::string(show_script_file) +
		            data_folder_hint());
	}
	CaptureStretch whole = make_stretch(opt.from, opt.to, opt.fps, duration);
	if(whole.frames == 0) {
		return fail("--from " + number_text(opt.from) + ": the show ends at " +
		                number_text(duration) + " s",
		            2);
	}
	if(opt.segments > whole.frames) {
		return fail("--segment " + std::to_string(opt.segment) + "/" +
		                std::to_string(opt.segments) + ": the stretch has only " +
		                std::to_string(whole.frames) + " frames",
		            2);
	}
	if(opt.preset == Preset::party && !opt.segments) {
		for(const std::string &w : party_rule_warnings(opt.width, opt.height, opt.fps, opt.bitrate))
			fprintf(stderr, "gourdfall-capture: warning: %s\n", w.c_str());
	}
	// one capture spread over processes side by side; a stretch of one frame is not split
	int jobs = (int)std::min<long>(opt.jobs ? opt.jobs : default_jobs(whole), whole.frames);
	if(!opt.segments && jobs > 1) {
		return capture_in_jobs(output, opt, whole, duration, jobs, show_music_file, &stop_signal,
		                       progress_file);
	}
	CaptureStretch stretch = opt.segments ? whole.segment(opt.segment - 1, opt.segments) : whole;

	SoundtrackReader audio;
	if(!audio.open(show_music_file)) {
		return fail("cannot decode the soundtrack " + std::string(show_music_file) + ": " +
		            audio.failure_reason() + data_folder_hint());
	}

	if(!output.open(whole, stretch, audio.channels(), audio.rate(), &error)) return fail(error);

	std::string which;
	if(!create_capture_context(argc, argv, &which, &error)) return fail(error);
	if(!opt.quiet) fprintf(stderr, "gourdfall-capture: %s\n", which.c_str());

	Capture cap = {opt, stretch, audio, output, progress_file, {}, 0, 0};
	status = capture_show(cap);
	destroy_capture_context();
	return status;
}
