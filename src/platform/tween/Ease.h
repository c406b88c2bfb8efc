#pragma once

namespace platform::tween {

// An easing maps the linear progress 0..1 of a tween to the eased progress (0 at 0, 1 at 1).
using EaseFunction = double (*)(double);

// The easing curves the screens use (Penner's equations).
class Ease {
public:
    // Overshoot of backIn and backOut: about 10 % past the end value.
    static constexpr double BACK_OVERSHOOT = 1.70158;

    static double linear(double T);
    static double quadIn(double T);
    static double quadOut(double T);
    static double quadInOut(double T);
    static double backIn(double T);
    static double backOut(double T);
    static double bounceOut(double T);

    // The easing of a tween that names none.
    static constexpr EaseFunction DEFAULT = &quadOut;
};

} // namespace platform::tween
