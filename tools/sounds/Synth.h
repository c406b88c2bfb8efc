#pragma once
// Small deterministic synthesis kit for the game's sound clips: oscillators, filters, envelopes, loops.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::sound {

constexpr int RATE = 44100;
constexpr double PI = 3.14159265358979323846;

using Mono = std::vector<float>;
struct Stereo {
    Mono left, right;
    explicit Stereo(size_t N = 0) : left(N, 0.0f), right(N, 0.0f) {}
    size_t size() const { return left.size(); }
};

// xorshift64*: the same stream on every build, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t SEED) : _s(SEED * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        _s ^= _s >> 12;
        _s ^= _s << 25;
        _s ^= _s >> 27;
        return _s * 2685821657736338717ull;
    }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double bipolar() { return unit() * 2.0 - 1.0; }
    double range(double A, double B) { return A + (B - A) * unit(); }

private:
    uint64_t _s;
};

double midiHz(double NOTE);
// "C4", "F#5", "Bb3" to a MIDI note number; -1 for a rest ("r") or an unreadable name.
int noteNumber(const std::string& NAME);

// Band-limited saw, -1..1, at phase T (0..1) for phase step DT.
double sawBlep(double T, double DT);
double pulseBlep(double T, double DT, double DUTY);

// RBJ biquad; coefficients may be changed between samples for sweeps.
class Biquad {
public:
    void lowpass(double HZ, double Q);
    void highpass(double HZ, double Q);
    void bandpass(double HZ, double Q);
    double process(double X);

private:
    void set(double B0, double B1, double B2, double A0, double A1, double A2);
    double _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
    double _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

// Attack time then exponential decay with time constant DECAY (seconds).
inline double hitEnvelope(double T, double ATTACK, double DECAY) {
    if (T < 0) return 0;
    if (T < ATTACK) return T / ATTACK;
    return std::exp(-(T - ATTACK) / DECAY);
}
// Linear attack, decay to SUSTAIN, hold until LENGTH, then linear release; 0 outside.
double adsr(double T, double LENGTH, double A, double D, double SUSTAIN, double R);

// Turns a render of LOOP + tail samples into a seamless loop of LOOP samples: the tail is faded into the
// start.
void foldLoop(Mono& BUFFER, size_t LOOP);
// Scales so that the largest magnitude is PEAK (silence stays silent).
void normalize(Mono& BUFFER, double PEAK);
void normalize(Stereo& BUFFER, double PEAK);
double peak(const Mono& BUFFER);
double rms(const Mono& BUFFER);

} // namespace tools::sound
