#pragma once

namespace platform {

// The mouse in display pixels: DOWN and UP are the left button (the primary touch); MOVE comes with every
// motion, buttonDown telling whether the left button is held; WHEEL carries delta (positive: away from the
// user, 3 per notch).
struct MouseEvent {
    enum class Phase { DOWN, MOVE, UP, WHEEL };
    Phase phase = Phase::MOVE;
    double x = 0.0;
    double y = 0.0;
    double delta = 0.0;
    bool buttonDown = false;
};

} // namespace platform
