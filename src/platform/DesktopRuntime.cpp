#include "platform/DesktopRuntime.h"

#include "debug.h"
#include "platform/Clock.h"
#include "platform/KeyCode.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <sys/utsname.h>

namespace platform {

std::unique_ptr<DesktopRuntime> DesktopRuntime::create(const Options& OPTIONS) {
    // Each early return below destroys this half-made runtime, and the destructor undoes only the
    // steps that were reached.
    std::unique_ptr<DesktopRuntime> runtime(new DesktopRuntime());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        debug(std::string("DesktopRuntime: SDL video did not start: ") + SDL_GetError());
        return nullptr;
    }
    runtime->_videoStarted = true;
    // SDL applies the OpenGL attributes while it creates the window, so a hook that sets them has
    // to run before SDL_CreateWindow.
    if (OPTIONS.beforeWindow) OPTIONS.beforeWindow();

    // With this flag the window may have more pixels than window units, which is why toPixelsX()
    // and toPixelsY() exist.
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (OPTIONS.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= OPTIONS.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (OPTIONS.openGL) flags |= SDL_WINDOW_OPENGL;
    runtime->_window = SDL_CreateWindow(OPTIONS.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        OPTIONS.width, OPTIONS.height, flags);
    if (runtime->_window == nullptr) {
        debug(std::string("DesktopRuntime: the window could not be made: ") + SDL_GetError());
        return nullptr;
    }
    runtime->readDeviceInfo();
    return runtime;
}

DesktopRuntime::~DesktopRuntime() {
    // The window has to go while the video subsystem is still running.
    if (_window != nullptr) SDL_DestroyWindow(_window);
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void DesktopRuntime::readDeviceInfo() {
    int display = SDL_GetWindowDisplayIndex(_window);
    if (display < 0) display = 0;
    readDrawable();
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0 && dpi > 0.0f) _device.screenDpi = dpi;

    utsname system;
    _device.os = uname(&system) == 0 ? std::string(system.sysname) + " " + system.release : "Linux";
    SDL_version version;
    SDL_GetVersion(&version);
    _device.runtimeVersion = "SDL " + std::to_string(version.major) + "." + std::to_string(version.minor) +
                             "." + std::to_string(version.patch);
#if defined(__x86_64__) || defined(__i386__)
    _device.cpuArchitecture = "x86";
#elif defined(__aarch64__) || defined(__arm__)
    _device.cpuArchitecture = "ARM";
#else
    _device.cpuArchitecture = "unknown";
#endif
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (SDL_Locale* locale = locales; locale->language != nullptr; ++locale) {
            std::string tag = locale->language;
            if (locale->country != nullptr) tag += std::string("-") + locale->country;
            _device.languages.push_back(tag);
        }
        SDL_free(locales);
    }
    _device.deviceModel.reset();
}

int DesktopRuntime::displayWidth() const {
    return _drawable.width;
}

int DesktopRuntime::displayHeight() const {
    return _drawable.height;
}

void DesktopRuntime::readDrawable() {
    _drawable = drawablePixels(_window);
    _device.screenWidth = _drawable.width;
    _device.screenHeight = _drawable.height;
}

// SDL's pixels per window unit hold even where its record of the window's size does not.
double DesktopRuntime::toPixelsX(double X) const {
    int w = 0, h = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_GetWindowSizeInPixels(_window, &pixelsW, &pixelsH);
    return w > 0 ? X * pixelsW / w : X;
}

double DesktopRuntime::toPixelsY(double Y) const {
    int w = 0, h = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(_window, &w, &h);
    SDL_GetWindowSizeInPixels(_window, &pixelsW, &pixelsH);
    return h > 0 ? Y * pixelsH / h : Y;
}

void DesktopRuntime::setStage(const StageSettings& SETTINGS) {
    bool fullScreenChanged = SETTINGS.fullScreen != stage().fullScreen;
    Runtime::setStage(SETTINGS);
    if (!fullScreenChanged) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
        // Its surface keeps the window's first size whatever the window is told: a full-screen window
        // would claim the display's size and draw the game past the surface's top.
        debug("DesktopRuntime: the offscreen driver stays at the window's " + std::to_string(displayWidth()) +
              " x " + std::to_string(displayHeight()) + " instead of full screen");
    } else if (SDL_SetWindowFullscreen(_window, SETTINGS.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) !=
               0) {
        debug(std::string("DesktopRuntime: full screen could not change: ") + SDL_GetError());
    }
    // Taken at once, refused, or granted later by the window manager (seen by the next pumps): the screen is
    // what the window draws now.
    readDrawable();
}

void DesktopRuntime::followDrawable() {
    readDrawable();
    const int width = _drawable.width, height = _drawable.height;
    if (_sizeAnnounced && width == _toldWidth && height == _toldHeight) return;
    _sizeAnnounced = true;
    _toldWidth = width;
    _toldHeight = height;
    deliverResize(width, height);
}

// MAX_FRAMES of 0 means no limit. With 1, one frame is pumped and the loop ends without waiting
// for the next.
void DesktopRuntime::run(std::uint64_t MAX_FRAMES) {
    double next = Clock::nowMs();
    std::uint64_t frames = 0;
    // The wake state is shared: a worker may still be inside its post when the runtime goes.
    tasks().setWakeup([wake = _wake] {
        std::lock_guard lock(wake->mutex);
        // The flag keeps a post that comes before the wait has begun; a bare notification would be
        // lost then.
        wake->woken = true;
        wake->signal.notify_one();
    });
    while (!exitRequested()) {
        pump();
        if (MAX_FRAMES != 0 && ++frames >= MAX_FRAMES) break;
        double rate = stage().frameRate > 0.0 ? stage().frameRate : 60.0;
        double period = 1000.0 / rate;
        // The deadline advances from the last deadline, not from the present, so small delays do
        // not add up. At 60 frames a second the period is about 16.7 ms, and a lag of up to about
        // 67 ms is caught up.
        next += period;
        double now = Clock::nowMs();
        // After a long stall (a debugger, a slow load) start afresh instead of pumping a burst of frames.
        if (next < now - 4.0 * period) next = now;
        waitForFrame(next);
    }
    // The loop no longer waits, so later posts have nothing to wake.
    tasks().setWakeup(nullptr);
}

void DesktopRuntime::waitForFrame(double FRAME_MS) {
    // Worker results and due timers are serviced as they come instead of a frame later: a chain of loads
    // (the database, files, pictures) then takes as long as its work, not a frame per step.
    while (!exitRequested()) {
        const double now = Clock::nowMs();
        if (now >= FRAME_MS) return;
        // Sleeps until the frame or the next timer, whichever is earlier. With now 100, the frame
        // at 116 and a timer due at 105, the wait lasts 5 ms at most; the timer is serviced and
        // the loop waits again.
        double until = FRAME_MS;
        // A timer already due was restarted by its own callback: it waits for the frame's service.
        if (std::optional<double> due = timers().nextDueMs(); due && *due > now && *due < until) until = *due;
        {
            std::unique_lock lock(_wake->mutex);
            _wake->signal.wait_for(lock, std::chrono::duration<double, std::milli>(until - now),
                                   [this] { return _wake->woken; });
            // Cleared under the lock, so a post that arrives during the service below sets it
            // again and ends the next wait at once.
            _wake->woken = false;
        }
        // When the frame is due, the remaining work is left to it.
        if (Clock::nowMs() >= FRAME_MS) return;
        serviceWithoutFrame();
    }
}

void DesktopRuntime::pollInput() {
    // The display tells its size once at start as well as on every change: the main class sets itself up on
    // that first resize, and SDL reports none for a window that opens at the size it was asked for, nor for
    // a full screen a window manager grants after SDL has already recorded the screen's size.
    followDrawable();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle(event);
}

void DesktopRuntime::handle(const SDL_Event& EVENT) {
    switch (EVENT.type) {
    case SDL_QUIT:
        exit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        deliverActive(false);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        deliverActive(true);
        break;
    case SDL_WINDOWEVENT:
        switch (EVENT.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            deliverActive(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            deliverActive(false);
            break;
        // A change by the program comes as the first only, one by the user or the window manager as both.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            followDrawable();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // A finger on a touch screen arrives as the left button too (which = SDL_TOUCH_MOUSEID).
        if (EVENT.button.button != SDL_BUTTON_LEFT) break;
        bool down = EVENT.type == SDL_MOUSEBUTTONDOWN;
        _mouseX = toPixelsX(EVENT.button.x);
        _mouseY = toPixelsY(EVENT.button.y);
        if (down == _buttonDown) break;
        _buttonDown = down;
        // Keep receiving the release when it happens outside the window.
        SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
        deliverMouse({down ? MouseEvent::Phase::DOWN : MouseEvent::Phase::UP, _mouseX, _mouseY, 0.0, down});
        break;
    }
    case SDL_MOUSEMOTION:
        _mouseX = toPixelsX(EVENT.motion.x);
        _mouseY = toPixelsY(EVENT.motion.y);
        deliverMouse({MouseEvent::Phase::MOVE, _mouseX, _mouseY, 0.0, _buttonDown});
        break;
    case SDL_MOUSEWHEEL: {
        if (EVENT.wheel.y == 0) break;
        double delta = 3.0 * EVENT.wheel.y;
        if (EVENT.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
        deliverMouse({MouseEvent::Phase::WHEEL, _mouseX, _mouseY, delta, _buttonDown});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int code = keyCodeOf(EVENT.key.keysym.sym);
        if (code == 0) break;
        KeyEvent key;
        key.keyCode = code;
        key.repeat = EVENT.key.repeat != 0;
        deliverKey(key, EVENT.type == SDL_KEYDOWN);
        break;
    }
    default:
        break;
    }
}

int DesktopRuntime::keyCodeOf(SDL_Keycode KEY) {
    // Ranges that run without gaps in SDL are mapped by offset: SDLK_c is SDLK_a + 2 and becomes
    // KeyCode::A + 2.
    if (KEY >= SDLK_a && KEY <= SDLK_z) return KeyCode::A + (KEY - SDLK_a);
    if (KEY >= SDLK_0 && KEY <= SDLK_9) return KeyCode::NUMBER_0 + (KEY - SDLK_0);
    if (KEY >= SDLK_F1 && KEY <= SDLK_F12) return KeyCode::F1 + (KEY - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so this range starts at 1 and the switch handles 0.
    // Keypad 3 gives NUMPAD_0 + 1 + 2.
    if (KEY >= SDLK_KP_1 && KEY <= SDLK_KP_9) return KeyCode::NUMPAD_0 + 1 + (KEY - SDLK_KP_1);
    switch (KEY) {
    case SDLK_KP_0:
        return KeyCode::NUMPAD_0;
    case SDLK_ESCAPE:
    // Escape shares the code of a device's back key, so both reach the game as BACK.
    case SDLK_AC_BACK:
        return KeyCode::BACK;
    case SDLK_LEFT:
        return KeyCode::LEFT;
    case SDLK_UP:
        return KeyCode::UP;
    case SDLK_RIGHT:
        return KeyCode::RIGHT;
    case SDLK_DOWN:
        return KeyCode::DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::ENTER;
    case SDLK_SPACE:
        return KeyCode::SPACE;
    case SDLK_BACKSPACE:
        return KeyCode::BACKSPACE;
    case SDLK_TAB:
        return KeyCode::TAB;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return KeyCode::SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return KeyCode::CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return KeyCode::ALTERNATE;
    case SDLK_DELETE:
        return KeyCode::DELETE;
    case SDLK_HOME:
        return KeyCode::HOME;
    case SDLK_END:
        return KeyCode::END;
    case SDLK_PAGEUP:
        return KeyCode::PAGE_UP;
    case SDLK_PAGEDOWN:
        return KeyCode::PAGE_DOWN;
    default:
        return 0;
    }
}

} // namespace platform
