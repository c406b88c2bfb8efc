#pragma once
// A real X server for the window tests: Xvfb on a display it picks itself, with one screen of the size
// asked, no window manager unless asked for one (openbox, which carries out full-screen requests as a
// desktop's does), and xdotool for its pointer. While it runs, SDL is pointed at it (DISPLAY and
// SDL_VIDEODRIVER); both are put back when it goes. Not running (why says why) when Xvfb, xdotool or the
// window manager is not installed or does not come up.
#include <string>

#include <sys/types.h>

namespace x_test {

class XServer {
public:
    XServer(int WIDTH, int HEIGHT, bool WINDOW_MANAGER = false);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return _pid > 0; }
    const std::string& why() const { return _why; }
    const std::string& display() const { return _display; }

    // The first window titled TITLE, waiting for it to be mapped; empty when there is none.
    std::string findWindow(const std::string& TITLE) const;
    // Moves the pointer to X, Y of WINDOW (its own pixels) and presses or lifts the left button, as a
    // player's mouse does; false when xdotool fails.
    bool pointer(const std::string& WINDOW, bool DOWN, int X, int Y) const;

private:
    void restoreEnvironment();
    // Starts openbox on the display and waits until it manages the screen.
    bool startWindowManager(const std::string& PROGRAM);
    void stop();

    pid_t _pid = -1;
    pid_t _managerPid = -1;
    std::string _why;
    std::string _display;
    bool _hadDisplay = false;
    std::string _oldDisplay;
    bool _hadDriver = false;
    std::string _oldDriver;
};

} // namespace x_test
