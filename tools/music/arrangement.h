// Form and timing of the soundtrack, shared by the music and the timeline
// generators so that the timeline's builds end exactly on the music's peaks.
#ifndef TOOLS_MUSIC_ARRANGEMENT_H_
#define TOOLS_MUSIC_ARRANGEMENT_H_

namespace arrangement {

constexpr int sample_rate = 44100;
constexpr double bpm = 96.0;
constexpr double beat_sec = 60.0 / bpm;    // 0.625 s
constexpr double bar_sec = 4.0 * beat_sec; // 2.5 s: every bar starts on a whole millisecond

// Sections, as the bar on which each starts.
constexpr int intro_bar = 0;
constexpr int build1_bar = 4;
constexpr int theme_bar = 12;
constexpr int break_bar = 16;
constexpr int build2_bar = 20;
constexpr int theme2_bar = 26;
constexpr int build3_bar = 30;
constexpr int climax_bar = 34;
constexpr int outro_bar = 38;
constexpr int final_chord_bar = 40;

// The whole track, final chord and its fade included.
constexpr double length_sec = 108.0;
constexpr long length_samples = static_cast<long>(length_sec * sample_rate);

// A build rises from its first bar into its peak, the downbeat of the next section.
struct Build {
	int first_bar;
	int peak_bar;
};
constexpr int num_builds = 3;
constexpr Build builds[num_builds] = {
    {build1_bar, theme_bar}, {build2_bar, theme2_bar}, {build3_bar, climax_bar}};

constexpr double bar_time(double bar)
{
	return bar * bar_sec;
}

} // namespace arrangement

#endif
