#pragma once
#include "platform/Clock.h"
#include "platform/Runtime.h"

#include <functional>
#include <vector>

namespace platform {

// The runtime of headless tests: a virtual clock that moves one frame (1000/60 ms unless set) per
// stepFrame(), input scripted for the next frame (several events per frame, delivered in the order given),
// and device facts the test chooses. While it lives, the platform clock is its virtual clock; the task queue
// and the timers start empty and are emptied again when it goes.
class FakeRuntime : public Runtime {
public:
    static constexpr double FRAME_MS = 1000.0 / 60.0;

    FakeRuntime();
    ~FakeRuntime() override;

    // Moves the clock by one frame, then pumps once.
    void stepFrame();
    void runFrames(int N);
    // Steps until PREDICATE holds, at most MAX_FRAMES frames; whether it held. Checked before every frame.
    bool runUntil(const std::function<bool()>& PREDICATE, int MAX_FRAMES);
    // Time passes without a frame (the pump stopped): due timers fire and posted tasks run, no frame handler.
    void advanceTime(double MS);

    // Milliseconds one frame takes (a slow device: more).
    void setFrameMs(double MS) { _frameMs = MS; }
    double frameMs() const { return _frameMs; }
    double nowMs() const { return _clock.now(); }

    // Input for the next frame.
    void touchBegin(double X, double Y, int ID = 0, bool PRIMARY = true);
    void touchMove(double X, double Y, int ID = 0, bool PRIMARY = true);
    void touchEnd(double X, double Y, int ID = 0, bool PRIMARY = true);
    // The mouse: the left button (press and release move the pointer there too), motion, wheel.
    void mouseDown(double X, double Y);
    void mouseMove(double X, double Y);
    void mouseUp(double X, double Y);
    void mouseWheel(double X, double Y, double DELTA);
    void keyDown(int KEY_CODE);
    void keyUp(int KEY_CODE);
    // A press and its release.
    void key(int KEY_CODE);
    // Lifecycle for the next frame.
    void activate();
    void deactivate();
    void resize(int WIDTH, int HEIGHT);
    void closeWindow();

    // Device facts: change them freely before the code under test reads them.
    DeviceInfo& device() { return _device; }
    const DeviceInfo& deviceInfo() const override { return _device; }
    int displayWidth() const override { return _width; }
    int displayHeight() const override { return _height; }
    // Sets the display size at once, without a resize event.
    void setDisplaySize(int WIDTH, int HEIGHT);

    // Records the request instead of ending the test.
    void terminate() override { _terminated = true; }
    bool terminated() const { return _terminated; }

    // Key events as their listeners left them, in delivery order.
    const std::vector<KeyEvent>& deliveredKeys() const { return _deliveredKeys; }

protected:
    void pollInput() override;

private:
    void script(std::function<void()> EVENT) { _script.push_back(std::move(EVENT)); }
    void deliverKeyEvent(int KEY_CODE, bool DOWN);

    ManualClock _clock;
    double _frameMs = FRAME_MS;
    DeviceInfo _device;
    int _width = 1136;
    int _height = 640;
    bool _buttonDown = false;
    bool _terminated = false;
    std::vector<std::function<void()>> _script;
    std::vector<KeyEvent> _deliveredKeys;
};

} // namespace platform
