// Encodes a signal as Ogg Vorbis: the analysis loop of libvorbisenc, one page stream.
#include "ogg_fixture.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <vorbis/vorbisenc.h>

// Turns a function of the frame number into an Ogg Vorbis file. write_ogg_tone wraps a sine in an
// OggSignal and hands it to write_ogg, which sends three headers and then the samples through
// libvorbis as packets, and the packets through write_pages into the file. The library states are
// set up in order of dependence and cleared in reverse.
static void write_pages(ogg_stream_state *os, FILE *fp, bool flush)
{
	ogg_page page;
	// pageout yields a page only once enough data has gathered; flush also forces out a
	// part-filled one.
	while(flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
		fwrite(page.header, 1, page.header_len, fp);
		fwrite(page.body, 1, page.body_len, fp);
	}
}

float noise_at(long frame, float amplitude)
{
	// a 64-bit mix of the frame number: no period within any file the tests make
	uint64_t x = (uint64_t)frame * 0x9e3779b97f4a7c15ull;
	x ^= x >> 31;
	x *= 0xbf58476d1ce4e5b9ull;
	x ^= x >> 29;
	// The top 53 bits make a fraction in [0, 1), stretched to [-1, 1): frame 0 mixes to 0 and
	// gives -amplitude.
	return amplitude * (float)((double)(x >> 11) / (double)(1ull << 53) * 2.0 - 1.0);
}

bool write_ogg_tone(const std::string &path, const ToneFile &tone)
{
	OggSignal sine = {tone.channels, tone.rate, tone.frames, [&](long i) {
		                  double t = (double)i / tone.rate;
		                  return tone.amplitude * (float)sin(2.0 * M_PI * tone.frequency * t);
	                  }};
	return write_ogg(path, sine);
}

bool write_ogg(const std::string &path, const OggSignal &signal, bool append)
{
	vorbis_info vi;
	vorbis_info_init(&vi);
	if(vorbis_encode_init_vbr(&vi, signal.channels, signal.rate, 0.5f) != 0) {
		vorbis_info_clear(&vi);
		return false;
	}
	FILE *fp = fopen(path.c_str(), append ? "ab" : "wb");
	if(!fp) {
		vorbis_info_clear(&vi);
		return false;
	}

	vorbis_comment vc;
	vorbis_comment_init(&vc);
	vorbis_dsp_state vd;
	vorbis_analysis_init(&vd, &vi);
	vorbis_block vb;
	vorbis_block_init(&vd, &vb);
	ogg_stream_state os;
	ogg_stream_init(&os, signal.serial);

	ogg_packet header, header_comm, header_code;
	vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
	// the identification header holds the channels at byte 11, then the rate as 32 bits,
	// little-endian
	if(signal.stated_channels) header.packet[11] = (unsigned char)signal.stated_channels;
	// Done before packetin copies the packet: 1000000 is stored as the bytes 40 42 0f 00 in hex.
	if(signal.stated_rate) {
		for(int b = 0; b < 4; b++)
			header.packet[12 + b] = (unsigned char)(signal.stated_rate >> (8 * b));
	}
	ogg_stream_packetin(&os, &header);
	ogg_stream_packetin(&os, &header_comm);
	ogg_stream_packetin(&os, &header_code);
	write_pages(&os, fp, true); // audio starts on a fresh page

	const long chunk = 1024;
	long written = 0;
	bool eos = false;
	while(!eos) {
		// 2500 frames go in as 1024, 1024, 452 and then 0; the 0 makes the encoder give out its
		// last packet, whose e_o_s ends the loop.
		long n = signal.frames - written < chunk ? signal.frames - written : chunk;
		if(n > 0) {
			float **buf = vorbis_analysis_buffer(&vd, (int)n);
			for(long i = 0; i < n; i++) {
				float s = signal.sample(written + i);
				for(int c = 0; c < signal.channels; c++)
					buf[c][i] = s;
			}
			written += n;
		}
		vorbis_analysis_wrote(&vd, (int)n); // 0 marks the end

		while(vorbis_analysis_blockout(&vd, &vb) == 1) {
			vorbis_analysis(&vb, 0);
			vorbis_bitrate_addblock(&vb);
			ogg_packet op;
			while(vorbis_bitrate_flushpacket(&vd, &op)) {
				ogg_stream_packetin(&os, &op);
				write_pages(&os, fp, false);
				if(op.e_o_s) eos = true;
			}
		}
	}
	write_pages(&os, fp, true);

	ogg_stream_clear(&os);
	vorbis_block_clear(&vb);
	vorbis_dsp_clear(&vd);
	vorbis_comment_clear(&vc);
	vorbis_info_clear(&vi);
	return fclose(fp) == 0;
}
