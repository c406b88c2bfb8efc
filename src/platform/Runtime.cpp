/*
 * Turns input, timers, posted tasks and frames into signals on the game thread. A derived class's
 * pollInput() feeds the deliver... calls, and these dispatch through guarded(), so an error thrown
 * by a listener goes to reportUncaughtError() instead of unwinding the pump. pump() and
 * serviceWithoutFrame() share _pumping, so neither runs inside the other.
 */
#include "platform/Runtime.h"

#include "debug.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace platform {

Runtime::Runtime() = default;

Runtime::~Runtime() = default;

void Runtime::guarded(const char* WHERE, const std::function<void()>& ACTION) {
    std::string text;
    try {
        ACTION();
        return;
    } catch (const std::exception& ERROR) {
        text = std::string(WHERE) + ": " + ERROR.what();
    } catch (...) {
        text = std::string(WHERE) + ": unknown error";
    }
    reportUncaughtError(text);
}

void Runtime::reportUncaughtError(const std::string& TEXT) {
    if (signalUncaughtError.numListeners() == 0) {
        debug("Runtime: uncaught error in " + TEXT);
        return;
    }
    // A failure in an error listener is only logged, since reporting it through the same signal
    // could repeat without end.
    try {
        signalUncaughtError.dispatch(TEXT);
    } catch (...) {
        debug("Runtime: the uncaught-error handler failed on " + TEXT);
    }
}

void Runtime::pump() {
    if (_pumping) return;
    _pumping = true;
    ++_frameCount;
    guarded("input", [this] { pollInput(); });
    serviceTimersAndTasks();
    guarded("frame", [this] { signalEnterFrame.dispatch(); });
    // Plain assignment is enough here because guarded() keeps listener exceptions from leaving the
    // function early.
    _pumping = false;
}

void Runtime::serviceWithoutFrame() {
    if (_pumping) return;
    _pumping = true;
    serviceTimersAndTasks();
    _pumping = false;
}

void Runtime::serviceTimersAndTasks() {
    guarded("timer", [this] { timers().service(); });
    // A task that throws is consumed; the rest still run in this pump.
    bool finished = false;
    // An exception leaves drain() before finished is set, so the queue is drained again; only a
    // drain that returns normally ends the loop.
    while (!finished) {
        guarded("task", [&] {
            tasks().drain();
            finished = true;
        });
    }
}

void Runtime::deliverTouch(const TouchEvent& EVENT) {
    guarded("touch", [&] { signalTouch.dispatch(EVENT); });
}

void Runtime::deliverMouse(const MouseEvent& EVENT) {
    guarded("mouse", [&] { signalMouse.dispatch(EVENT); });
    if (!_touchFromMouse) return;
    // Press, move, release becomes BEGIN, MOVE, END. Moves without a press, repeated presses and
    // the wheel give no touch.
    TouchEvent touch{TouchEvent::Phase::MOVE, EVENT.x, EVENT.y, 0, true};
    switch (EVENT.phase) {
    case MouseEvent::Phase::DOWN:
        if (_mouseTouching) return;
        _mouseTouching = true;
        touch.phase = TouchEvent::Phase::BEGIN;
        break;
    case MouseEvent::Phase::MOVE:
        if (!_mouseTouching) return;
        break;
    case MouseEvent::Phase::UP:
        if (!_mouseTouching) return;
        _mouseTouching = false;
        touch.phase = TouchEvent::Phase::END;
        break;
    case MouseEvent::Phase::WHEEL:
        return;
    }
    deliverTouch(touch);
}

KeyEvent Runtime::deliverKey(const KeyEvent& EVENT, bool DOWN) {
    KeyEvent event = EVENT;
    guarded("key", [&] { (DOWN ? signalKeyDown : signalKeyUp).dispatch(event); });
    return event;
}

void Runtime::deliverActive(bool ACTIVE) {
    if (ACTIVE == _active) return;
    // Set before the dispatch, so listeners that ask active() see the new state.
    _active = ACTIVE;
    guarded(ACTIVE ? "activate" : "deactivate",
            [&] { (ACTIVE ? signalActivate : signalDeactivate).dispatch(); });
}

void Runtime::deliverResize(int WIDTH, int HEIGHT) {
    guarded("resize", [&] { signalResize.dispatch(WIDTH, HEIGHT); });
}

void Runtime::terminate() {
    // _Exit skips destructors and atexit handlers and need not flush stdio, so buffered output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(0);
}

void Runtime::exit(int CODE) {
    // Tested before the code is stored: exit(3) followed by exit(5) keeps 3.
    if (_exitRequested) return;
    _exitCode = CODE;
    exit();
}

void Runtime::exit() {
    if (_exitRequested) return;
    // Set before the dispatch, so a listener that calls exit() again returns at once.
    _exitRequested = true;
    guarded("exit", [this] { signalExiting.dispatch(); });
}

} // namespace platform
