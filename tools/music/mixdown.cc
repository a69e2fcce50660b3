// Bus levels, sends, ducking and mastering of the soundtrack.
#include "mixdown.h"

#include "arrangement.h"
#include "effects.h"

#include <algorithm>

namespace {

// The last half second goes to silence, so the loop restarts without a click.
void fade_tail(StereoBuffer &buf, double fade_sec)
{
	long fade = seconds_to_frame(fade_sec);
	long first = buf.size() - fade;
	for(long i = std::max(0L, first); i < buf.size(); i++) {
		float g = static_cast<float>(buf.size() - 1 - i) / fade;
		buf.left[i] *= g;
		buf.right[i] *= g;
	}
}

} // namespace

StereoBuffer mixdown(Buses &b)
{
	long frames = b.pad.size();
	std::vector<float> duck = duck_curve(frames, b.kick_times, 0.45f);
	apply_gain_curve(b.pad, duck);
	apply_gain_curve(b.arp, duck);

	StereoBuffer echoes = ping_pong_delay(b.lead, 0.75 * arrangement::beat_sec, 0.38f);
	StereoBuffer arp_echoes = ping_pong_delay(b.arp, 0.5 * arrangement::beat_sec, 0.25f);

	StereoBuffer send(frames);
	send.mix(b.pad, 0.5f);
	send.mix(b.lead, 0.6f);
	send.mix(echoes, 0.4f);
	send.mix(b.arp, 0.5f);
	send.mix(b.drums, 0.15f);
	send.mix(b.fx, 0.4f);
	StereoBuffer room = reverb(send, 0.86f, 0.35f);

	StereoBuffer out(frames);
	out.mix(b.pad, 0.55f);
	out.mix(b.bass, 1.2f);
	out.mix(b.lead, 1.6f);
	out.mix(echoes, 0.3f);
	out.mix(b.arp, 1.6f);
	out.mix(arp_echoes, 0.35f);
	out.mix(b.drums, 0.8f);
	out.mix(b.fx, 1.0f);
	out.mix(room, 0.9f);

	remove_dc(out);
	// vorbis adds about a decibel to the peaks; the decoded track peaks near -1 dBFS
	master(out, 5.0, -1.9);
	fade_tail(out, 0.5);
	return out;
}
