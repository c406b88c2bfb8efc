#pragma once
// The in-race watch: counts the race page's steps over 8-second windows and lowers the quality level when
// the race runs too slowly, or raises it while it runs fast and has never been lowered. Time comes from the
// game's clock (platform::Clock), which tests replace.
#include <cstdint>

class PerformanceCheck {
public:
    // Master switch; the engine sets it again once the background atlas is loaded.
    static bool enabled;

    // One race frame; judges the window once it is 8 seconds old.
    void step();
    // Closes the current window without judging it.
    void stop();
    void activate();
    void deactivate();
    // One level up or down, clamped only to 0..4 (the developer keys use them too).
    void qualityRaise();
    void qualityLower();
    void destroy() {}

    std::int32_t failedInRow() const { return _failedInRow; }
    std::int32_t lastChange() const { return _lastChange; }

private:
    std::int32_t _stepCount = 0;
    // Milliseconds since start at which the window opened; -1: none open.
    std::int32_t _lastTime = -1;
    // Consecutive windows below 52 frames per second.
    std::int32_t _failedInRow = 0;
    // Window length in seconds.
    std::int32_t _framesCheck = 8;
    // -1 once lowered (raising is then over for good), 1 after a raise.
    std::int32_t _lastChange = 0;
    bool _activated = true;
};
