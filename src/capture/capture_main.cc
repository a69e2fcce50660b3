// gourdfall-capture: the show rendered offline, frame by frame at exact show times, through
// the show's own world and frame function, to a video (through ffmpeg) or to PNG frames and
// a WAV; in one process, in several side by side, or one segment of several to be joined.
// Needs no display. Exit status: 0 done, 1 failed, 2 bad option, 128 + the signal's
// number when stopped by Ctrl-C (130), SIGTERM (143) or SIGHUP (129).
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <GL/glew.h>

#include "capture_audio.h"
#include "capture_context.h"
#include "capture_encoder.h"
#include "capture_framebuffer.h"
#include "capture_jobs.h"
#include "capture_join.h"
#include "capture_options.h"
#include "capture_output.h"
#include "capture_progress.h"
#include "capture_quiet.h"
#include "capture_readback.h"
#include "capture_signals.h"
#include "capture_timing.h"
#include "capture_writer.h"
#include "demo_frame.h"
#include "demo_memory.h"
#include "demo_state.h"
#include "demo_world.h"
#include "dsys.h"

static const std::string data_hint = "run from the folder that holds data/ and sdr/";
static const char *const script_file = "data/demo.script";
static const char *const soundtrack_file = "data/duskmoor.ogg";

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

// The show's length, from its timeline, before any heavy work.
static bool read_show_length(float *duration)
{
	dsys_demo *script = dsys_open(script_file);
	if(!script) return false;
	*duration = dsys_duration(script);
	dsys_close(script);
	return true;
}

struct Capture {
	const CaptureOptions &opt;
	const CaptureStretch &stretch;
	SoundtrackReader &audio;
	CaptureOutput &output;
	std::string error;
	long frames = 0;
	double seconds = 0;
};

// The frame loop: draw frame k at its show time into the framebuffer, start reading it
// back, and hand the frame read `depth` frames ago to the writer thread.
static bool render_frames(Capture &cap)
{
	size_t frame_bytes = (size_t)cap.opt.width * cap.opt.height * 4;
	PixelReadback readback(cap.opt.width, cap.opt.height);
	FrameWriter writer(&cap.output.sink(), &cap.audio, cap.stretch, frame_bytes,
	                   readback.depth() + 1);
	ProgressLine progress(cap.stretch.frames, cap.opt.quiet);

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
		readback.start();
		if(readback.pending() == readback.depth()) ok = deliver_oldest();
		progress.update(writer.frames_written());
	}
	while(ok && readback.pending())
		ok = deliver_oldest();

	bool written = writer.finish();
	cap.frames = writer.frames_written();
	cap.seconds = progress.elapsed();
	progress.finish(cap.frames);
	if(!written && cap.error.empty()) cap.error = writer.error();
	return ok && written;
}

// Builds the show's world into the current framebuffer and renders the stretch.
static int build_and_render(Capture &cap)
{
	const CaptureOptions &opt = cap.opt;
	HeldMessages notes; // the libraries' notes, shown with -q only if the world fails
	std::string error;
	if(opt.quiet && !notes.hold(&error)) return fail(error);
	bool built = init_world();
	notes.release(!built);
	if(!built) return fail("the show's world could not be built (see above); " + data_hint);
	set_projection(opt.width, opt.height);
	draw_as_in_a_window();
	// timeline time 0 is show time 0, as it is the live show's first frame
	dsys_update(demo, dsys_msec_to_dtime(0));
	if(!cap.audio.skip(cap.stretch.sample_at(0, cap.audio.rate()), &stop_signal) && !stop_signal) {
		return fail("the soundtrack " + std::string(soundtrack_file) + " gave no samples");
	}
	if(stop_signal) {
		return fail(stopped_by_what() + " before the first frame (" +
		                cap.output.left_after_failure(0) + ")",
		            stopped_status());
	}
	if(!cap.output.start(&error)) return fail(error);

	// an interrupted capture still ends whole and playable, so it goes in place too
	bool ok = render_frames(cap) && cap.output.commit(&cap.error);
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
	}
	return 0;
}

// Everything that needs the GL context, which outlives the objects made here.
static int capture_show(Capture &cap)
{
	const CaptureOptions &opt = cap.opt;
	int max_width, max_height;
	max_capture_size(&max_width, &max_height);
	if(opt.width > max_width || opt.height > max_height) {
		return fail("--size " + std::to_string(opt.width) + "x" + std::to_string(opt.height) +
		                ": larger than this driver's largest frame, " + std::to_string(max_width) +
		                "x" + std::to_string(max_height),
		            2);
	}
	CaptureFramebuffer framebuffer;
	std::string error;
	if(!framebuffer.create(opt.width, opt.height, &error)) return fail(error);

	int status = build_and_render(cap);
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
	// from here on a stop signal ends the capture cleanly, whatever step it comes in
	catch_stop_signals();
	// the stream keeps the real standard output; what the libraries print goes elsewhere
	if(opt.png_dir.empty() && opt.output == "-" && !reserve_stdout_for_stream(&error)) {
		return fail(error);
	}
	if(opt.quiet && !silence_standard_output(&error)) return fail(error);
	// a dead ffmpeg shows as EPIPE on the next write, not as a signal that ends the capture
	signal(SIGPIPE, SIG_IGN);

	if(opt.joining) {
		long frames;
		float duration;
		if(!read_show_length(&duration)) {
			return fail("cannot read the timeline " + std::string(script_file) + "; " + data_hint);
		}
		if(!join_segments({opt.join, opt.output, soundtrack_file, duration, "", opt.force, false,
		                   &stop_signal},
		                  &frames, &error)) {
			return fail("--join: " + error, stop_signal ? stopped_status() : 1);
		}
		if(!opt.quiet) {
			fprintf(stderr, "gourdfall-capture: %ld frames joined into %s\n", frames,
			        opt.output.c_str());
		}
		return 0;
	}

	CaptureOutput output(opt);
	int status;
	if(!output.check(&error, &status)) return fail(error, status);

	float duration;
	if(!read_show_length(&duration)) {
		return fail("cannot read the timeline " + std::string(script_file) + "; " + data_hint);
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
	// one capture spread over processes side by side; a stretch of one frame is not split
	int jobs = (int)std::min<long>(opt.jobs ? opt.jobs : default_jobs(whole), whole.frames);
	if(!opt.segments && jobs > 1) {
		return capture_in_jobs(opt, whole, duration, jobs, soundtrack_file, &stop_signal);
	}
	CaptureStretch stretch = opt.segments ? whole.segment(opt.segment - 1, opt.segments) : whole;

	SoundtrackReader audio;
	if(!audio.open(soundtrack_file)) {
		return fail("cannot decode the soundtrack " + std::string(soundtrack_file) + "; " +
		            data_hint);
	}

	if(!output.open(whole, stretch, audio.channels(), audio.rate(), &error)) return fail(error);

	std::string which;
	if(!create_capture_context(argc, argv, &which, &error)) return fail(error);
	if(!opt.quiet) fprintf(stderr, "gourdfall-capture: %s\n", which.c_str());

	Capture cap = {opt, stretch, audio, output, {}, 0, 0};
	status = capture_show(cap);
	destroy_capture_context();
	return status;
}
