#include "SoundAmbience.h"

#include <functional>
#include <map>

namespace tools::sound {

namespace {

constexpr double LOOP_SECONDS = 16.0;
constexpr size_t LOOP = size_t(LOOP_SECONDS * AMBIENCE_RATE);
constexpr size_t FADE = size_t(1.5 * AMBIENCE_RATE);

// A slow wobble that repeats CYCLES times per loop, so it never jumps at the seam.
double cycle(size_t I, double CYCLES, double PHASE = 0) {
    return std::sin(2 * PI * CYCLES * double(I) / double(LOOP) + PHASE);
}

// Biquads take the game's 44.1 kHz rate; at half the rate every corner sits an octave lower, so ask for
// twice.
constexpr double HZ = double(RATE) / AMBIENCE_RATE;

Mono wind() {
    Mono out(LOOP + FADE);
    Rng rng(31);
    Biquad lp, lp2, whistle;
    double brown = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double gust = 0.55 + 0.3 * cycle(i, 3) + 0.15 * cycle(i, 7, 1.1);
        brown = brown * 0.985 + rng.bipolar() * 0.15;
        lp.lowpass(HZ * (300 + 900 * gust), 0.7);
        lp2.lowpass(HZ * (300 + 900 * gust), 0.7);
        whistle.bandpass(HZ * (700 + 350 * cycle(i, 5, 0.4)), 12);
        double body = lp2.process(lp.process(brown));
        double tone = whistle.process(rng.bipolar()) * std::max(0.0, gust - 0.5);
        out[i] = float((body * 1.6 + tone * 1.4) * gust);
    }
    foldLoop(out, LOOP);
    return out;
}

Mono waves() {
    Mono out(LOOP + FADE);
    Rng rng(47);
    Biquad lp, foam;
    const double BREAKERS = 3; // one wave every 5.3 s
    for (size_t i = 0; i < out.size(); i++) {
        double x = BREAKERS * double(i) / double(LOOP);
        double f = x - std::floor(x);
        // A swell rising for 70% of the cycle, breaking fast, then a slow wash out.
        double swell = f < 0.7 ? std::pow(f / 0.7, 2) : std::exp(-(f - 0.7) / 0.12);
        lp.lowpass(HZ * (250 + 2200 * swell), 0.7);
        foam.highpass(HZ * 2500, 0.7);
        double n = rng.bipolar();
        double wash = f >= 0.7 ? std::exp(-(f - 0.7) / 0.2) : 0;
        out[i] = float(lp.process(n) * (0.2 + swell) + foam.process(n) * 0.25 * wash);
    }
    foldLoop(out, LOOP);
    return out;
}

Mono city() {
    Mono out(LOOP + FADE);
    Rng rng(59);
    Biquad rumble, traffic;
    double brown = 0;
    for (size_t i = 0; i < out.size(); i++) {
        brown = brown * 0.99 + rng.bipolar() * 0.1;
        rumble.lowpass(HZ * 180, 0.7);
        double pass = 0.5 + 0.5 * cycle(i, 4) * cycle(i, 3, 0.7); // cars going by
        traffic.bandpass(HZ * (500 + 400 * pass), 0.8);
        out[i] = float(rumble.process(brown) * 2.5 + traffic.process(rng.bipolar()) * 0.35 * pass);
    }
    // Far-off horns: two short honks, quiet, at fixed places in the loop.
    for (double start : {3.1, 3.35, 10.7}) {
        size_t s0 = size_t(start * AMBIENCE_RATE);
        double phase = 0;
        for (size_t k = 0; k < size_t(0.18 * AMBIENCE_RATE); k++) {
            double t = double(k) / AMBIENCE_RATE;
            phase += 415.0 / AMBIENCE_RATE;
            phase -= std::floor(phase);
            double env = std::min(1.0, t / 0.01) * std::min(1.0, (0.18 - t) / 0.03);
            out[s0 + k] += float(0.06 * env * pulseBlep(phase, 415.0 / AMBIENCE_RATE, 0.5));
        }
    }
    foldLoop(out, LOOP);
    return out;
}

Mono crickets() {
    Mono out(LOOP + FADE, 0.0f);
    Rng rng(71);
    Biquad hiss;
    for (size_t i = 0; i < out.size(); i++) {
        hiss.lowpass(HZ * 1200, 0.7);
        out[i] = float(hiss.process(rng.bipolar()) * 0.03);
    }
    foldLoop(out, LOOP);
    // Three crickets, each with its own pitch, chirp rate and loudness; a chirp is a train of short pulses.
    // Chirps running past the end wrap to the start.
    struct Cricket {
        double hz, every, gain;
        int pulses;
    };
    const Cricket CRICKETS[] = {{4300, 0.9, 0.5, 3}, {4700, 1.25, 0.3, 4}, {3900, 0.7, 0.18, 2}};
    for (const Cricket& c : CRICKETS) {
        double t0 = rng.range(0, c.every);
        while (t0 < LOOP_SECONDS - c.every * 0.5) {
            for (int p = 0; p < c.pulses; p++) {
                size_t s0 = size_t((t0 + p * 0.035) * AMBIENCE_RATE);
                for (size_t k = 0; k < size_t(0.022 * AMBIENCE_RATE); k++) {
                    double t = double(k) / AMBIENCE_RATE;
                    double env = std::sin(PI * t / 0.022);
                    out[(s0 + k) % LOOP] += float(c.gain * env * env * std::sin(2 * PI * c.hz * t));
                }
            }
            t0 += c.every * rng.range(0.85, 1.15);
        }
    }
    return out;
}

} // namespace

const std::vector<std::string>& ambienceNames() {
    static const std::vector<std::string> NAMES = {"wind", "waves", "city", "crickets"};
    return NAMES;
}

Mono makeAmbience(const std::string& NAME) {
    static const std::map<std::string, std::function<Mono()>> MAKERS = {
        {"wind", wind}, {"waves", waves}, {"city", city}, {"crickets", crickets}};
    auto it = MAKERS.find(NAME);
    if (it == MAKERS.end()) return {};
    Mono loop = it->second();
    normalize(loop, 0.8);
    return loop;
}

} // namespace tools::sound
