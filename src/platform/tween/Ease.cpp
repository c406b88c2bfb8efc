/*
 * Turns linear tween progress into eased progress with stateless functions, each a polynomial or a
 * chain of polynomials.
 */
#include "platform/tween/Ease.h"

namespace platform::tween {

double Ease::linear(double T) {
    return T;
}

double Ease::quadIn(double T) {
    return T * T;
}

double Ease::quadOut(double T) {
    return -T * (T - 2.0);
}

double Ease::quadInOut(double T) {
    T *= 2.0;
    if (T < 1.0) return 0.5 * T * T;
    T -= 1.0;
    return -0.5 * (T * (T - 2.0) - 1.0);
}

double Ease::backIn(double T) {
    return T * T * ((BACK_OVERSHOOT + 1.0) * T - BACK_OVERSHOOT);
}

double Ease::backOut(double T) {
    T -= 1.0;
    return T * T * ((BACK_OVERSHOOT + 1.0) * T + BACK_OVERSHOOT) + 1.0;
}

// Four parabolas join at height 1: at T = 2/2.75 the second would reach 0.25 + 0.75 = 1, and the
// third starts there with 0.0625 + 0.9375 = 1.
double Ease::bounceOut(double T) {
    constexpr double N = 7.5625;
    if (T < 1.0 / 2.75) return N * T * T;
    if (T < 2.0 / 2.75) {
        T -= 1.5 / 2.75;
        return N * T * T + 0.75;
    }
    if (T < 2.5 / 2.75) {
        T -= 2.25 / 2.75;
        return N * T * T + 0.9375;
    }
    T -= 2.625 / 2.75;
    return N * T * T + 0.984375;
}

} // namespace platform::tween
