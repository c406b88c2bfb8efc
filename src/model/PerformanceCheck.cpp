/*
 * Counts steps against the clock and, when a window closes, moves the engine's quality by at most
 * one level before opening the next. A lowering stops later windows from raising it again, because
 * nothing here clears that mark. Stopping discards only the open window, so the run of failed
 * windows carries over to the next race.
 */
#include "model/PerformanceCheck.h"

#include "Engine.h"
#include "debug.h"
#include "platform/Clock.h"
#include "utils/NumberText.h"

bool PerformanceCheck::enabled = true;

namespace {

constexpr double RATE_FAILED = 52;
constexpr double RATE_TOO_LOW = 44;
constexpr double RATE_RAISE = 57;
constexpr int FAILED_WINDOWS_MAX = 3;

void applyQuality(int LEVEL) {
    if (Engine::instance) Engine::instance->setQuality(LEVEL);
}

} // namespace

void PerformanceCheck::step() {
    if (!_activated || !enabled) return;
    const auto now = static_cast<std::int32_t>(platform::Clock::getTimer());
    if (_lastTime == -1) _lastTime = now;
    ++_stepCount;
    if (now - _lastTime < _framesCheck * 1000) return;
    // Divides by the nominal length: 400 steps in 8 seconds give 50, a failed window, and the
    // fourth such in a row lowers the level; 340 steps give 42.5 and lower it at once.
    const double rate = static_cast<double>(_stepCount) / _framesCheck;
    if (Engine::QUALITY > 0) {
        _failedInRow = rate < RATE_FAILED ? _failedInRow + 1 : 0;
        if (_failedInRow > FAILED_WINDOWS_MAX || rate < RATE_TOO_LOW) {
            _failedInRow = 0;
            _lastChange = -1;
            debug("FPS: " + numberToText(rate) + ", LOWERING QUALITY");
            qualityLower();
        }
    }
    if (_lastChange != -1 && Engine::QUALITY < Engine::QUALITY_MAX && rate >= RATE_RAISE) {
        _lastChange = 1;
        debug("FPS: " + numberToText(rate) + ", RAISING QUALITY");
        qualityRaise();
    }
    _lastTime = now;
    _stepCount = 0;
}

void PerformanceCheck::stop() {
    _lastTime = -1;
    _stepCount = 0;
}

void PerformanceCheck::activate() {
    stop();
    _activated = true;
}

void PerformanceCheck::deactivate() {
    _activated = false;
}

void PerformanceCheck::qualityRaise() {
    applyQuality(Engine::QUALITY + 1);
}

void PerformanceCheck::qualityLower() {
    applyQuality(Engine::QUALITY - 1);
}
