/*
 * Implements the building blocks for rendering sounds: pitch conversion, band-limited oscillators,
 * a two-pole filter, an envelope, and loop and level helpers for finished buffers. Oscillators
 * keep no state, so the caller advances the phase, wraps it to 0..1 and passes the step along. A
 * Biquad does keep state, so each voice needs its own and must feed it samples in order.
 */
#include "Synth.h"

#include <algorithm>

namespace tools::sound {

double midiHz(double NOTE) {
    return 440.0 * std::pow(2.0, (NOTE - 69.0) / 12.0);
}

// C4 gives 12 * 5 + 0 = 60 and Bb3 gives 12 * 4 + 10 = 58. Octaves are the single digits 0 to 9,
// and anything after the digit is ignored.
int noteNumber(const std::string& NAME) {
    if (NAME.empty() || NAME == "r") return -1;
    static const int CLASSES[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    char letter = NAME[0];
    if (letter < 'A' || letter > 'G') return -1;
    int pc = CLASSES[letter - 'A'];
    size_t i = 1;
    if (i < NAME.size() && NAME[i] == '#')
        pc++, i++;
    else if (i < NAME.size() && NAME[i] == 'b')
        pc--, i++;
    if (i >= NAME.size() || NAME[i] < '0' || NAME[i] > '9') return -1;
    int octave = NAME[i] - '0';
    return 12 * (octave + 1) + pc;
}

// Correction for the one step on either side of the saw's jump. At T = 0 it is -1, which lifts the
// saw from -1 to 0, and just before 1 it nears 1, so both sides meet at 0.
static double polyBlep(double T, double DT) {
    if (T < DT) {
        T /= DT;
        return T + T - T * T - 1.0;
    }
    if (T > 1.0 - DT) {
        T = (T - 1.0) / DT;
        return T * T + T + T + 1.0;
    }
    return 0.0;
}

double sawBlep(double T, double DT) {
    return 2.0 * T - 1.0 - polyBlep(T, DT);
}

double pulseBlep(double T, double DT, double DUTY) {
    double t2 = T + DUTY;
    t2 -= std::floor(t2);
    return sawBlep(T, DT) - sawBlep(t2, DT);
}

void Biquad::set(double B0, double B1, double B2, double A0, double A1, double A2) {
    _b0 = B0 / A0, _b1 = B1 / A0, _b2 = B2 / A0, _a1 = A1 / A0, _a2 = A2 / A0;
}

void Biquad::lowpass(double HZ, double Q) {
    // The cutoff stops at 19845 Hz, short of half the sample rate, where sin(w) and with it alpha
    // would reach zero.
    double w = 2 * PI * std::min(HZ, RATE * 0.45) / RATE, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::highpass(double HZ, double Q) {
    double w = 2 * PI * std::min(HZ, RATE * 0.45) / RATE, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::bandpass(double HZ, double Q) {
    double w = 2 * PI * std::min(HZ, RATE * 0.45) / RATE, c = std::cos(w), alpha = std::sin(w) / (2 * Q);
    set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double Biquad::process(double X) {
    double y = _b0 * X + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
    _x2 = _x1, _x1 = X, _y2 = _y1, _y1 = y;
    return y;
}

double adsr(double T, double LENGTH, double A, double D, double SUSTAIN, double R) {
    if (T < 0 || T > LENGTH + R) return 0;
    double level;
    if (T < A)
        level = T / A;
    else if (T < A + D)
        level = 1.0 - (1.0 - SUSTAIN) * (T - A) / D;
    else
        level = SUSTAIN;
    if (T > LENGTH) {
        // Release starts from the level actually reached: with A 0.25 a note of 0.1 s fades from
        // 0.4, not from SUSTAIN, which avoids a jump.
        double atRelease =
            LENGTH < A ? LENGTH / A : (LENGTH < A + D ? 1.0 - (1.0 - SUSTAIN) * (LENGTH - A) / D : SUSTAIN);
        level = atRelease * (1.0 - (T - LENGTH) / R);
    }
    return level;
}

void foldLoop(Mono& BUFFER, size_t LOOP) {
    if (BUFFER.size() <= LOOP) return;
    size_t tail = BUFFER.size() - LOOP;
    for (size_t i = 0; i < tail && i < LOOP; i++) {
        // Sample 0 comes wholly from the tail, which continues the last sample kept, so the seam
        // is smooth.
        double w = double(i) / double(tail);
        BUFFER[i] = float(BUFFER[i] * w + BUFFER[LOOP + i] * (1.0 - w));
    }
    BUFFER.resize(LOOP);
}

double peak(const Mono& BUFFER) {
    double p = 0;
    for (float v : BUFFER)
        p = std::max(p, double(std::fabs(v)));
    return p;
}

double rms(const Mono& BUFFER) {
    if (BUFFER.empty()) return 0;
    double s = 0;
    for (float v : BUFFER)
        s += double(v) * v;
    return std::sqrt(s / double(BUFFER.size()));
}

void normalize(Mono& BUFFER, double PEAK) {
    double p = peak(BUFFER);
    if (p <= 0) return;
    for (float& v : BUFFER)
        v = float(v * PEAK / p);
}

void normalize(Stereo& BUFFER, double PEAK) {
    // One gain for both sides keeps the stereo balance.
    double p = std::max(peak(BUFFER.left), peak(BUFFER.right));
    if (p <= 0) return;
    for (float& v : BUFFER.left)
        v = float(v * PEAK / p);
    for (float& v : BUFFER.right)
        v = float(v * PEAK / p);
}

} // namespace tools::sound
