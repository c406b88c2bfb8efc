/*
 * Writes sample buffers to disk as 16-bit WAV, MP3 through LAME or Ogg Vorbis through libvorbis.
 * Each writer opens its file with openForWrite, encodes the samples in order and returns false
 * when opening, encoder setup or a checked write fails. The File handle closes the file on every
 * return path, so a failed call can leave a partial file behind.
 */
#include "SoundFiles.h"

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace tools::sound {

namespace {

// The result of fclose is dropped, which is why writeMp3 and writeOgg call fflush themselves to
// report late write errors.
struct FileCloser {
    void operator()(FILE* F) const { std::fclose(F); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Read access too: lame rewrites its info frame at the start once the stream is done.
File openForWrite(const std::string& PATH) {
    // A folder error is ignored here: a bare file name has no parent to create, and a real problem
    // shows up when fopen fails.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(PATH).parent_path(), ec);
    File f(std::fopen(PATH.c_str(), "w+b"));
    if (!f) std::fprintf(stderr, "sounds: cannot write %s\n", PATH.c_str());
    return f;
}

// Low byte first whatever the host's byte order, as WAV needs; put32 builds on it, so 0x12345678
// becomes 78 56 34 12.
void put16(std::string& OUT, uint32_t V) {
    OUT.push_back(char(V & 0xff));
    OUT.push_back(char((V >> 8) & 0xff));
}
void put32(std::string& OUT, uint32_t V) {
    put16(OUT, V & 0xffff);
    put16(OUT, V >> 16);
}

int16_t toPcm(float V) {
    // Clamping comes first so loud samples flatten instead of wrapping round: 1.5 gives 32767 and
    // -1.5 gives -32767.
    double s = std::clamp(double(V), -1.0, 1.0) * 32767.0;
    return int16_t(std::lround(s));
}

} // namespace

bool writeWav(const std::string& PATH, const Mono& SAMPLES, int SAMPLE_RATE) {
    File f = openForWrite(PATH);
    if (!f) return false;
    uint32_t dataBytes = uint32_t(SAMPLES.size() * 2);
    std::string head = "RIFF";
    // The RIFF size counts everything after its own field: 36 header bytes plus the data. 44100
    // samples give 88200 data bytes and a size of 88236.
    put32(head, 36 + dataBytes);
    head += "WAVEfmt ";
    put32(head, 16);
    put16(head, 1); // PCM
    put16(head, 1); // mono
    put32(head, uint32_t(SAMPLE_RATE));
    put32(head, uint32_t(SAMPLE_RATE * 2));
    put16(head, 2);
    put16(head, 16);
    head += "data";
    put32(head, dataBytes);
    std::string body;
    body.reserve(dataBytes);
    for (float v : SAMPLES)
        put16(body, uint16_t(toPcm(v)));
    return std::fwrite(head.data(), 1, head.size(), f.get()) == head.size() &&
           std::fwrite(body.data(), 1, body.size(), f.get()) == body.size();
}

bool writeMp3(const std::string& PATH, const Stereo& SAMPLES, int KBPS, int SAMPLE_RATE) {
    File f = openForWrite(PATH);
    if (!f) return false;
    // Declared after f, so the encoder is closed before the file on every return.
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (!lame) return false;
    lame_set_in_samplerate(lame.get(), SAMPLE_RATE);
    lame_set_out_samplerate(lame.get(), SAMPLE_RATE);
    lame_set_num_channels(lame.get(), 2);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_brate(lame.get(), KBPS);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 1); // the info frame carries the encoder delay for gapless looping
    // The settings above take effect here, so they must all come before this call.
    if (lame_init_params(lame.get()) < 0) {
        std::fprintf(stderr, "sounds: lame rejected its settings\n");
        return false;
    }
    const size_t CHUNK = 8192;
    // Room for LAME's worst case, 1.25 bytes per sample plus 7200: 17440 bytes for a full chunk.
    std::vector<unsigned char> out(CHUNK * 5 / 4 + 7200);
    for (size_t at = 0; at < SAMPLES.size(); at += CHUNK) {
        int n = int(std::min(CHUNK, SAMPLES.size() - at));
        // Zero bytes is a normal result while the encoder is still filling a frame; only a
        // negative count is an error. The right channel is read over the same range as the left,
        // so it must be at least as long.
        int bytes = lame_encode_buffer_ieee_float(lame.get(), SAMPLES.left.data() + at,
                                                  SAMPLES.right.data() + at, n, out.data(), int(out.size()));
        if (bytes < 0) return false;
        if (std::fwrite(out.data(), 1, size_t(bytes), f.get()) != size_t(bytes)) return false;
    }
    // Pushes out the samples still held in the encoder; without it the end of the sound would be
    // lost.
    int bytes = lame_encode_flush(lame.get(), out.data(), int(out.size()));
    if (bytes < 0 || std::fwrite(out.data(), 1, size_t(bytes), f.get()) != size_t(bytes)) return false;
    // Goes back to fill in the info frame at the start, so it has to follow the last audio write.
    lame_mp3_tags_fid(lame.get(), f.get());
    return std::fflush(f.get()) == 0;
}

bool writeOgg(const std::string& PATH, const Mono& SAMPLES, double QUALITY, int SAMPLE_RATE) {
    File f = openForWrite(PATH);
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, SAMPLE_RATE, float(QUALITY)) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "skidloop-tools");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5ced1007); // a fixed serial keeps the output identical between builds
    // From here on failures only clear ok, with no early return, so the cleanup at the end always
    // runs. Once a write fails, writePage skips the rest.
    bool ok = true;
    auto writePage = [&](const ogg_page& PAGE) {
        ok = ok && std::fwrite(PAGE.header, 1, size_t(PAGE.header_len), f.get()) == size_t(PAGE.header_len);
        ok = ok && std::fwrite(PAGE.body, 1, size_t(PAGE.body_len), f.get()) == size_t(PAGE.body_len);
    };
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // Flushing now forces the three headers out, so audio starts on a fresh page as Vorbis in Ogg
    // requires.
    while (ogg_stream_flush(&os, &page) != 0)
        writePage(page);

    const size_t CHUNK = 4096;
    size_t at = 0;
    bool eos = false;
    while (!eos && ok) {
        size_t n = std::min(CHUNK, SAMPLES.size() - at);
        // Writing zero samples tells libvorbis the input has ended. 10000 samples go in as 4096,
        // 4096 and 1808, then 0; an empty buffer comes straight here.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            std::copy(SAMPLES.begin() + long(at), SAMPLES.begin() + long(at + n), buffer[0]);
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        // One chunk can yield several blocks or none, so each stage is drained before more samples
        // go in.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) {
                    writePage(page);
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // If no end page came out above, the remaining packets are flushed and the loop ends, so
        // the end of input is signalled only once.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0)
                writePage(page);
            eos = true;
        }
    }
    // Cleared in reverse order of setup, because the block uses vd and vd uses vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok && std::fflush(f.get()) == 0;
}

} // namespace tools::sound
