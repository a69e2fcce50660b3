// OpenAL Soft's wave backend writes the mix to its file as it mixes, in real time: the file's
// growth is the mixer's clock. A test that waits for sound to play waits on that clock, not
// on the wall's, which runs on while a loaded machine mixes late.
#ifndef TESTS_WAVE_CLOCK_H_
#define TESTS_WAVE_CLOCK_H_

#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

class WaveClock {
  public:
	// Counts from what the file at `path` holds now; make it once the device is open.
	explicit WaveClock(std::string path) : path(std::move(path)) { restart(); }

	void restart() { start_bytes = bytes(); }

	// Seconds of the mix written since the clock started; 0 before the header is.
	double seconds() const
	{
		long rate = 0, block = 0;
		if(!format(&rate, &block)) return 0;
		return double((bytes() - start_bytes) / block) / rate;
	}

	// Waits until `secs` more of the mix are written; false after a minute, however loaded
	// the machine, when the backend writes nothing.
	bool wait(double secs) const
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while(seconds() < secs) {
			if(std::chrono::steady_clock::now() > deadline) return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

  private:
	long bytes() const
	{
		struct stat st;
		return stat(path.c_str(), &st) == 0 ? (long)st.st_size : 0;
	}

	// The rate and the bytes per frame from the format chunk, which comes first.
	bool format(long *rate, long *block) const
	{
		unsigned char h[36];
		FILE *fp = fopen(path.c_str(), "rb");
		if(!fp) return false;
		bool whole = fread(h, 1, sizeof h, fp) == sizeof h;
		fclose(fp);
		if(!whole) return false;
		*rate = h[24] | h[25] << 8 | h[26] << 16 | (long)h[27] << 24;
		*block = h[32] | h[33] << 8;
		return *rate > 0 && *block > 0;
	}

	std::string path;
	long start_bytes = 0;
};

#endif
