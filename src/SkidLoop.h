#pragma once
// The application's entry object: reads the embedded platform configuration into the model's settings,
// decides the platform, picks the asset folder and the stage scale from the screen, shows the splash on a
// white backdrop, creates the engine and pumps the frames through the start-up sequence (10 frames, the
// engine's init, 20 frames, polling) until the engine runs its first page; then it hands the frame pump
// over and from there on only passes keys and activation on.
#include "Engine.h"
#include "platform/DeviceInfo.h"
#include "platform/KeyEvent.h"
#include "platform/tween/Tweens.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QueueLoader;
class SplashOverlay;
namespace platform {
class GPUContext;
class GPUSurface;
class Platform;
} // namespace platform

class SkidLoop {
public:
    // Name under which the embedded Latin display font is registered; localisation makes its default font
    // from it.
    static std::string fontLatin;
    // The platform configuration document built into this build (content/config/, chosen by the build
    // setting SKIDLOOP_PLATFORM_CONFIG).
    static const char* const ConfigClass;

    // One asset folder per asset scale.
    struct AssetRow {
        const char* folder;
        double scale;
        int designWidth;
        int designHeight;
    };
    static const std::array<AssetRow, 3> ASSET_ROWS;

    // PLATFORM_OVERRIDE replaces the detection (the desktop build is "win" whatever the system says);
    // CONFIG is the configuration text to read (ConfigClass unless a test gives its own).
    explicit SkidLoop(platform::Platform& PLATFORM,
                      std::optional<std::string> PLATFORM_OVERRIDE = std::nullopt,
                      std::string CONFIG = ConfigClass);
    ~SkidLoop();
    SkidLoop(const SkidLoop&) = delete;
    SkidLoop& operator=(const SkidLoop&) = delete;

    // Created at the first resize; none when its construction failed.
    std::unique_ptr<Engine> engine;

    // The configuration document into the model's static settings. A missing node reads as empty text
    // (false for a switch, no map entry); text that is not XML is logged and read like an empty document.
    static void parseConfig(const std::string& XML);
    // "win" for Windows or Mac, "ios" when the runtime says so, else "android".
    static std::string detectPlatform(const platform::DeviceInfo& DEVICE);
    // The asset row for a native height when the folders marked in PRESENT exist: the largest present row
    // at or below the wanted one, else the smallest present row above it; -1 when none is present.
    static int chooseAssetRow(int HEIGHT_NATIVE, const std::array<bool, 3>& PRESENT);
    // Native size, asset folder, stage scale and the text presets for a display of WIDTH x HEIGHT pixels
    // (the screen resolution on devices, whatever the orientation) with the folders in PRESENT.
    static void setResources(int WIDTH, int HEIGHT, bool DESKTOP, const std::array<bool, 3>& PRESENT);

    // Registers the Latin display font under fontLatin (once): the application folder's
    // fonts/fontLatin.ttf, else the system's DejaVu Sans Bold (logged); false, logged, when neither loads.
    static bool registerFontLatin(const std::filesystem::path& APPLICATION);

    // Where the start-up is.
    enum class Stage {
        WAITING_FOR_SIZE,
        SPLASH_LOADING,
        SPLASH_SHOWN,
        ENGINE_INITIALISING,
        POLL_INITED,
        POLL_RUNNING,
        HANDED_OVER
    };
    Stage stage() const { return _stage; }
    static const char* stageName(Stage STAGE);
    bool initComplete() const { return _initComplete; }
    // Pump frames the start-up has run so far.
    std::uint64_t startFrames() const { return _startFrames; }
    // Frames without progress after which the start-up says what it is waiting for.
    static constexpr std::uint64_t STALL_FRAMES = 600;

    // Called inside every present of the game's GPU context, after the backdrop and the splash are drawn:
    // the desktop takes its screenshots here.
    std::function<void(platform::GPUContext&)> onPresent;

    const SplashOverlay& overlay() const { return *_overlay; }

private:
    void onResizeFirst(int WIDTH, int HEIGHT);
    void onResizeLater(int WIDTH, int HEIGHT);
    void setResources();
    void onSplashLoaded();
    void onSplashFailed(const std::string& WHY);
    void showSplash(std::shared_ptr<platform::Bitmap> BITMAP);
    void startEngine();
    void onStartFrame();
    void checkInited();
    void checkRunning();
    void handOver();
    void setPump(bool ON);
    void checkStall();
    void onKeyDown(const platform::KeyEvent& EVENT);
    void onKeyUp(const platform::KeyEvent& EVENT);
    void onActivate();
    void onDeactivate();
    void onUncaughtError(const std::string& TEXT);
    void watchSurface();
    void onContextCreated();
    void onPresentHook(platform::GPUContext& CONTEXT);
    void presentOverlay();

    platform::Platform& _platform;
    std::unique_ptr<SplashOverlay> _overlay;
    std::unique_ptr<QueueLoader> _loader;
    std::function<void()> _checkFunction;
    bool _initComplete = false;
    bool _pumping = false;
    bool _recentre = false;
    bool _presented = false;
    Stage _stage = Stage::WAITING_FOR_SIZE;
    std::uint64_t _startFrames = 0;
    std::uint64_t _stageSince = 0;
    Stage _stallStage = Stage::WAITING_FOR_SIZE;
    bool _stallLogged = false;
    platform::GPUSurface* _surface = nullptr;
    platform::tween::TweenHandle _delay;
    std::vector<std::function<void()>> _disconnect;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
