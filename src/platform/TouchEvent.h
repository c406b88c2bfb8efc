#pragma once

namespace platform {

// A touch point in display pixels. Only devices (and the desktop's left mouse button, as touch point 0)
// produce them.
struct TouchEvent {
    enum class Phase { BEGIN, MOVE, END };
    Phase phase = Phase::BEGIN;
    double x = 0.0;
    double y = 0.0;
    int id = 0;
    bool primary = true;
};

} // namespace platform
