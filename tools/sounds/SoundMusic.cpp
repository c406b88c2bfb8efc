/*
 * Renders the looping music as stereo samples by adding synthesized notes into one loop-long
 * buffer. makeTheme walks the bars and takes chords and tune from the tables, with positions in
 * sixteenths that at() turns into sample offsets. Each instrument function computes its sound
 * sample by sample and hands it to Mixer::add. Once the notes are in, Mixer::finish adds the echo,
 * sets the level and gives the buffer away, so it has to come last. Noise seeds are fixed or drawn
 * from a generator with a fixed seed, so each run builds the same piece.
 */
#include "SoundMusic.h"

#include <array>
#include <sstream>

namespace tools::sound {

namespace {

constexpr double STEP = 60.0 / THEME_BPM / 4; // one sixteenth, in seconds
constexpr int STEPS_PER_BAR = 16;

struct Chord {
    int root;  // bass root, MIDI
    int third; // semitones above the root
};

// Four sections of eight bars: A, A', B, A''.
const std::array<const char*, 32> CHORDS = {"C",  "Am", "F",  "G",  "C", "Am", "F", "G",  "C",  "Am", "F",
                                            "G",  "C",  "Am", "F",  "G", "F",  "G", "Em", "Am", "F",  "G",
                                            "Am", "G",  "C",  "Am", "F", "G",  "C", "Am", "F",  "G"};

// Reads only the letter and an m right after it. The fifth isn't stored, since the bass and
// voicing take it as root + 7. C gives 36 and is raised to 48, F goes from 41 to 53, and G stays
// at 43.
Chord chordOf(const std::string& NAME) {
    int root = noteNumber(NAME.substr(0, 1) + "2");
    bool minor = NAME.size() > 1 && NAME[1] == 'm';
    if (root < 43) root += 12; // keep the bass between E2 and D#3
    return {root, minor ? 3 : 4};
}

// The tune, bar by bar: note name and length in eighths.
const std::array<const char*, 32> MELODY = {"G4:1 C5:1 E5:2 G5:2 E5:1 G5:1", "A5:3 G5:1 E5:2 C5:2",
                                            "F5:2 A5:2 C6:2 A5:1 F5:1",      "G5:4 r:2 D5:1 E5:1",
                                            "G4:1 C5:1 E5:2 G5:2 C6:1 B5:1", "A5:2 C6:2 B5:1 A5:1 G5:2",
                                            "F5:1 G5:1 A5:2 G5:2 F5:1 D5:1", "D5:2 B4:2 G4:2 r:2",

                                            "E5:1 G5:1 C6:2 B5:1 C6:1 G5:2", "A5:2 E5:1 A5:1 C6:2 A5:2",
                                            "A5:1 F5:1 C5:2 F5:1 A5:1 C6:2", "B5:2 D6:2 B5:1 G5:1 D5:2",
                                            "E5:2 G5:1 E5:1 C5:2 E5:2",      "A5:3 B5:1 C6:2 E6:2",
                                            "D6:2 C6:1 A5:1 F5:2 G5:2",      "G5:6 r:2",

                                            "A5:2 A5:1 G5:1 A5:2 C6:2",      "B5:2 B5:1 A5:1 B5:2 D6:2",
                                            "G5:2 E5:1 G5:1 B5:2 G5:2",      "A5:4 E5:2 r:2",
                                            "C6:2 A5:1 C6:1 F6:2 C6:2",      "D6:2 B5:1 D6:1 G6:2 D6:2",
                                            "E6:2 D6:1 C6:1 B5:2 A5:2",      "B5:3 A5:1 G5:2 D5:2",

                                            "G4:1 C5:1 E5:2 G5:2 E5:1 G5:1", "A5:3 G5:1 E5:2 C5:2",
                                            "F5:2 A5:2 C6:2 A5:1 F5:1",      "G5:4 r:2 D5:1 E5:1",
                                            "G4:1 C5:1 E5:2 G5:2 C6:1 B5:1", "A5:2 C6:2 B5:1 A5:1 G5:2",
                                            "F5:1 G5:1 A5:2 G5:2 F5:1 D5:1", "G5:2 A5:1 B5:1 D6:2 r:2"};

class Mixer {
public:
    // 512 steps of 0.125 s at 44100 Hz make 2,822,400 samples. _mix is declared before _echo, so
    // its size is known when _echo is built.
    Mixer() : _mix(size_t(THEME_BARS * STEPS_PER_BAR * STEP * RATE)), _echo(_mix.size()) {}

    size_t loop() const { return _mix.size(); }
    // Adds a sample; what runs past the end wraps to the start, so the piece loops without a seam.
    void add(size_t AT, double V, double PAN, bool ECHO = false) {
        size_t i = AT % _mix.size();
        // Equal-power panning: PAN -1 is left only, 1 is right only, and 0 gives both sides 0.707
        // of V, so the power is the same at any position.
        double l = V * std::cos((PAN + 1) * PI / 4), r = V * std::sin((PAN + 1) * PI / 4);
        _mix.left[i] += float(l);
        _mix.right[i] += float(r);
        if (ECHO) _echo.left[i] += float(l), _echo.right[i] += float(r);
    }

    // Call once, after the last add: the buffer is moved out at the end and the mixer has nothing
    // left to write to.
    Stereo finish() {
        // Dotted-eighth ping-pong echo on the lead, run twice round the loop so its tail wraps in too.
        size_t delay = size_t(3 * STEP * RATE), n = _mix.size();
        Mono wl(n, 0), wr(n, 0);
        for (int pass = 0; pass < 2; pass++)
            for (size_t i = 0; i < n; i++) {
                // Adding n first keeps the unsigned index from going below zero. In the first pass
                // the opening 16537 samples read an end that is still silent; the second pass
                // overwrites them with the end filled in.
                size_t j = (i + n - delay) % n;
                wl[i] = float(_echo.right[i] * 0.35 + wr[j] * 0.4);
                wr[i] = float(_echo.left[i] * 0.35 + wl[j] * 0.4);
            }
        for (size_t i = 0; i < n; i++) {
            _mix.left[i] += wl[i];
            _mix.right[i] += wr[i];
        }
        // Scaling to 1 first fixes how hard the tanh below is driven: a peak comes out at 0.9 and
        // a sample of 0.5 at about 0.61.
        normalize(_mix, 1.0);
        for (size_t i = 0; i < n; i++) { // gentle saturation instead of a hard ceiling
            _mix.left[i] = float(std::tanh(1.4 * _mix.left[i]) / std::tanh(1.4) * 0.9);
            _mix.right[i] = float(std::tanh(1.4 * _mix.right[i]) / std::tanh(1.4) * 0.9);
        }
        return std::move(_mix);
    }

private:
    Stereo _mix, _echo;
};

// Truncates only after multiplying out the whole position, so the half sample in a 5512.5-sample
// step never adds up: step 1 is at 5512, step 2 at 11025. STEPS may be fractional, which the swung
// hats use.
size_t at(int BAR, double STEPS) {
    return size_t((BAR * STEPS_PER_BAR + STEPS) * STEP * RATE);
}

void kick(Mixer& M, size_t AT, double GAIN) {
    double phase = 0;
    for (size_t i = 0; i < size_t(0.35 * RATE); i++) {
        double t = double(i) / RATE;
        // The pitch falls from 158 Hz towards 48 Hz. The phase is summed step by step because the
        // frequency changes; multiplying the current frequency by t would bend the pitch wrongly.
        phase += (48 + 110 * std::exp(-t / 0.035)) / RATE;
        double v = std::sin(2 * PI * phase) * hitEnvelope(t, 0.001, 0.12) + 0.3 * std::exp(-t / 0.002);
        M.add(AT + i, GAIN * v, 0);
    }
}

void snare(Mixer& M, size_t AT, double GAIN, uint64_t SEED) {
    Rng rng(SEED);
    Biquad bp, hp;
    bp.bandpass(2200, 0.8);
    hp.highpass(900, 0.7);
    for (size_t i = 0; i < size_t(0.25 * RATE); i++) {
        double t = double(i) / RATE;
        // The filters keep the noise around 2200 Hz and clear of the 185 Hz body, which also dies
        // sooner (0.04 s against 0.07 s).
        double noise = hp.process(bp.process(rng.bipolar())) * hitEnvelope(t, 0.001, 0.07);
        double body = std::sin(2 * PI * 185 * t) * hitEnvelope(t, 0.001, 0.04);
        M.add(AT + i, GAIN * (1.6 * noise + 0.5 * body), 0.1);
    }
}

void hat(Mixer& M, size_t AT, double GAIN, double DECAY, uint64_t SEED) {
    Rng rng(SEED);
    Biquad hp, hp2;
    hp.highpass(7000, 0.7);
    hp2.highpass(7000, 0.7);
    // Six time constants bring the envelope down to about 0.25 %, so stopping there leaves no
    // audible step.
    for (size_t i = 0; i < size_t((DECAY * 6 + 0.01) * RATE); i++) {
        double t = double(i) / RATE;
        M.add(AT + i, GAIN * hp2.process(hp.process(rng.bipolar())) * hitEnvelope(t, 0.0005, DECAY), -0.3);
    }
}

void crash(Mixer& M, size_t AT, double GAIN, uint64_t SEED) {
    Rng rng(SEED);
    Biquad hp;
    hp.highpass(4500, 0.6);
    for (size_t i = 0; i < size_t(1.6 * RATE); i++) {
        double t = double(i) / RATE;
        double v = GAIN * hp.process(rng.bipolar()) * hitEnvelope(t, 0.002, 0.45);
        M.add(AT + i, v, 0.4);
    }
}

void bass(Mixer& M, size_t AT, double LENGTH, int NOTE, double GAIN) {
    double hz = midiHz(NOTE), phase = 0;
    Biquad lp;
    for (size_t i = 0; i < size_t((LENGTH + 0.05) * RATE); i++) {
        double t = double(i) / RATE;
        // Each note's filter closes from 1650 Hz towards 250 Hz. Only the coefficients are
        // replaced; the filter's past samples carry on.
        lp.lowpass(250 + 1400 * std::exp(-t / 0.07), 1.1);
        phase += hz / RATE;
        phase -= std::floor(phase);
        double v = 0.7 * sawBlep(phase, hz / RATE) + 0.6 * std::sin(2 * PI * phase);
        M.add(AT + i, GAIN * lp.process(v) * adsr(t, LENGTH, 0.004, 0.1, 0.75, 0.04), 0);
    }
}

void pad(Mixer& M, size_t AT, double LENGTH, int NOTE, double GAIN, double PAN) {
    double hz = midiHz(NOTE);
    // Spread start phases keep the three saws from jumping together at the start, and the slight
    // detuning below makes them drift against each other.
    double phases[3] = {0, 0.33, 0.66};
    const double DETUNE[3] = {-0.004, 0, 0.005};
    Biquad lp;
    lp.lowpass(1500, 0.7);
    // The extra 0.4 s is the release passed to adsr. A bar's pad is held 1.94 s and so rings 0.34
    // s into the next bar, or from the last bar into the start of the loop.
    for (size_t i = 0; i < size_t((LENGTH + 0.4) * RATE); i++) {
        double t = double(i) / RATE, v = 0;
        for (int k = 0; k < 3; k++) {
            double dt = hz * (1 + DETUNE[k]) / RATE;
            phases[k] += dt;
            phases[k] -= std::floor(phases[k]);
            v += sawBlep(phases[k], dt);
        }
        M.add(AT + i, GAIN * lp.process(v / 3) * adsr(t, LENGTH, 0.25, 0.3, 0.8, 0.4), PAN);
    }
}

void pluck(Mixer& M, size_t AT, int NOTE, double GAIN, double PAN) {
    double hz = midiHz(NOTE);
    for (size_t i = 0; i < size_t(0.4 * RATE); i++) {
        double t = double(i) / RATE;
        double v = std::sin(2 * PI * hz * t) + 0.35 * std::sin(4 * PI * hz * t) * std::exp(-t / 0.05);
        M.add(AT + i, GAIN * v * hitEnvelope(t, 0.002, 0.12), PAN);
    }
}

void lead(Mixer& M, size_t AT, double LENGTH, int NOTE, double GAIN, double PAN) {
    double hz = midiHz(NOTE), phase = 0;
    Biquad lp;
    lp.lowpass(3800, 0.7);
    for (size_t i = 0; i < size_t((LENGTH + 0.12) * RATE); i++) {
        double t = double(i) / RATE;
        // Vibrato waits 0.18 s, so an eighth held for 0.23 s stays nearly plain. It alters the
        // phase step, not the phase, which keeps the wave continuous.
        double vib = t > 0.18 ? 0.006 * std::sin(2 * PI * 5.2 * t) : 0;
        double dt = hz * (1 + vib) / RATE;
        phase += dt;
        phase -= std::floor(phase);
        double v = 0.55 * pulseBlep(phase, dt, 0.3) + 0.45 * std::sin(2 * PI * phase);
        M.add(AT + i, GAIN * lp.process(v) * adsr(t, LENGTH, 0.008, 0.12, 0.65, 0.1), PAN, true);
    }
}

// Chord tones of a bar within [LOW, LOW + 12).
std::array<int, 3> voicing(const Chord& C, int LOW) {
    std::array<int, 3> out{};
    // The result stays in the order root, third, fifth even when folding breaks the pitch order: F
    // with LOW 55 turns 53, 57, 60 into 65, 57, 60.
    int tones[3] = {C.root, C.root + C.third, C.root + 7};
    for (int k = 0; k < 3; k++) {
        int n = tones[k];
        while (n < LOW)
            n += 12;
        while (n >= LOW + 12)
            n -= 12;
        out[size_t(k)] = n;
    }
    return out;
}

} // namespace

Stereo makeTheme() {
    Mixer m;
    // Each snare and hat takes the next value as its seed, so adding or dropping one changes the
    // noise of those after it.
    Rng rng(2026);
    for (int bar = 0; bar < THEME_BARS; bar++) {
        int section = bar / 8;
        bool lastOfSection = bar % 8 == 7;
        // CHORDS and MELODY hold 32 entries and are indexed by bar, so THEME_BARS can't grow
        // without them.
        Chord chord = chordOf(CHORDS[size_t(bar)]);

        // Drums.
        if (bar % 8 == 0) crash(m, at(bar, 0), 0.25, 100 + uint64_t(bar));
        for (int s = 0; s < STEPS_PER_BAR; s++) {
            // The last beat of a section becomes four snares at 0.25, 0.35, 0.45 and 0.55,
            // replacing the backbeat and the hats.
            bool fill = lastOfSection && s >= 12;
            // 0.08 of a step is 10 ms. Only the hats get it; kick and snare stay on the grid.
            double swing = (s % 2) ? 0.08 : 0; // a little swing on the off sixteenths
            if (s == 0 || s == 8 || (section >= 2 && s == 10) || (section == 1 && s == 7))
                kick(m, at(bar, s), 0.7);
            if (!fill && (s == 4 || s == 12)) snare(m, at(bar, s), 0.55, rng.next());
            if (fill) snare(m, at(bar, s), 0.25 + 0.1 * (s - 12), rng.next());
            bool sixteenths = section == 2 || section == 3;
            if (!fill && (s % 2 == 0 || sixteenths))
                hat(m, at(bar, s + swing), (s % 4 == 2 ? 0.22 : 0.14) * (s % 2 ? 0.6 : 1.0),
                    (section >= 2 && s == 14) ? 0.09 : 0.018, rng.next());
        }

        // Bass: octave eighths, the fifth leading into the next bar.
        for (int e = 0; e < 8; e++) {
            int note = chord.root + (e % 2 ? 12 : 0);
            if (e == 7) note = chord.root + 7;
            // Held 0.2125 s of a 0.25 s eighth, so the 0.04 s release ends about when the next
            // note starts.
            bass(m, at(bar, e * 2), STEP * 1.7, note, 0.42);
        }

        // Pad on the chord; arpeggio from the second section on.
        auto padNotes = voicing(chord, 55);
        for (int k = 0; k < 3; k++)
            pad(m, at(bar, 0), 16 * STEP * 0.97, padNotes[size_t(k)], 0.11, -0.5 + 0.5 * k);
        if (section >= 1) {
            auto arp = voicing(chord, 67);
            const int ORDER[8] = {0, 1, 2, 1, 0, 2, 1, 2};
            for (int s = 0; s < STEPS_PER_BAR; s++) {
                int note = arp[size_t(ORDER[s % 8])] + (s >= 8 && section == 2 ? 12 : 0);
                pluck(m, at(bar, s), note, s % 4 == 0 ? 0.14 : 0.09, s % 2 ? 0.6 : -0.6);
            }
        }

        // Melody, doubled an octave down in the last section.
        std::istringstream tune(MELODY[size_t(bar)]);
        std::string token;
        double eighth = 0;
        while (tune >> token) {
            // Each token needs a colon and a number after it, as std::stod throws otherwise. A
            // name that noteNumber can't read gives -1 and so plays as a rest.
            size_t colon = token.find(':');
            int note = noteNumber(token.substr(0, colon));
            double len = std::stod(token.substr(colon + 1));
            if (note >= 0) {
                double seconds = len * 2 * STEP * 0.92;
                lead(m, at(bar, eighth * 2), seconds, note, section == 2 ? 0.4 : 0.34, 0.1);
                if (section == 3) lead(m, at(bar, eighth * 2), seconds, note - 12, 0.16, -0.2);
            }
            // Rests advance the time too: in "G5:4 r:2 D5:1 E5:1" D5 falls on eighth 6, which is
            // step 12. Lengths should add up to 8 or the tune leaves its bar.
            eighth += len;
        }
    }
    return m.finish();
}

} // namespace tools::sound
