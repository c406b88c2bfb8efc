#pragma once
#include "platform/DeviceInfo.h"
#include "platform/KeyEvent.h"
#include "platform/MainThreadQueue.h"
#include "platform/MouseEvent.h"
#include "platform/StageSettings.h"
#include "platform/TimerService.h"
#include "platform/TouchEvent.h"
#include "utils/Signal.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The application runtime: the frame pump, input, lifecycle and device facts. Everything it dispatches runs
// on the one game thread.
//
// One pump: the input events that came since the last pump, in their order; the wall-clock timers that are
// due; the main-thread task queue, drained until empty; then the frame handlers (signalEnterFrame) in
// registration order. The desktop pumps 60 times a second on our own clock, and between its pumps it also
// runs worker answers and timers as they fall due (no input, no frame handlers); FakeRuntime pumps when a
// test steps it.
//
// The tweening facility is not advanced here: the application's frame handler does it, so that removing the
// handler (inactive, paused) stops the tweens too, while timers and posted tasks keep being serviced.
class Runtime {
public:
    Runtime();
    virtual ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Signal<> signalEnterFrame;
    Signal<TouchEvent> signalTouch;
    Signal<MouseEvent> signalMouse;
    Signal<KeyEvent> signalKeyDown;
    Signal<KeyEvent> signalKeyUp;
    Signal<> signalActivate;
    Signal<> signalDeactivate;
    // Once, when the application is asked to end (window closed, exit()).
    Signal<> signalExiting;
    // The display's new size in pixels.
    Signal<int, int> signalResize;
    // An error that escaped a handler; with no listener it goes to the log. The pump goes on.
    Signal<std::string> signalUncaughtError;

    // Runs one pump (see above). Not re-entrant: a pump asked for from inside a pump is ignored.
    void pump();
    // Pumps run so far.
    std::uint64_t frameCount() const { return _frameCount; }

    // The display surface in pixels (desktop: the window's drawable size).
    virtual int displayWidth() const = 0;
    virtual int displayHeight() const = 0;
    virtual const DeviceInfo& deviceInfo() const = 0;

    const StageSettings& stage() const { return _stage; }
    virtual void setStage(const StageSettings& SETTINGS) { _stage = SETTINGS; }

    // Whether the application is in the foreground (true at start).
    bool active() const { return _active; }

    // Asks the application to end after the current pump; signalExiting goes out once.
    void exit();
    // The same, ending with CODE (the first code asked for stays).
    void exit(int CODE);
    bool exitRequested() const { return _exitRequested; }
    int exitCode() const { return _exitCode; }
    // Ends the process at once: no exit signal, no teardown, as when the device takes the application away.
    virtual void terminate();
    // An error the game hands over without raising it: reaches signalUncaughtError (or the log) like one
    // that escaped a handler.
    void reportUncaughtError(const std::string& TEXT);

    // The left mouse button also arrives as touch point 0 (primary), so the touch paths of devices can be
    // tried with a mouse. On by default.
    void setTouchFromMouse(bool ON) { _touchFromMouse = ON; }

    MainThreadQueue& tasks() const { return MainThreadQueue::instance(); }
    TimerService& timers() const { return TimerService::instance(); }

protected:
    // Delivers, through the deliver... calls, what arrived since the last pump.
    virtual void pollInput() = 0;

    void deliverTouch(const TouchEvent& EVENT);
    void deliverMouse(const MouseEvent& EVENT);
    // Returns the event as the listeners left it.
    KeyEvent deliverKey(const KeyEvent& EVENT, bool DOWN);
    // Dispatches only changes: a second activation in a row is not an event.
    void deliverActive(bool ACTIVE);
    void deliverResize(int WIDTH, int HEIGHT);
    // Time passes without a frame: timers and tasks only.
    void serviceWithoutFrame();

private:
    // Runs ACTION; an escaping error goes to signalUncaughtError.
    void guarded(const char* WHERE, const std::function<void()>& ACTION);
    void serviceTimersAndTasks();

    StageSettings _stage;
    std::uint64_t _frameCount = 0;
    bool _active = true;
    bool _exitRequested = false;
    int _exitCode = 0;
    bool _pumping = false;
    bool _touchFromMouse = true;
    bool _mouseTouching = false;
};

} // namespace platform
