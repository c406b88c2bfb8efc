/*
 * Computes each sound effect as a mono buffer, sample by sample. makeEffect looks the id up in a
 * table of makers. A maker sizes its buffer, then either mixes notes into it with addBell and
 * addBrass or fills it directly from oscillators, filtered noise and envelopes. Both note helpers
 * add to what the buffer already holds, so notes can overlap. Gains inside a maker set only the
 * balance within its clip, because makeEffect normalizes the finished buffer last.
 */
#include "SoundEffects.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tools::sound {

namespace {

// Drops any fraction of a sample. SECONDS must not be negative, since the result is unsigned.
size_t samples(double SECONDS) {
    return size_t(SECONDS * RATE);
}

// A struck bell: two inharmonic partials with their own decays, as FM-free additive partials.
void addBell(Mono& OUT, double START, double HZ, double GAIN, double DECAY) {
    static const double RATIOS[] = {1.0, 2.0, 2.76, 4.07, 5.43};
    static const double LEVELS[] = {1.0, 0.5, 0.35, 0.2, 0.12};
    size_t s0 = samples(START);
    // A bell has no length of its own: it rings to the end of OUT, so the caller's buffer size
    // decides where the tail is cut.
    for (size_t i = s0; i < OUT.size(); i++) {
        double t = double(i - s0) / RATE;
        double v = 0;
        // Higher partials fade sooner: with DECAY 0.6 the first keeps 0.6, while the fifth gets
        // 0.6 / 3.4, about 0.18.
        for (int p = 0; p < 5; p++)
            v += LEVELS[p] * std::sin(2 * PI * HZ * RATIOS[p] * t) *
                 hitEnvelope(t, 0.002, DECAY / (1 + p * 0.6));
        OUT[i] += float(GAIN * v);
    }
}

// A bright square-ish note through a lowpass, for fanfares.
void addBrass(Mono& OUT, double START, double LENGTH, double HZ, double GAIN, double VIBRATO = 0) {
    // The extra 0.15 s leaves room for the release after LENGTH, and the min keeps a late note
    // inside the buffer.
    size_t s0 = samples(START), s1 = std::min(OUT.size(), samples(START + LENGTH + 0.15));
    Biquad lp;
    lp.lowpass(HZ * 4, 0.8);
    double phase = 0;
    for (size_t i = s0; i < s1; i++) {
        double t = double(i - s0) / RATE;
        // Vibrato reaches full depth after a third of a second, so short notes stay steadier than
        // held ones.
        double f = HZ * (1 + VIBRATO * std::sin(2 * PI * 5.5 * t) * std::min(1.0, t * 3));
        double dt = f / RATE;
        // The phase is summed step by step because f changes; f * t would bend the pitch more and
        // more as t grows.
        phase += dt;
        phase -= std::floor(phase);
        double v = 0.6 * sawBlep(phase, dt) + 0.4 * pulseBlep(phase, dt, 0.5);
        OUT[i] += float(GAIN * lp.process(v) * adsr(t, LENGTH, 0.015, 0.12, 0.7, 0.12));
    }
}

// Band-passed noise whose centre moves from HZ_FROM to HZ_TO, under a smooth swell.
Mono swoosh(double LENGTH, double HZ_FROM, double HZ_TO, double Q, uint64_t SEED) {
    Mono out(samples(LENGTH));
    Rng rng(SEED);
    Biquad bp, bp2;
    for (size_t i = 0; i < out.size(); i++) {
        double x = double(i) / double(out.size());
        // Moves by equal ratios rather than equal steps, so the sweep sounds even: from 500 to
        // 3500 Hz the halfway point is about 1323 Hz, not 2000.
        double hz = HZ_FROM * std::pow(HZ_TO / HZ_FROM, x);
        bp.bandpass(hz, Q);
        bp2.bandpass(hz, Q);
        // The 0.7 power pulls the peak forward to about 37% of the clip, giving a quick rise and a
        // longer fall.
        double env = std::pow(std::sin(PI * std::pow(x, 0.7)), 2.0);
        out[i] = float(bp2.process(bp.process(rng.bipolar())) * env);
    }
    return out;
}

Mono click() {
    Mono out(samples(0.06));
    Rng rng(11);
    Biquad hp;
    hp.highpass(2500, 0.7);
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / RATE;
        // The pitch heard is the slope of the whole phase, 1400 - 10000 * t, so it drops from 1400
        // Hz to 800 Hz over the 0.06 s.
        double tone = std::sin(2 * PI * (1400 - 5000 * t) * t) * hitEnvelope(t, 0.0005, 0.012);
        double tick = hp.process(rng.bipolar()) * hitEnvelope(t, 0.0002, 0.003);
        out[i] = float(0.8 * tone + 0.5 * tick);
    }
    return out;
}

Mono lastLap() {
    Mono out(samples(1.3));
    const double NOTES[] = {76, 79, 83, 88}; // E5 G5 B5 E6
    for (int k = 0; k < 4; k++)
        addBell(out, 0.11 * k, midiHz(NOTES[k]), k == 3 ? 0.5 : 0.35, k == 3 ? 0.6 : 0.3);
    return out;
}

Mono win() {
    Mono out(samples(2.2));
    const double RUN[] = {60, 64, 67}; // C5 E5 G5 then a held C major chord
    for (int k = 0; k < 3; k++)
        addBrass(out, 0.13 * k, 0.11, midiHz(RUN[k] + 12), 0.3);
    // The chord enters at 0.42 s, after the third run note's 0.11 s from 0.26 s is over, and its
    // release ends before the 2.2 s buffer does.
    for (double n : {72.0, 76.0, 79.0, 84.0})
        addBrass(out, 0.42, 1.2, midiHz(n), 0.2, 0.004);
    addBell(out, 0.42, midiHz(96), 0.15, 0.5);
    return out;
}

Mono fail() {
    Mono out(samples(2.0));
    const double NOTES[] = {67, 66, 65}; // G4 F#4 F4, then a drooping E4
    for (int k = 0; k < 3; k++)
        addBrass(out, 0.3 * k, 0.24, midiHz(NOTES[k]), 0.35, 0.004);
    // The last note stays centred on its pitch but swings 2% either way, five times as deep as the
    // three before it.
    addBrass(out, 0.9, 0.8, midiHz(64), 0.35, 0.02);
    return out;
}

Mono cup(int LEVEL) {
    Mono out(samples(1.0));
    const double ROOT[] = {84, 88, 91}; // C6, E6, G6: each trophy rings higher
    // LEVEL must be 1 to 3, as it indexes ROOT unchecked.
    double n = ROOT[LEVEL - 1];
    addBell(out, 0, midiHz(n), 0.45, 0.35);
    addBell(out, 0.07, midiHz(n + 7), 0.25, 0.3);
    Rng rng(uint64_t(40 + LEVEL));
    // Six faint bells, 0.05 s apart, scatter one to two octaves above the root. The seed depends
    // on LEVEL, so each trophy has its own pattern.
    for (int k = 0; k < 6; k++)
        addBell(out, 0.1 + 0.05 * k, midiHz(n + 12 + rng.range(0, 12)), 0.05, 0.08);
    return out;
}

Mono boom() {
    Mono out(samples(0.9));
    Rng rng(7);
    Biquad lp;
    lp.lowpass(600, 0.7);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / RATE;
        // The thump falls from 150 Hz towards 40 Hz; after 0.06 s it is at about 80 Hz.
        double hz = 40 + 110 * std::exp(-t / 0.06);
        phase += hz / RATE;
        double body = std::sin(2 * PI * phase) * hitEnvelope(t, 0.002, 0.22);
        double dust = lp.process(rng.bipolar()) * hitEnvelope(t, 0.001, 0.08);
        out[i] = float(0.9 * body + 0.6 * dust);
    }
    return out;
}

Mono carOut() {
    Mono out(samples(1.0));
    Rng rng(23);
    Biquad bp, lp;
    lp.lowpass(1800, 0.7);
    double phase = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / RATE;
        bp.bandpass(2400 * std::exp(-t / 0.35) + 300, 1.5);
        double crash = bp.process(rng.bipolar()) * hitEnvelope(t, 0.003, 0.18);
        double hz = 900 * std::exp(-t / 0.4) + 120; // a squeal that falls away as the car leaves the slot
        phase += hz / RATE;
        phase -= std::floor(phase);
        double whine = lp.process(sawBlep(phase, hz / RATE)) * hitEnvelope(t, 0.01, 0.3);
        out[i] = float(0.9 * crash + 0.3 * whine);
    }
    // Two clanks of the body landing.
    for (double at : {0.28, 0.52})
        addBell(out, at, 310 + at * 200, 0.25, 0.05);
    return out;
}

// Tyre squeal: a wobbling tone over scrubbing noise. Every modulation repeats a whole number of times in the
// loop.
Mono carSkid() {
    // The loop length is tied to the tones: 980 and 1490 Hz make 1176 and 1788 whole cycles in 1.2
    // s, and the wobble averages out. Changing a pitch or the length without keeping whole cycles
    // would put the tones out of step at the seam.
    const double LOOP = 1.2;
    const size_t loop = samples(LOOP), fade = samples(0.1);
    Mono out(loop + fade);
    Rng rng(5);
    Biquad bp, hp;
    bp.bandpass(1200, 2.5);
    hp.highpass(400, 0.7);
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < out.size(); i++) {
        double t = double(i) / RATE;
        double wobble =
            0.03 * std::sin(2 * PI * (7 / LOOP) * t) + 0.015 * std::sin(2 * PI * (17 / LOOP) * t + 1.3);
        // The second tone bends the opposite way, so the two drift apart and together instead of
        // moving as one.
        double f1 = 980 * (1 + wobble), f2 = 1490 * (1 - wobble * 0.7);
        p1 += f1 / RATE, p2 += f2 / RATE;
        p1 -= std::floor(p1), p2 -= std::floor(p2);
        double tone =
            0.6 * std::sin(2 * PI * p1) + 0.25 * std::sin(2 * PI * p2) + 0.1 * std::sin(4 * PI * p1);
        double grain = 0.75 + 0.25 * std::sin(2 * PI * (23 / LOOP) * t);
        double scrub = bp.process(hp.process(rng.bipolar()));
        out[i] = float((0.55 * tone + 0.9 * scrub) * grain);
    }
    foldLoop(out, loop);
    return out;
}

} // namespace

Mono makeEffect(const std::string& ID) {
    static const std::map<std::string, std::function<Mono()>> MAKERS = {
        {"click0", click},
        {"swoosh_0", [] { return swoosh(0.38, 500, 3500, 1.2, 1); }},
        {"swoosh_1", [] { return swoosh(0.34, 3200, 600, 1.2, 2); }},
        {"swoosh_2", [] { return swoosh(0.5, 250, 1800, 0.9, 3); }},
        {"lastLap", lastLap},
        {"win", win},
        {"fail", fail},
        {"cup1", [] { return cup(1); }},
        {"cup2", [] { return cup(2); }},
        {"cup3", [] { return cup(3); }},
        {"boom", boom},
        {"carout", carOut},
        {"carskid", carSkid},
    };
    // An unknown id ends here with an empty clip, so a new effect needs its entry in MAKERS.
    auto it = MAKERS.find(ID);
    if (it == MAKERS.end()) return {};
    Mono clip = it->second();
    normalize(clip, 0.85);
    return clip;
}

} // namespace tools::sound
