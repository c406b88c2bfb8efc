#pragma once

namespace platform {

// One key press or release with a code of KeyCode. Listeners get it as a const value; preventDefault() and
// stopPropagation() still mark it, as a runtime's default key action (leaving the application on the back
// key of a device) looks at the event after the listeners.
struct KeyEvent {
    int keyCode = 0;
    bool repeat = false; // a key held down delivers repeated presses
    mutable bool defaultPrevented = false;
    mutable bool propagationStopped = false;

    void preventDefault() const { defaultPrevented = true; }
    void stopPropagation() const { propagationStopped = true; }
};

} // namespace platform
