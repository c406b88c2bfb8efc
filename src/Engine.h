#pragma once
// The single application object: the display constants and quality flags every drawing class reads, the GPU
// stage, the model, the sound manager, the shared background and the one page shown. It runs the frame loop
// (queued touches, the draw gate, the page's step), rebuilds the page after a loss of the GPU context,
// follows pause, activation and the back key, and keeps the local settings store "skid-loop".
#include "platform/KeyEvent.h"
#include "platform/MouseEvent.h"
#include "platform/TouchEvent.h"
#include "platform/raster/GlowFilter.h"
#include "utils/Signal.h"

#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Converter;
class Device;
class ConverterTranslation;
class FPSDisplay;
class ConsoleOverlay;
class GPUManager;
class GPUStage;
class LayerBackground;
class Model;
class PageBase;
class PerformanceCheck;
class SoundManager;
namespace platform {
class GPUSurface;
namespace store {
class KeyValueStore;
}
} // namespace platform

class Engine {
public:
    // Factor from logical stage units to native pixels; the GPU stage's scale.
    static double SCALE_STAGE;
    // Asset scale of the chosen asset folder: 0.5, 1 or 2; design sizes are multiplied by it.
    static double SCALE;
    // Asset folder prefix: "0x/", "1x/" or "2x/".
    static std::string ASSETS_ROOT;
    // "win" (desktop build), "ios" or "android".
    static std::string PLATFORM;
    static std::int32_t QUALITY;
    // Highest level the in-race watch may raise to.
    static std::int32_t QUALITY_MAX;
    // The race page is drawn on every Nth frame.
    static std::int32_t QUALITY_FPS;
    static bool QUALITY_WEATHER;
    static bool QUALITY_ANIMATIONS;
    static std::int32_t WIDTH_NATIVE;
    static std::int32_t HEIGHT_NATIVE;
    static std::int32_t WIDTH;
    static std::int32_t HEIGHT;
    // How long a converter's console stays after its run ended, in milliseconds.
    // The shadow of the text cut-outs that pages render into atlases; set by init().
    static std::vector<platform::GlowFilter> FILTERS_SHADOW;

    static Engine* instance;

    // The settings store is opened when a platform exists; without one (tools, record tests) it stays closed
    // and reads give the defaults.
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::unique_ptr<GPUStage> stageGPU;
    // Non-owning views of what the engine made (tests may point them at their own objects).
    SoundManager* sounds = nullptr;
    Model* model = nullptr;
    std::unique_ptr<PerformanceCheck> performance;
    std::shared_ptr<LayerBackground> layerBackground;
    Signal<> signalEnterFrame;

    void init();
    void run();
    // Replaces the current page; with none it only removes the current one. The old page is destroyed at
    // once and freed at the end of the frame, so a page may call this from its own step or click.
    void setPage(std::shared_ptr<PageBase> PAGE);
    // Clamps, stores and applies a quality level.
    void setQuality(int LEVEL);
    // Ends the game at once with the line every damaged application file gives, "Skid Loop cannot start: "
    // then WHY, and exit code 1.
    static void cannotStart(const std::string& WHY);
    // PAGE cannot be shown without the file FILE, which did not load (WHY, logged). During the start the game
    // ends with the clear line; later FALLBACK's page opens, on a later turn and only while PAGE is still the
    // page shown, and without a fallback the game ends with "Skid Loop cannot go on: " and the same words.
    void pageFileFailed(const PageBase& PAGE, const std::filesystem::path& FILE, const std::string& WHY,
                        std::function<std::shared_ptr<PageBase>()> FALLBACK = nullptr);

    // A start level and, when it changes, the highest level the in-race watch may raise to.
    struct StartQuality {
        int level = 4;
        std::optional<int> max;
    };
    // The start level for a platform ("win", "ios", "android") and its device-table row (null: none);
    // none when the start-up test decides.
    static std::optional<StartQuality> startQuality(const std::string& PLATFORM_NAME, const Device* DEVICE);
    // The start level from the start-up test's rate (PagePreload::NO_RATE: it found none).
    static StartQuality startQualityFromTest(int RATE);
    void pause();
    void resume();
    void activate();
    void deactivate();
    void onBackPressed(const platform::KeyEvent& EVENT);
    // The desktop developer keys; the main class passes every key release here on "win".
    void onKeyUp(const platform::KeyEvent& EVENT);
    // The engine's own frame handler: every tween one frame on, then signalEnterFrame.
    void onTweenStep();
    // The main class hands the frame pump over: from now on onTweenStep is the runtime's frame handler
    // (while active and not paused).
    void takeFramePump();

    std::int32_t soGetInt(const std::string& ID, std::int32_t DEFAULT = -1) const;
    void soSetInt(const std::string& ID, std::int32_t VALUE);
    std::optional<std::string> soGetString(const std::string& ID,
                                           std::optional<std::string> DEFAULT = std::nullopt) const;
    void soSetString(const std::string& ID, const std::string& VALUE);

    bool inited() const { return _inited; }
    bool running() const { return _running; }
    bool active() const { return _active; }
    bool paused() const { return _paused; }
    PageBase* page() const { return _page.get(); }
    // The current page's serial, 0 without a page: "is it still the same page" without its address.
    std::uint64_t pageSerial() const;
    // The current page without keeping it: expires once the engine has freed it.
    std::weak_ptr<PageBase> pageHandle() const { return _page; }
    const std::optional<std::string>& pagePreviousId() const { return _pagePreviousId; }
    const std::any& pagePreviousData() const { return _pagePreviousData; }
    GPUManager* manager() const { return _manager.get(); }

private:
    void onContextCreated();
    void onFirstContext();
    void onContextRebuild();
    void onSurfaceError(const std::string& TEXT);
    void loadBackground(std::function<void()> THEN);
    void addBackground();
    void decideStartQuality(std::function<void()> THEN);
    void applyStartQuality(const StartQuality& START, const std::string& WHY);
    void createModel();
    void onModelReady();
    void connectInput();
    // The frame-rate box is shown while Model::FPS_DISPLAY is on (from the model's ready step on).
    void followFpsSwitch();
    // The console of the converter started last covers the stage from its start on, and stays.
    void openConsole(bool TRANSLATION);
    void updateConsole();
    void onPageReady();
    void onFrame();
    void replayTouches();
    void onTouch(const platform::TouchEvent& EVENT);
    void onMouse(const platform::MouseEvent& EVENT);
    void setFrameHandler(bool ON);
    void freeDestroyed();
    platform::GPUSurface* surface() const;

    std::unique_ptr<GPUManager> _manager;
    std::unique_ptr<platform::store::KeyValueStore> _so;
    std::unique_ptr<Model> _model;
    std::unique_ptr<SoundManager> _sounds;
    std::unique_ptr<FPSDisplay> _fpsDisplay;
    std::unique_ptr<Converter> _converter;
    std::unique_ptr<ConverterTranslation> _converterTranslation;
    // Tools started before the last of their kind: they live on under it and finish their runs.
    std::vector<std::unique_ptr<Converter>> _earlierConverters;
    std::vector<std::unique_ptr<ConverterTranslation>> _earlierTranslationTools;
    std::unique_ptr<ConsoleOverlay> _console;
    bool _consoleTranslation = false;
    std::shared_ptr<PageBase> _page;
    // Pages destroyed during this frame: their memory goes at its end.
    std::vector<std::shared_ptr<PageBase>> _destroyedPages;
    std::optional<std::string> _pagePreviousId;
    std::any _pagePreviousData;
    bool _inited = false;
    bool _active = true;
    bool _paused = false;
    bool _running = false;
    // A page other than the start-up test has been shown: the start is over.
    bool _pageShown = false;
    bool _qualityDecided = false;
    bool _contextSeen = false;
    bool _framePump = false;
    bool _loopAttached = false;
    bool _inputConnected = false;
    std::int64_t _lastBackPress = -1000000;
    std::int32_t _cnt = 0;
    bool _touch = false;
    bool _touchDown = false;
    double _touchDownX = 0, _touchDownY = 0;
    bool _touchMove = false;
    double _touchMoveX = 0, _touchMoveY = 0;
    bool _touchUp = false;
    double _touchUpX = 0, _touchUpY = 0;
    // The queued end belongs to an earlier press: the release is replayed before the new press.
    bool _touchUpFirst = false;
    bool _touchMoving = false;
    bool _mouseMoving = false;
    std::vector<std::function<void()>> _disconnect;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
