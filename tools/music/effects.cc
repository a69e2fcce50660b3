// Reverb, delay, ducking and limiting for the soundtrack's mix.
#include "effects.h"

#include "arrangement.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Processes whole tracks, not a live stream. The reverb feeds a mono sum through parallel combs
// and then serial allpasses, once for each side. Reverb and delay return new buffers, while the
// gain curve, the DC filter and the limiter change theirs in place. A duck curve has no effect
// until apply_gain_curve multiplies it in, and master scans for the peak first, so it needs the
// finished mix.
class Comb {
  public:
	explicit Comb(int len) : buf(len, 0.0f) {}
	float process(float in, float feedback, float damping)
	{
		// The slot is read before it is overwritten, which makes the delay exactly the buffer's
		// length. The low-pass sits inside the loop, so treble fades faster with each pass;
		// feedback must stay below 1 for the tail to die away.
		float out = buf[pos];
		filtered = out * (1.0f - damping) + filtered * damping;
		buf[pos] = in + filtered * feedback;
		pos = (pos + 1) % buf.size();
		return out;
	}

  private:
	std::vector<float> buf;
	size_t pos = 0;
	float filtered = 0.0f;
};

class Allpass {
  public:
	explicit Allpass(int len) : buf(len, 0.0f) {}
	float process(float in)
	{
		float delayed = buf[pos];
		buf[pos] = in + delayed * 0.5f;
		pos = (pos + 1) % buf.size();
		return delayed - in;
	}

  private:
	std::vector<float> buf;
	size_t pos = 0;
};

// Tunings of the classic Freeverb at 44.1 kHz; the right channel is spread by 23.
const int comb_lengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int allpass_lengths[4] = {556, 441, 341, 225};
const int stereo_spread = 23;

// The spread lengthens each delay line, so the two sides ring differently although both get the
// same mono input: the first comb is 1116 samples on the left and 1139 on the right.
void reverb_channel(const std::vector<float> &in, std::vector<float> &out, int spread, float room,
                    float damping)
{
	std::vector<Comb> combs;
	std::vector<Allpass> allpasses;
	for(int len : comb_lengths)
		combs.emplace_back(len + spread);
	for(int len : allpass_lengths)
		allpasses.emplace_back(len + spread);
	for(size_t i = 0; i < in.size(); i++) {
		// Makes room for the sum of eight resonating combs. With room at 0.8, each raises a steady
		// input 5 times, so together they give 40 * 0.015 = 0.6 of it.
		float x = in[i] * 0.015f;
		float sum = 0.0f;
		for(Comb &c : combs)
			sum += c.process(x, room, damping);
		for(Allpass &a : allpasses)
			sum = a.process(sum);
		out[i] = sum;
	}
}

} // namespace

StereoBuffer reverb(const StereoBuffer &send, float room, float damping)
{
	StereoBuffer wet(send.size());
	std::vector<float> mono(send.size());
	for(long i = 0; i < send.size(); i++)
		mono[i] = 0.5f * (send.left[i] + send.right[i]);
	reverb_channel(mono, wet.left, 0, room, damping);
	reverb_channel(mono, wet.right, stereo_spread, room, damping);
	return wet;
}

StereoBuffer ping_pong_delay(const StereoBuffer &src, double delay_sec, float feedback)
{
	StereoBuffer echoes(src.size());
	long delay = seconds_to_frame(delay_sec);
	SvFilter tone_l, tone_r;
	// Starting at delay keeps i - delay from going negative and leaves the time before the first
	// echo silent. A hit on the left returns on the right after one delay, then on the left after
	// two, scaled by feedback.
	for(long i = delay; i < src.size(); i++) {
		// each echo crosses to the other side and loses some treble
		float into_l = src.right[i - delay] + echoes.right[i - delay] * feedback;
		float into_r = src.left[i - delay] + echoes.left[i - delay] * feedback;
		tone_l.process(into_l, 3500.0, 0.7);
		tone_r.process(into_r, 3500.0, 0.7);
		echoes.left[i] = tone_l.low;
		echoes.right[i] = tone_r.low;
	}
	return echoes;
}

std::vector<float> duck_curve(long frames, const std::vector<double> &kick_times, float depth)
{
	std::vector<float> gain(frames, 1.0f);
	for(double kick : kick_times) {
		long first = seconds_to_frame(kick);
		long len = seconds_to_frame(0.35);
		for(long i = 0; i < len && first + i < frames; i++) {
			if(first + i < 0) continue;
			double t = static_cast<double>(i) / arrangement::sample_rate;
			// The 10 ms ramp avoids a click at the onset. With a depth of 0.5 the gain is about
			// 0.55 at 10 ms and back to 0.95 at 200 ms.
			double dip = depth * std::min(1.0, t / 0.01) * std::exp(-t / 0.09);
			// Where two kicks overlap the deeper dip wins; they do not multiply.
			gain[first + i] = std::min(gain[first + i], static_cast<float>(1.0 - dip));
		}
	}
	return gain;
}

void apply_gain_curve(StereoBuffer &buf, const std::vector<float> &gain)
{
	long n = std::min(buf.size(), static_cast<long>(gain.size()));
	for(long i = 0; i < n; i++) {
		buf.left[i] *= gain[i];
		buf.right[i] *= gain[i];
	}
}

void remove_dc(StereoBuffer &buf)
{
	const double coeff = std::exp(-two_pi * 20.0 / arrangement::sample_rate);
	for(std::vector<float> *ch : {&buf.left, &buf.right}) {
		double prev_in = 0.0, prev_out = 0.0;
		for(float &s : *ch) {
			// A constant input cancels in s - prev_in, and what remains of the output decays by
			// coeff, about 0.997, per sample.
			double out = s - prev_in + coeff * prev_out;
			prev_in = s;
			prev_out = out;
			s = static_cast<float>(out);
		}
	}
}

namespace {

// Sliding minimum over [i - radius, i + radius] (monotonic deque).
std::vector<float> sliding_min(const std::vector<float> &v, long radius)
{
	long n = static_cast<long>(v.size());
	std::vector<float> out(n);
	std::deque<long> window;
	long next = 0;
	for(long i = 0; i < n; i++) {
		for(; next < n && next <= i + radius; next++) {
			// An older value that is not smaller can never be the minimum again, since the newer
			// one stays in the window longer. Values therefore rise from front to back, and the
			// front is the minimum.
			while(!window.empty() && v[window.back()] >= v[next])
				window.pop_back();
			window.push_back(next);
		}
		while(window.front() < i - radius)
			window.pop_front();
		out[i] = v[window.front()];
	}
	return out;
}

} // namespace

void master(StereoBuffer &buf, double drive_db, double ceiling_db)
{
	long n = buf.size();
	float peak = 0.0f;
	for(long i = 0; i < n; i++)
		peak = std::max({peak, std::fabs(buf.left[i]), std::fabs(buf.right[i])});
	// Silence has no peak to scale by, and the division below would fail.
	if(peak <= 0.0f) return;

	const float ceiling = static_cast<float>(std::pow(10.0, ceiling_db / 20.0));
	const float drive = static_cast<float>(ceiling * std::pow(10.0, drive_db / 20.0) / peak);
	std::vector<float> needed(n);
	for(long i = 0; i < n; i++) {
		// The louder side sets one gain for both, so limiting does not shift the stereo image.
		float level = drive * std::max(std::fabs(buf.left[i]), std::fabs(buf.right[i]));
		needed[i] = level > ceiling ? ceiling / level : 1.0f;
	}

	// Every minimum within the look-ahead covers sample i, so their average never
	// exceeds what i needs, and the curve has no steps.
	const long lookahead = seconds_to_frame(0.004);
	std::vector<float> held = sliding_min(needed, lookahead);
	std::vector<float> gain(n);
	double sum = 0.0;
	long half = lookahead / 2;
	// Starting at -half fills the running sum before the first output. At i = 0 it holds held[0]
	// to held[half], and lo and hi shrink the divisor to match at both ends.
	for(long i = -half; i < n; i++) {
		if(i + half < n) sum += held[i + half];
		if(i - half - 1 >= 0) sum -= held[i - half - 1];
		if(i < 0) continue;
		long lo = std::max(0L, i - half), hi = std::min(n - 1, i + half);
		gain[i] = static_cast<float>(sum / (hi - lo + 1));
	}
	// slow recovery after a peak, never above what the curve allows
	const float recovery = static_cast<float>(1.0 / seconds_to_frame(0.08));
	float g = 1.0f;
	for(long i = 0; i < n; i++) {
		// The gain drops at once with the curve but closes only a small part of its gap to 1 per
		// sample: about 37% of the gap is left after 80 ms.
		g = std::min(gain[i], g + recovery * (1.0f - g) + 1e-7f);
		buf.left[i] *= drive * g;
		buf.right[i] *= drive * g;
	}
}
