// Encodes a sine tone as Ogg Vorbis: the analysis loop of libvorbisenc, one page stream.
#include "ogg_fixture.h"

#include <math.h>
#include <stdio.h>

#include <vorbis/vorbisenc.h>

static void write_pages(ogg_stream_state *os, FILE *fp, bool flush)
{
	ogg_page page;
	while(flush ? ogg_stream_flush(os, &page) : ogg_stream_pageout(os, &page)) {
		fwrite(page.header, 1, page.header_len, fp);
		fwrite(page.body, 1, page.body_len, fp);
	}
}

bool write_ogg_tone(const std::string &path, const ToneFile &tone)
{
	vorbis_info vi;
	vorbis_info_init(&vi);
	if(vorbis_encode_init_vbr(&vi, tone.channels, tone.rate, 0.5f) != 0) {
		vorbis_info_clear(&vi);
		return false;
	}
	FILE *fp = fopen(path.c_str(), "wb");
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
	ogg_stream_init(&os, 1);

	ogg_packet header, header_comm, header_code;
	vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
	ogg_stream_packetin(&os, &header);
	ogg_stream_packetin(&os, &header_comm);
	ogg_stream_packetin(&os, &header_code);
	write_pages(&os, fp, true); // audio starts on a fresh page

	const long chunk = 1024;
	long written = 0;
	bool eos = false;
	while(!eos) {
		long n = tone.frames - written < chunk ? tone.frames - written : chunk;
		if(n > 0) {
			float **buf = vorbis_analysis_buffer(&vd, (int)n);
			for(long i = 0; i < n; i++) {
				double t = (double)(written + i) / tone.rate;
				float s = tone.amplitude * (float)sin(2.0 * M_PI * tone.frequency * t);
				for(int c = 0; c < tone.channels; c++)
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
