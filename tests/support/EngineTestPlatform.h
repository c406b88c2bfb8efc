#pragma once
// What the engine and start-up tests set up around a fake platform: a fresh folder per test, the
// application folder with the car table and the database copied in, the stored first run, the log search
// and the put-back of the engine's quality and the model's settings.
#include "Engine.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/raster/Png.h"
#include "platform/store/KeyValueStore.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace engine_test {

// A folder under the temporary one named by PREFIX, the running test and the process, emptied; the
// sanitised tests run in parallel, so each process and test gets its own.
inline std::filesystem::path freshDir(const std::string& PREFIX) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto dir = std::filesystem::temp_directory_path() /
               (PREFIX + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// The application, storage and cache folders under DIR, with the tables every engine start reads.
inline platform::Folders makeFolders(const std::filesystem::path& DIR) {
    platform::Folders folders;
    folders.application = DIR / "app";
    folders.storage = DIR / "storage";
    folders.cache = DIR / "cache";
    for (const auto& folder : {folders.application / "1x/gui", folders.storage, folders.cache})
        std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content" / "carData.csv",
                               folders.application / "carData.csv");
    std::filesystem::copy_file(std::filesystem::path(SKIDLOOP_ASSETS_DIR) / "database.db",
                               folders.application / "database.db");
    return folders;
}

// The generated application folder itself (read only), with fresh storage and cache folders under DIR.
inline platform::Folders generatedFolders(const std::filesystem::path& DIR) {
    platform::Folders folders;
    folders.application = SKIDLOOP_ASSETS_DIR;
    folders.storage = DIR / "storage";
    folders.cache = DIR / "cache";
    std::filesystem::create_directories(folders.storage);
    std::filesystem::create_directories(folders.cache);
    return folders;
}

// Puts back, when it goes, the display constants and text presets a start-up sets for its screen.
class DisplayReset {
public:
    ~DisplayReset() {
        Engine::SCALE = _scale[0];
        Engine::SCALE_STAGE = _scale[1];
        Engine::ASSETS_ROOT = _root;
        Engine::WIDTH = _size[0];
        Engine::HEIGHT = _size[1];
        Engine::WIDTH_NATIVE = _size[2];
        Engine::HEIGHT_NATIVE = _size[3];
        GPUText::SIZE_13 = _text[0];
        GPUText::SIZE_20 = _text[1];
        GPUText::SIZE_26 = _text[2];
        GPUText::SIZE_40 = _text[3];
        GPUText::SMOOTHING = _text[4];
        GPUText::OUTLINE = _text[5];
        GPUText::OUTLINE_ALPHA = _text[6];
    }

private:
    std::array<double, 2> _scale{Engine::SCALE, Engine::SCALE_STAGE};
    std::string _root = Engine::ASSETS_ROOT;
    std::array<int, 4> _size{Engine::WIDTH, Engine::HEIGHT, Engine::WIDTH_NATIVE, Engine::HEIGHT_NATIVE};
    std::array<double, 7> _text{GPUText::SIZE_13,   GPUText::SIZE_20, GPUText::SIZE_26,      GPUText::SIZE_40,
                                GPUText::SMOOTHING, GPUText::OUTLINE, GPUText::OUTLINE_ALPHA};
};

// What the track grid loads, which the desktop start opens: the distance-field font and the "1x/" selector
// atlas, from the generated application folder.
inline void copyGridAssets(const platform::Folders& FOLDERS) {
    const std::filesystem::path assets = SKIDLOOP_ASSETS_DIR;
    for (const char* file : {"fontDF.png", "1x/gui/selector.png", "1x/gui/selector_atlas.xml"})
        std::filesystem::copy_file(assets / file, FOLDERS.application / file,
                                   std::filesystem::copy_options::overwrite_existing);
}

// The first-run race has been seen, so a device start opens the main menu.
inline void storeFirstRunDone(const platform::Folders& FOLDERS) {
    platform::store::KeyValueStore(FOLDERS.storage, "skid-loop").setInt("firstRun", 1);
}

// The backdrop tile the pages draw behind them, blank at W x H.
inline void writeBackTile(const platform::Folders& FOLDERS, int W, int H) {
    platform::Png::writeFile((FOLDERS.application / "1x/gui/backTile.png").string(), platform::Bitmap(W, H));
}

// Puts back the quality an engine start sets, the log output and the model's settings.
inline void resetQualityAndSettings() {
    Engine::QUALITY = 3;
    Engine::QUALITY_FPS = 1;
    Engine::QUALITY_WEATHER = false;
    Engine::QUALITY_ANIMATIONS = true;
    resetDebug();
    Model::resetSettings();
}

// Frames until PREDICATE holds (checked before each); files and the database complete on worker threads, so
// the wait is on the clock, SECONDS at most: a hang guard, not a speed check.
inline bool stepUntil(platform::FakeRuntime& RUNTIME, const std::function<bool()>& PREDICATE,
                      int SECONDS = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(SECONDS);
    while (!PREDICATE()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        RUNTIME.stepFrame();
        if (!PREDICATE()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool logHas(const std::vector<std::string>& LOG, const std::string& TEXT) {
    for (const auto& line : LOG)
        if (line.find(TEXT) != std::string::npos) return true;
    return false;
}

} // namespace engine_test
