#pragma once
#include "platform/Runtime.h"
#include "platform/WindowPixels.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

// The desktop runtime over SDL2: one window able to host an OpenGL context (the GPU layer creates the context
// on window()), the frame pump paced by our clock, the mouse, the keyboard mapped to KeyCode (Escape is the
// back key), window focus as activation. Runs without a display under SDL_VIDEODRIVER=offscreen.
// The device's screen is the window's drawable, not the display mode: a phone's screen is its window, a
// desktop's is larger than the window whenever full screen was refused or not asked for.
class DesktopRuntime : public Runtime {
public:
    struct Options {
        std::string title = "Skid Loop";
        int width = 1136;
        int height = 640;
        bool resizable = true;
        bool hidden = false;
        bool openGL = true;
        // Runs after SDL's video start and before the window exists: where the GPU layer sets its
        // SDL_GL_SetAttribute values, some of which only count before the window is made.
        std::function<void()> beforeWindow;
    };

    // The runtime with its window, or none (logged) when SDL or the window cannot start.
    static std::unique_ptr<DesktopRuntime> create(const Options& OPTIONS);
    ~DesktopRuntime() override;

    // Pumps 60 times a second (the stage's frame rate) until exit() or the window closes, or MAX_FRAMES pumps
    // when that is not 0; while it waits for the next pump it runs worker answers and due timers. Runs on the
    // real clock: a test clock that stands still would never reach the next pump.
    void run(std::uint64_t MAX_FRAMES = 0);

    SDL_Window* window() const { return _window; }
    int displayWidth() const override;
    int displayHeight() const override;
    const DeviceInfo& deviceInfo() const override { return _device; }
    void setStage(const StageSettings& SETTINGS) override;

    // The runtime's key code for an SDL key, 0 for keys the game has no code for.
    static int keyCodeOf(SDL_Keycode KEY);

protected:
    void pollInput() override;

private:
    DesktopRuntime() = default;
    void handle(const SDL_Event& EVENT);
    // Window coordinates to drawable pixels (they differ on high-density screens).
    double toPixelsX(double X) const;
    double toPixelsY(double Y) const;
    void readDeviceInfo();
    // Reads the drawable's size, which is also the device's screen.
    void readDrawable();
    // Reads it and tells a resize when it differs from the last told.
    void followDrawable();
    // Sleeps until FRAME_MS (platform clock), servicing tasks and timers as they come.
    void waitForFrame(double FRAME_MS);

    SDL_Window* _window = nullptr;
    bool _videoStarted = false;
    DeviceInfo _device;
    PixelSize _drawable;
    bool _sizeAnnounced = false;
    int _toldWidth = 0;
    int _toldHeight = 0;
    bool _buttonDown = false;
    double _mouseX = 0.0;
    double _mouseY = 0.0;
    struct Wake {
        std::mutex mutex;
        std::condition_variable signal;
        bool woken = false;
    };
    std::shared_ptr<Wake> _wake = std::make_shared<Wake>();
};

} // namespace platform
