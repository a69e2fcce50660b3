// Ogg Vorbis encoding of the soundtrack: analysis in blocks, pages to a file.
#include "vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A fixed stream serial keeps the file identical from run to run.
constexpr int stream_serial = 0x6475736b;
constexpr long block_frames = 4096;

// A short count from either write is a failure, and the body is not attempted if the header fails.
bool write_page(FILE *fp, const ogg_page &page)
{
	return fwrite(page.header, 1, page.header_len, fp) == static_cast<size_t>(page.header_len) &&
	       fwrite(page.body, 1, page.body_len, fp) == static_cast<size_t>(page.body_len);
}

// Owns the libvorbis and libogg state for one file, so every early return in encode() still
// releases it. Only info is valid from construction; encode() sets up the rest.
struct Encoder {
	vorbis_info info;
	vorbis_comment comment;
	vorbis_dsp_state dsp;
	vorbis_block block;
	ogg_stream_state stream;

	Encoder() { vorbis_info_init(&info); }
	~Encoder()
	{
		// Before started is set the other members hold indeterminate values, and clearing them
		// could free garbage pointers. They are cleared in reverse order of setup because the
		// block refers to dsp.
		if(started) {
			ogg_stream_clear(&stream);
			vorbis_block_clear(&block);
			vorbis_dsp_clear(&dsp);
			vorbis_comment_clear(&comment);
		}
		vorbis_info_clear(&info);
	}
	bool started = false;
};

// Moves every finished packet into the stream and writes the pages that fill.
bool drain(Encoder &enc, FILE *fp)
{
	ogg_packet packet;
	ogg_page page;
	// One submitted buffer may yield no block or several, so the loop runs until the analysis
	// needs more samples.
	while(vorbis_analysis_blockout(&enc.dsp, &enc.block) == 1) {
		// The null packet leaves the output to the bitrate calls below, which hand over the
		// finished packets.
		vorbis_analysis(&enc.block, nullptr);
		vorbis_bitrate_addblock(&enc.block);
		while(vorbis_bitrate_flushpacket(&enc.dsp, &packet)) {
			ogg_stream_packetin(&enc.stream, &packet);
			// Only pages that are full enough come out here; the remainder stays in the stream for
			// later packets or the final flush.
			while(ogg_stream_pageout(&enc.stream, &page))
				if(!write_page(fp, page)) return false;
		}
	}
	return true;
}

bool encode(Encoder &enc, FILE *fp, const StereoBuffer &buf, int rate, float quality,
            const char *title)
{
	// A refusal returns while started is still false, so only info gets cleared.
	if(vorbis_encode_init_vbr(&enc.info, 2, rate, quality) != 0) {
		fprintf(stderr, "write_ogg_vorbis: encoder does not accept quality %g\n", quality);
		return false;
	}
	vorbis_comment_init(&enc.comment);
	vorbis_comment_add_tag(&enc.comment, "TITLE", title);
	vorbis_analysis_init(&enc.dsp, &enc.info);
	vorbis_block_init(&enc.dsp, &enc.block);
	ogg_stream_init(&enc.stream, stream_serial);
	enc.started = true;

	ogg_packet header, header_comment, header_code;
	vorbis_analysis_headerout(&enc.dsp, &enc.comment, &header, &header_comment, &header_code);
	// Decoders need the three headers in this order: identification, comment, codebooks.
	ogg_stream_packetin(&enc.stream, &header);
	ogg_stream_packetin(&enc.stream, &header_comment);
	ogg_stream_packetin(&enc.stream, &header_code);
	ogg_page page;
	// audio starts on a fresh page, as decoders expect
	while(ogg_stream_flush(&enc.stream, &page))
		if(!write_page(fp, page)) return false;

	for(long pos = 0; pos < buf.size(); pos += block_frames) {
		// The last block may be short: 10000 frames go in as 4096, 4096 and 1808. An empty buffer
		// skips the loop and still gets headers and an ending.
		long n = std::min(block_frames, buf.size() - pos);
		// The library owns these channel arrays; they are filled first, then the count written is
		// reported.
		float **in = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
		memcpy(in[0], buf.left.data() + pos, n * sizeof(float));
		memcpy(in[1], buf.right.data() + pos, n * sizeof(float));
		vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
		if(!drain(enc, fp)) return false;
	}
	// Zero samples signals the end of input, which lets the following drain collect the remaining
	// blocks and mark the last packet.
	vorbis_analysis_wrote(&enc.dsp, 0);
	if(!drain(enc, fp)) return false;
	while(ogg_stream_flush(&enc.stream, &page))
		if(!write_page(fp, page)) return false;
	return true;
}

} // namespace

bool write_ogg_vorbis(const char *fname, const StereoBuffer &buf, int rate, float quality,
                      const char *title)
{
	FILE *fp = fopen(fname, "wb");
	if(!fp) {
		fprintf(stderr, "write_ogg_vorbis: failed to open %s: %s\n", fname, strerror(errno));
		return false;
	}
	Encoder enc;
	bool ok = encode(enc, fp, buf, rate, quality, title);
	// Buffered bytes may reach the disk only on closing, so a full disk can first show up here.
	// The file is closed even when encoding failed.
	if(fclose(fp) != 0) ok = false;
	if(!ok) fprintf(stderr, "write_ogg_vorbis: failed to write %s\n", fname);
	return ok;
}
