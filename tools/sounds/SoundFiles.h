#pragma once
// Writers for the generated clips: 16-bit WAV, MP3 through libmp3lame, Ogg Vorbis through libvorbisenc.
#include "Synth.h"

#include <string>

namespace tools::sound {

bool writeWav(const std::string& PATH, const Mono& SAMPLES, int SAMPLE_RATE = RATE);
bool writeMp3(const std::string& PATH, const Stereo& SAMPLES, int KBPS, int SAMPLE_RATE = RATE);
// QUALITY is Vorbis's -0.1..1 scale.
bool writeOgg(const std::string& PATH, const Mono& SAMPLES, double QUALITY, int SAMPLE_RATE = RATE);

} // namespace tools::sound
