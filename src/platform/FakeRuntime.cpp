/*
 * Runs a game runtime under hand control: time comes from a manual clock, and input is stored as
 * closures until the next poll. The input and lifecycle methods queue lambdas in _script, and
 * pollInput() runs them in order, each passing its event on through a deliver call of the base
 * class. stepFrame() moves the clock before it pumps, so a frame sees its own new time;
 * advanceTime() moves the same clock but services timers and tasks without a frame.
 */
#include "platform/FakeRuntime.h"

namespace platform {

FakeRuntime::FakeRuntime() {
    // Copied once: setDisplaySize() changes only _width and _height, so these screen facts stay as
    // they are unless a test edits device().
    _device.screenWidth = _width;
    _device.screenHeight = _height;
    _device.screenDpi = 96.0;
    _device.os = "Linux (fake)";
    _device.runtimeVersion = "FakeRuntime";
    _device.cpuArchitecture = "x86";
    _device.languages = {"en-US"};
    tasks().clear();
    timers().clear();
}

FakeRuntime::~FakeRuntime() {
    tasks().clear();
    timers().clear();
}

void FakeRuntime::stepFrame() {
    _clock.advance(_frameMs);
    pump();
}

void FakeRuntime::runFrames(int N) {
    for (int i = 0; i < N; ++i)
        stepFrame();
}

bool FakeRuntime::runUntil(const std::function<bool()>& PREDICATE, int MAX_FRAMES) {
    for (int i = 0; i < MAX_FRAMES; ++i) {
        if (PREDICATE()) return true;
        stepFrame();
    }
    // Checks once more after the last frame, so a condition met by that frame counts; with
    // MAX_FRAMES 0 this is the only check.
    return PREDICATE();
}

void FakeRuntime::advanceTime(double MS) {
    // Timers fire at their own due times, in order, as a real clock would pass them.
    const double end = Clock::nowMs() + (MS > 0.0 ? MS : 0.0);
    while (true) {
        // Read again each round, as a handler may start or stop timers. With the clock at 0,
        // timers due at 30 and 50 and MS 100, the clock stops at 30, at 50 and finally at 100.
        std::optional<double> due = timers().nextDueMs();
        double now = Clock::nowMs();
        // A timer restarted with no delay waits for the final service instead of spinning here.
        if (!due || *due > end || *due <= now) break;
        _clock.advance(*due - now);
        serviceWithoutFrame();
    }
    // Covers the time left after the last timer. The service below runs even when MS is 0 or
    // negative, which is how posted tasks and overdue timers get their turn.
    _clock.advance(end - Clock::nowMs());
    serviceWithoutFrame();
}

void FakeRuntime::pollInput() {
    // Events scripted by the handlers of this frame wait for the next one.
    std::vector<std::function<void()>> events;
    events.swap(_script);
    for (auto& event : events)
        event();
}

void FakeRuntime::touchBegin(double X, double Y, int ID, bool PRIMARY) {
    script([=, this] { deliverTouch({TouchEvent::Phase::BEGIN, X, Y, ID, PRIMARY}); });
}

void FakeRuntime::touchMove(double X, double Y, int ID, bool PRIMARY) {
    script([=, this] { deliverTouch({TouchEvent::Phase::MOVE, X, Y, ID, PRIMARY}); });
}

void FakeRuntime::touchEnd(double X, double Y, int ID, bool PRIMARY) {
    script([=, this] { deliverTouch({TouchEvent::Phase::END, X, Y, ID, PRIMARY}); });
}

void FakeRuntime::mouseDown(double X, double Y) {
    script([=, this] {
        // The flag changes on delivery, not when the call is scripted, so a mouseMove() scripted
        // between mouseDown() and mouseUp() reports a held button even if all three land in one
        // frame.
        _buttonDown = true;
        deliverMouse({MouseEvent::Phase::DOWN, X, Y, 0.0, true});
    });
}

void FakeRuntime::mouseMove(double X, double Y) {
    script([=, this] { deliverMouse({MouseEvent::Phase::MOVE, X, Y, 0.0, _buttonDown}); });
}

void FakeRuntime::mouseUp(double X, double Y) {
    script([=, this] {
        _buttonDown = false;
        deliverMouse({MouseEvent::Phase::UP, X, Y, 0.0, false});
    });
}

void FakeRuntime::mouseWheel(double X, double Y, double DELTA) {
    script([=, this] { deliverMouse({MouseEvent::Phase::WHEEL, X, Y, DELTA, _buttonDown}); });
}

void FakeRuntime::deliverKeyEvent(int KEY_CODE, bool DOWN) {
    KeyEvent event;
    event.keyCode = KEY_CODE;
    // Stored after the listeners ran, so their preventDefault() and stopPropagation() marks are
    // kept. The entry holds no direction: a press and its release differ only by their place in
    // the list.
    _deliveredKeys.push_back(deliverKey(event, DOWN));
}

void FakeRuntime::keyDown(int KEY_CODE) {
    script([=, this] { deliverKeyEvent(KEY_CODE, true); });
}

void FakeRuntime::keyUp(int KEY_CODE) {
    script([=, this] { deliverKeyEvent(KEY_CODE, false); });
}

void FakeRuntime::key(int KEY_CODE) {
    keyDown(KEY_CODE);
    keyUp(KEY_CODE);
}

void FakeRuntime::activate() {
    script([this] { deliverActive(true); });
}

void FakeRuntime::deactivate() {
    script([this] { deliverActive(false); });
}

void FakeRuntime::resize(int WIDTH, int HEIGHT) {
    script([=, this] {
        // The size changes before the event goes out, so a listener that asks for displayWidth()
        // gets the new value.
        setDisplaySize(WIDTH, HEIGHT);
        deliverResize(WIDTH, HEIGHT);
    });
}

void FakeRuntime::closeWindow() {
    script([this] { exit(); });
}

void FakeRuntime::setDisplaySize(int WIDTH, int HEIGHT) {
    _width = WIDTH;
    _height = HEIGHT;
}

} // namespace platform
