/*
 * Starts a private Xvfb server, with openbox on it if asked, and drives its windows through
 * xdotool commands. The constructor checks the programs, spawns the server, reads the display
 * number it reports over a pipe, and only then changes the environment, so the window manager and
 * later commands inherit the new display. The server's pid doubles as the running state: a failed
 * start leaves it at -1 with the reason stored, and stopping does nothing from then on.
 */
#include "support/XServer.h"

#include "support/RunCommand.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace x_test {

namespace {

// The program's full path when it is on PATH, else empty.
std::string onPath(const std::string& NAME) {
    // With PATH unset the two usual folders are searched. An empty entry between colons joins to
    // the bare name, which is then looked up in the current directory.
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / NAME;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

// Starts ARGS[0] with ARGS: its standard error, and its output when QUIET_OUTPUT, go to /dev/null, and CLOSE
// (when not -1) is closed in it. posix_spawn's error number, 0 once started.
int spawn(pid_t& PID, std::vector<std::string> ARGS, int CLOSE, bool QUIET_OUTPUT) {
    // The pointers lead into ARGS, taken by value, so the strings outlive the spawn call; the list
    // must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& arg : ARGS)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (CLOSE >= 0) posix_spawn_file_actions_addclose(&actions, CLOSE);
    if (QUIET_OUTPUT) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&PID, ARGS[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

} // namespace

XServer::XServer(int WIDTH, int HEIGHT, bool WINDOW_MANAGER) {
    const std::string xvfb = onPath("Xvfb"), manager = WINDOW_MANAGER ? onPath("openbox") : "";
    if (xvfb.empty() || onPath("xdotool").empty()) {
        _why = "Xvfb or xdotool is not installed (scripts/install-deps adds them)";
        return;
    }
    if (WINDOW_MANAGER && manager.empty()) {
        _why = "openbox is not installed (scripts/install-deps adds it)";
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        _why = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return;
    }
    // -displayfd: the server takes the first free display and writes its number, so parallel tests never
    // pick the same one.
    const std::string screen = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) + "x24";
    // The write end keeps its number in the child, which is why that number can go on the command
    // line; the child closes only the read end.
    const int spawned = spawn(
        _pid,
        {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        fds[0], false);
    ::close(fds[1]);
    if (spawned != 0) {
        // A failed spawn may leave the pid unspecified, and the destructor would signal whatever
        // it held.
        _pid = -1;
        ::close(fds[0]);
        _why = std::string("Xvfb did not start: ") + std::strerror(spawned);
        return;
    }
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on until the newline: "12\n" becomes ":12".
    // The 20 s limit applies to each wait. Our copy of the write end is closed by now, so a server
    // that exits early ends the loop with a read of 0.
    while (number.find('\n') == std::string::npos && ::poll(&wait, 1, 20000) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
        _why = "Xvfb gave no display number within 20 s";
        return;
    }
    _display = ":" + number.substr(0, number.find('\n'));
    // Copied before setenv replaces the value; the flag tells a variable that was empty from one
    // that was unset.
    if (const char* old = std::getenv("DISPLAY")) {
        _hadDisplay = true;
        _oldDisplay = old;
    }
    if (const char* old = std::getenv("SDL_VIDEODRIVER")) {
        _hadDriver = true;
        _oldDriver = old;
    }
    ::setenv("DISPLAY", _display.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    // Stopping also restores the environment and makes running() false, while the reason already
    // stored stays.
    if (WINDOW_MANAGER && !startWindowManager(manager)) stop();
}

XServer::~XServer() {
    stop();
}

void XServer::stop() {
    // A pid above 0 here means the environment was switched, so this guard also keeps a failed
    // start from touching it.
    if (_pid <= 0) return;
    restoreEnvironment();
    // The manager goes first, while its server is still up. Each child is waited for so that no
    // zombie remains, and -1 makes a second call harmless.
    for (pid_t* pid : {&_managerPid, &_pid}) {
        if (*pid <= 0) continue;
        ::kill(*pid, SIGTERM);
        ::waitpid(*pid, nullptr, 0);
        *pid = -1;
    }
}

bool XServer::startWindowManager(const std::string& PROGRAM) {
    const int spawned = spawn(_managerPid, {PROGRAM, "--sm-disable"}, -1, true);
    if (spawned != 0) {
        _managerPid = -1;
        _why = std::string("openbox did not start: ") + std::strerror(spawned);
        return false;
    }
    Display* display = XOpenDisplay(_display.c_str());
    if (display == nullptr) {
        _why = "no connection to " + _display + " for the window manager";
        return false;
    }
    // Managing once it owns the screen's selection and has told clients what it supports (SDL reads that
    // before it asks for full screen).
    const Atom selection = XInternAtom(display, "WM_S0", False);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool managing = false;
    // 400 tries 50 ms apart give about 20 s.
    for (int i = 0; i < 400 && !managing; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* value = nullptr;
        // A missing property still returns Success, with no items, hence the count check.
        const bool told = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                             XA_WINDOW, &type, &format, &items, &after, &value) == Success &&
                          items == 1;
        if (value != nullptr) XFree(value);
        managing = told && XGetSelectionOwner(display, selection) != 0;
        if (!managing) ::usleep(50 * 1000);
    }
    XCloseDisplay(display);
    if (!managing) _why = "openbox did not manage " + _display + " within 20 s";
    return managing;
}

void XServer::restoreEnvironment() {
    if (_hadDisplay)
        ::setenv("DISPLAY", _oldDisplay.c_str(), 1);
    else
        ::unsetenv("DISPLAY");
    if (_hadDriver)
        ::setenv("SDL_VIDEODRIVER", _oldDriver.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
}

std::string XServer::findWindow(const std::string& TITLE) const {
    if (!running()) return "";
    // The title is ours, never outside input; quoted for the shell all the same.
    const command_test::Outcome found = command_test::runCommand(
        "timeout 20 xdotool search --sync --onlyvisible --name " + command_test::quoted("^" + TITLE + "$"));
    // Standard error is mixed into this output, so a first line that isn't all digits is a message
    // and not a window id.
    std::istringstream lines(found.output);
    std::string first;
    std::getline(lines, first);
    return found.code == 0 && !first.empty() && first.find_first_not_of("0123456789") == std::string::npos
               ? first
               : "";
}

bool XServer::pointer(const std::string& WINDOW, bool DOWN, int X, int Y) const {
    if (!running() || WINDOW.empty()) return false;
    // Move and button go in one xdotool call, so the button changes at the new position.
    const std::string command = "xdotool mousemove --window " + WINDOW + " " + std::to_string(X) + " " +
                                std::to_string(Y) + (DOWN ? " mousedown 1" : " mouseup 1");
    return command_test::runCommand(command).code == 0;
}

} // namespace x_test
