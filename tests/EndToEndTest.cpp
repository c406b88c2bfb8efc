// The whole game as a player plays it: the main class, the engine and the desktop runtime over the offscreen
// video driver, driven only by SDL input events pushed into the runtime's queue, as a window receives them.
#include "Converter.h"
#include "ConverterTranslation.h"
#include "Engine.h"
#include "SkidLoop.h"
#include "debug.h"
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "logic/ThrottlePattern.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/PageBase.h"
#include "pages/game/LayerGameEnd.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/LayerUI.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/PageGame.h"
#include "pages/game/TutorialBasic.h"
#include "pages/packs/LayerPacks.h"
#include "pages/packs/PagePacks.h"
#include "pages/tracks/LayerTracks.h"
#include "pages/tracks/PageTracks.h"
#include "platform/DesktopHost.h"
#include "platform/DesktopRuntime.h"
#include "platform/Folders.h"
#include "platform/Platform.h"
#include "platform/raster/Png.h"
#include "sound/SoundItem.h"
#include "sound/SoundManager.h"
#include "support/ShownText.h"
#include "support/XServer.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = SKIDLOOP_ASSETS_DIR;
const fs::path PREVIEWS = fs::path(SKIDLOOP_BINARY_DIR) / "previews" / "end-to-end";
// The offscreen driver's screen: the device start sizes the game by the screen, not the window.
constexpr int WIDTH = 1024, HEIGHT = 768;
// Hang guard for any wait: far more frames than a page needs under the sanitisers.
constexpr int PATIENCE = 3000;
// A place with nothing to press on any page but the running race, where it is the throttle.
constexpr int BLANK_X = WIDTH / 2, BLANK_Y = 36;
// Longer than any page's entry slide.
constexpr int ENTRY_FRAMES = 72;
// How far under the one-trophy time the won race must finish.
constexpr int WIDE_MARGIN_MS = 3000;

// The shipped configuration with the log on, so the test reads what the game says.
std::string tracesConfig() {
    pugi::xml_document document;
    document.load_string(SkidLoop::ConfigClass);
    pugi::xml_node config = document.child("config");
    pugi::xml_node traces = config.child("debug").child("traces");
    if (!traces.attribute("enabled")) traces.append_attribute("enabled");
    traces.attribute("enabled").set_value("true");
    std::ostringstream text;
    document.save(text);
    return text.str();
}

// Where along the race the car is: laps run and the share of the lap, in road pieces.
double racePlace(const Simulation& SIM) {
    const double half = SIM.path.numSegments() / 2.0;
    return SIM.car->runningLaps * half + std::fmod(SIM.car->progress - 0.5 + 2 * half, half);
}

// The places where a player who knows track ID lets go and presses again: the fastest race our search found
// for it (content/fastest.csv), raced headless once, gives the car's place at each of its toggles. It
// installs the shipped tuning table and clears it after: call it before the game starts.
std::vector<double> togglePlaces(int ID) {
    std::ifstream sheet(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "fastest.csv");
    std::vector<int> toggles;
    int laps = 0;
    for (std::string line; std::getline(sheet, line);) {
        if (line.rfind(std::to_string(ID) + ",", 0) != 0) continue;
        std::istringstream fields(line);
        std::string id, lapText, time, frames;
        std::getline(fields, id, ',');
        std::getline(fields, lapText, ',');
        std::getline(fields, time, ',');
        std::getline(fields, frames);
        laps = std::stoi(lapText);
        std::istringstream list(frames);
        for (int f; list >> f;)
            toggles.push_back(f);
    }
    pugi::xml_document data;
    data.load_file((fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "data.xml").c_str());
    const pugi::xml_node node =
        data.select_node(("//track[@id='" + std::to_string(ID) + "']").c_str()).node();
    std::ifstream table(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "carData.csv");
    std::ifstream layout(fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "race" / node.attribute("data").value());
    std::vector<SimCarData> records;
    GameData::parse(std::string(std::istreambuf_iterator<char>(table), {}), records);
    GameData::setData(std::move(records));
    CarData car(node.attribute("carId").as_int(), "car", 100, 0, "", "", "", "", "");
    TrackData track(ID, std::nullopt, "race", laps, "", "", "", std::nullopt, nullptr, nullptr, &car,
                    nullptr);
    track.data = std::string(std::istreambuf_iterator<char>(layout), {});
    std::vector<double> places;
    if (auto sim = Simulation::make(&track)) {
        sim->useAI(false);
        HeadlessRace::run(
            *sim, ThrottlePattern::toggles(toggles), HeadlessRace::MAX_FRAMES, [&](const Simulation& SIM) {
                const auto next = std::find(toggles.begin(), toggles.end(), SIM.car->runningFrames);
                if (next != toggles.end() && next != toggles.begin()) places.push_back(racePlace(SIM));
            });
        sim->destroy();
    }
    GameData::reset();
    return places;
}

// One start of the game on a storage folder, as main() makes it.
class Session {
public:
    // A window of WINDOW_W x WINDOW_H, hidden unless SHOWN.
    Session(const fs::path& DIR, const std::string& PLATFORM, int WINDOW_W = WIDTH, int WINDOW_H = HEIGHT,
            bool SHOWN = false) {
        setDebugOutput([this](const std::string& LINE) {
            std::lock_guard lock(_logMutex);
            _log += LINE + "\n";
        });
        platform::DesktopRuntime::Options window;
        window.width = WINDOW_W;
        window.height = WINDOW_H;
        window.hidden = !SHOWN;
        platform::Folders folders;
        folders.application = ASSETS;
        folders.storage = DIR / "storage";
        folders.cache = DIR / "cache";
        folders.desktop = DIR / "desktop";
        platform::DesktopHost desktop = platform::DesktopHost::open(window, folders);
        if (!desktop.platform) return;
        runtime = desktop.runtime;
        host = std::move(desktop.platform);
        game = std::make_unique<SkidLoop>(*host, PLATFORM, tracesConfig());
        game->onPresent = [this](platform::GPUContext& CONTEXT) {
            if (!_wantShot) return;
            _wantShot = false;
            _shot = CONTEXT.readBackBuffer();
        };
    }
    ~Session() {
        game.reset();
        host.reset();
        resetDebug();
    }

    bool started() const { return game != nullptr; }

    // Paced as the runtime paces a window: loads and timers run on the clock, not on the frame count.
    void frame() {
        runtime->run(1);
        const auto now = std::chrono::steady_clock::now();
        _next = std::max(_next + std::chrono::microseconds(16667), now - std::chrono::milliseconds(50));
        if (_next > now) std::this_thread::sleep_until(_next);
    }
    void frames(int N) {
        for (int i = 0; i < N; ++i)
            frame();
    }
    // Frames until CONDITION holds; false after PATIENCE frames.
    bool waitFor(const std::function<bool()>& CONDITION, int LIMIT = PATIENCE) {
        for (int i = 0; i < LIMIT; ++i) {
            if (CONDITION()) return true;
            frame();
        }
        return CONDITION();
    }
    PageBase* page() const { return game->engine ? game->engine->page() : nullptr; }
    // Which page is shown, 0 for none: a new page may take a freed one's address.
    std::uint64_t serial() const { return game->engine ? game->engine->pageSerial() : 0; }
    std::string pageId() const { return page() ? page()->id : ""; }
    // The page with that id has loaded.
    bool onPage(const std::string& ID) const { return page() && page()->id == ID && page()->_inited; }
    bool waitForPage(const std::string& ID, int SETTLE = 90) {
        const bool reached = waitFor([&] { return onPage(ID); });
        frames(SETTLE);
        return reached;
    }

    void push(SDL_Event EVENT) {
        EVENT.button.windowID = SDL_GetWindowID(runtime->window());
        SDL_PushEvent(&EVENT);
    }
    void mouse(Uint32 TYPE, int X, int Y) {
        if (pointer) {
            pointer(TYPE == SDL_MOUSEBUTTONDOWN, X, Y);
            return;
        }
        SDL_Event event{};
        event.type = TYPE;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = TYPE == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = X;
        event.button.y = Y;
        push(event);
    }
    void press(int X = WIDTH / 2, int Y = HEIGHT / 2) { mouse(SDL_MOUSEBUTTONDOWN, X, Y); }
    void release(int X = WIDTH / 2, int Y = HEIGHT / 2) { mouse(SDL_MOUSEBUTTONUP, X, Y); }
    void tap(int X, int Y) {
        press(X, Y);
        frames(3);
        release(X, Y);
        frames(2);
    }
    // Opens page ID by GO, pressing all the while: again at AGAIN while the page that was shown leaves,
    // then at a blank place through the new page's load and its entry, so that input arrives during every
    // part of the change. False when no new page ID loads.
    bool pressThrough(const std::string& ID, const std::function<void()>& GO, int AGAIN_X = -1,
                      int AGAIN_Y = -1) {
        const std::uint64_t old = serial();
        GO();
        bool reached = false;
        for (int i = 0; i < PATIENCE / 6 && !reached; ++i) {
            const bool again = AGAIN_X >= 0 && serial() == old;
            const int x = again ? AGAIN_X : BLANK_X, y = again ? AGAIN_Y : BLANK_Y;
            press(x, y);
            frames(3);
            release(x, y);
            frames(3);
            reached = serial() != old && onPage(ID);
        }
        pressBlank(ENTRY_FRAMES);
        frames(30);
        return reached && onPage(ID);
    }
    // Races the shown race page's track ID from its first press: lifted after an odd count of PLACES passed,
    // pressed after an even count, by the car's place on the road as a player sees it (the event reaches the
    // car in the next step). SHOT is taken at frame SHOT_AT. True once the race's finish is logged.
    bool raceByPlaces(int ID, const std::vector<double>& PLACES, const std::string& SHOT, int SHOT_AT) {
        auto* race = dynamic_cast<PageGame*>(page());
        if (!race) return false;
        const std::size_t before = log().size();
        const std::string finish = "Track Finish," + std::to_string(ID);
        press();
        bool held = true, finished = false;
        for (int i = 0; i < 60 * 90 && !finished; ++i) {
            frame();
            if (i == SHOT_AT) screenshot(SHOT);
            finished = log().find(finish, before) != std::string::npos;
            if (!race->sim || !race->sim->running) {
                // Pressed again until the race starts: a press while the page still settles starts nothing.
                if (i % 6 == 0) held ? release() : press();
                if (i % 6 == 0) held = !held;
                continue;
            }
            const double at = racePlace(*race->sim);
            const bool hold = (std::upper_bound(PLACES.begin(), PLACES.end(), at) - PLACES.begin()) % 2 == 0;
            if (hold != held) hold ? press() : release();
            held = hold;
        }
        release();
        return finished;
    }
    // Presses at the blank place for N frames, as a player taps while an overlay flies in.
    void pressBlank(int N) {
        for (int i = 0; i < N / 6; ++i) {
            press(BLANK_X, BLANK_Y);
            frames(3);
            release(BLANK_X, BLANK_Y);
            frames(3);
        }
    }
    void key(SDL_Keycode KEY) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = KEY;
        push(event);
        frames(1);
        event.type = SDL_KEYUP;
        push(event);
        frames(1);
    }

    // The next frame shown, as PNG in the previews.
    platform::Bitmap screenshot(const std::string& NAME) {
        _wantShot = true;
        waitFor([&] { return !_wantShot; }, 10);
        std::vector<std::uint8_t> pixels = _shot.pixels;
        for (std::size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        platform::Bitmap shot = platform::Bitmap::fromPixels(
            std::max(1, _shot.width), std::max(1, _shot.height), std::move(pixels), false);
        fs::create_directories(PREVIEWS);
        platform::Png::writeFile((PREVIEWS / (NAME + ".png")).string(), shot);
        return shot;
    }

    std::string log() {
        std::lock_guard lock(_logMutex);
        return _log;
    }
    // The whole log beside the screenshots.
    void writeLog(const std::string& NAME) {
        fs::create_directories(PREVIEWS);
        std::ofstream(PREVIEWS / (NAME + ".log")) << log();
    }

    platform::DesktopRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    std::unique_ptr<SkidLoop> game;
    // Where the presses and lifts go instead of the window's event queue (a real X server's pointer).
    std::function<void(bool DOWN, int X, int Y)> pointer;

private:
    std::chrono::steady_clock::time_point _next = std::chrono::steady_clock::now();
    bool _wantShot = false;
    platform::RgbaImage _shot;
    std::mutex _logMutex;
    std::string _log;
};

// The first line of LOG that tells of trouble (a page not built, a missing texture or file, a failed or
// stalled step, an unfinished load), or none.
std::string troubleIn(const std::string& LOG) {
    static const char* const SIGNS[] = {"not built", "no texture", "cannot",     "failed",  "missing",
                                        "did not",   "is still",   "unfinished", "refused", "damaged"};
    std::istringstream lines(LOG);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
        for (const char* sign : SIGNS)
            if (lower.find(sign) != std::string::npos) return line;
    }
    return "";
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ASSETS / "database.db")) << ASSETS << ": the build makes it";
        dir = fs::temp_directory_path() / ("skidloop-e2e-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

} // namespace

// The phone's first start: the first-run race held and released to its result; the grid; the second tile
// raced against the one-trophy driver and won by a wide margin; next; the back key to the grid, the pack list
// and the main menu; play; a locked pack's lock text. Every page change is pressed through. Then a second
// start on the same storage shows the kept record and trophies in the grid.
TEST_F(EndToEnd, FirstRaceToTheMenusAndASecondStart) {
    int wonTime = 0;
    // Before the game starts: the headless races install their own tuning table.
    const std::vector<double> firstPlaces = togglePlaces(0), places = togglePlaces(1);
    ASSERT_GE(firstPlaces.size(), 4u);
    ASSERT_GE(places.size(), 4u);
    {
        Session s(dir, "android");
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.waitForPage("game", 60)) << s.pageId() << s.log();
        s.screenshot("1-first-race-start");
        // Lifted and pressed where the fastest race our search found does, by the car's place on the road.
        bool finished = s.raceByPlaces(0, firstPlaces, "2-first-race-running", 240);
        ASSERT_TRUE(finished) << s.log();
        s.pressBlank(420);
        s.screenshot("3-first-race-result");
        // The grid button at the bottom left of the result.
        ASSERT_TRUE(s.pressThrough(
            "tracks", [&] { s.tap(48, HEIGHT - 50); }, 48, HEIGHT - 50));
        s.screenshot("4-track-grid");
        // The second tile, opened by the first race's trophies: its start overlay, the one-trophy driver,
        // play.
        ASSERT_TRUE(s.pressThrough(
            "game", [&] { s.tap(388, 140); }, 388, 140));
        s.screenshot("4a-start-overlay");
        s.tap(565, 250);
        s.frames(30);
        s.tap(WIDTH - 84, HEIGHT - 78);
        s.frames(30);
        auto* race = dynamic_cast<PageGame*>(s.page());
        ASSERT_NE(race, nullptr);
        ASSERT_EQ(race->track()->id, 1);
        ASSERT_FALSE(race->track()->lapTimes1.empty());
        // The race starts on the first press. Lifted where the fastest race lifts and pressed again where it
        // presses, by the car's place on the road, it wins by several seconds.
        const std::size_t before = s.log().size();
        finished = s.raceByPlaces(1, places, "4b-second-race", 120);
        ASSERT_TRUE(finished) << s.log().substr(before);
        EXPECT_EQ(s.log().find("Track Finish,1,Trophies 0", before), std::string::npos)
            << s.log().substr(before);
        ASSERT_EQ(race->sim->car->lapTimes.size(), static_cast<std::size_t>(race->track()->laps));
        wonTime = race->sim->car->lapTimes.back();
        EXPECT_LE(wonTime, race->track()->lapTimes1.back() - WIDE_MARGIN_MS)
            << "won in " << wonTime << " ms against " << race->track()->lapTimes1.back();
        s.pressBlank(420);
        s.screenshot("4c-second-race-result");
        // Next: the third tile, which this race opened, on its start overlay.
        ASSERT_TRUE(s.pressThrough(
            "game", [&] { s.tap(WIDTH - 80, HEIGHT - 78); }, WIDTH - 80, HEIGHT - 78));
        ASSERT_EQ(dynamic_cast<PageGame*>(s.page())->track()->id, 2);
        s.screenshot("4d-next-track");
        // The back key from the start overlay to the grid, the pack list and the main menu, the back button's
        // place pressed while each page leaves.
        ASSERT_TRUE(s.pressThrough("tracks", [&] { s.key(SDLK_ESCAPE); }));
        s.screenshot("4e-track-grid-again");
        ASSERT_TRUE(s.pressThrough(
            "packs", [&] { s.key(SDLK_ESCAPE); }, 52, HEIGHT - 56));
        s.screenshot("5-pack-list");
        ASSERT_TRUE(s.pressThrough(
            "main", [&] { s.key(SDLK_ESCAPE); }, 52, HEIGHT - 56));
        s.screenshot("6-main-menu");
        ASSERT_TRUE(s.pressThrough(
            "packs", [&] { s.tap(WIDTH / 2, HEIGHT / 2); }, WIDTH / 2, HEIGHT / 2));
        s.screenshot("6a-pack-list-from-the-menu");
        // A locked pack shows its lock text; a tap on it leaves the list where it is.
        auto* packs = dynamic_cast<PagePacks*>(s.page());
        ASSERT_NE(packs, nullptr);
        const std::uint64_t list = s.serial();
        ASSERT_NE(packs->layerPacks, nullptr);
        const auto& items = packs->layerPacks->items();
        ASSERT_GE(items.size(), 2u);
        const LayerPacks::Item& locked = items[1];
        ASSERT_TRUE(locked.pack->locked);
        EXPECT_EQ(shownText(locked.content->sprites).text, "locked");
        EXPECT_NE(shownText(items[0].content->sprites).text, "locked");
        const double scroll = packs->layerPacks->scroll;
        auto onScreen = [&](double X) { return (X - scroll + Engine::WIDTH / 2.0) * Engine::SCALE_STAGE; };
        s.tap(static_cast<int>(onScreen((locked.image->left() + locked.image->right()) / 2)),
              static_cast<int>((locked.image->top() + locked.image->bottom()) / 2 * Engine::SCALE_STAGE));
        s.frames(20);
        s.screenshot("6b-locked-pack");
        EXPECT_EQ(s.serial(), list);
        s.writeLog("first-start");
        EXPECT_EQ(troubleIn(s.log()), "");
    }
    Session again(dir, "android");
    ASSERT_TRUE(again.started());
    ASSERT_TRUE(again.waitForPage("main")) << again.pageId() << again.log();
    again.screenshot("7-second-start");
    ASSERT_TRUE(again.pressThrough(
        "packs", [&] { again.tap(WIDTH / 2, HEIGHT / 2); }, WIDTH / 2, HEIGHT / 2));
    again.screenshot("8-pack-list-after-restart");
    ASSERT_TRUE(again.pressThrough(
        "tracks", [&] { again.tap(200, 180); }, 200, 180));
    again.screenshot("9-grid-after-restart");
    // The records the first start kept.
    Model* model = again.game->engine->model;
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->getTrack(0), nullptr);
    ASSERT_NE(model->getTrack(1), nullptr);
    EXPECT_GE(model->getTrack(0)->trophies, 1);
    EXPECT_GE(model->getTrack(1)->trophies, 1);
    ASSERT_TRUE(model->getTrack(1)->lapTimes && !model->getTrack(1)->lapTimes->empty());
    EXPECT_EQ(model->getTrack(1)->lapTimes->back(), wonTime);
    EXPECT_FALSE(model->getTrack(2)->locked);
    again.writeLog("second-start");
    EXPECT_EQ(troubleIn(again.log()), "");
}

// The desktop start, where the developer keys reach the engine: a context loss (key 0) on the track grid, the
// race and the main menu (reached by back from the pack list) rebuilds the same page.
TEST_F(EndToEnd, DesktopContextLossOnEveryPageComesBackToIt) {
    Session s(dir, "win");
    ASSERT_TRUE(s.started());
    // The page must be ID before the loss and a rebuilt ID after it.
    auto loseContext = [&](const std::string& ID) {
        const std::uint64_t before = s.serial();
        ASSERT_TRUE(s.onPage(ID)) << "before the loss " << s.pageId();
        s.key(SDLK_0);
        EXPECT_TRUE(s.waitFor([&] { return s.serial() != before && s.page() && s.page()->recreated; }));
        EXPECT_TRUE(s.waitForPage(ID)) << ID << " became " << s.pageId() << "\n" << s.log();
        EXPECT_TRUE(s.page() && s.page()->recreated);
        s.screenshot("desktop-" + ID + "-after-context-loss");
    };
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId() << s.log();
    // The converters' consoles over the grid while they run: the shipped sheets, written into the test
    // folder.
    const fs::path content = fs::path(SKIDLOOP_SOURCE_DIR) / "content";
    Converter::TIMES_SOURCE = (content / "times.csv").string();
    Converter::DATA_FOLDER = content.string();
    ConverterTranslation::SOURCE = (content / "translations.csv").string();
    ConverterTranslation::EMBED_FOLDER = dir.string();
    s.key(SDLK_F1);
    s.frames(3);
    s.screenshot("desktop-f1-console");
    EXPECT_TRUE(fs::exists(dir / "desktop" / "database.db"));
    s.frames(30);
    s.key(SDLK_F2);
    s.frames(3);
    s.screenshot("desktop-f2-console");
    EXPECT_TRUE(fs::exists(dir / "translation.json"));
    Converter::resetSettings();
    ConverterTranslation::SOURCE = "content/translations.csv";
    ConverterTranslation::EMBED_FOLDER.clear();
    s.frames(300);
    loseContext("tracks");
    s.tap(136, 140);
    ASSERT_TRUE(s.waitForPage("game")) << s.pageId();
    loseContext("game");
    // The rebuilt race waits on its start overlay, where one back key leaves to the grid.
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId();
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("packs")) << s.pageId();
    loseContext("packs");
    s.key(SDLK_ESCAPE);
    ASSERT_TRUE(s.waitForPage("main")) << s.pageId();
    loseContext("main");
    s.writeLog("desktop");
    EXPECT_EQ(troubleIn(s.log()), "");
}

// The desktop start with the traces on, as `--traces` makes it: a tap on the fourth tile, locked, gives the
// first four tracks three-trophy records at their target times, over the one-trophy record the player had
// on the second, and the grid shown once the writes are done has their cups.
TEST_F(EndToEnd, DesktopDeveloperAidGivesTheTracksUpToALockedTileTheirCups) {
    Session s(dir, "win");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId() << s.log();
    ASSERT_TRUE(Model::DEBUG);
    Model& model = *s.game->engine->model;
    // A raced record first: the first track against the one-trophy driver, ended by key 1 (a finish under
    // the one-trophy time), then back to the grid.
    ASSERT_TRUE(s.pressThrough(
        "game", [&] { s.tap(136, 140); }, 136, 140));
    s.tap(565, 250);
    s.frames(30);
    s.tap(WIDTH - 84, HEIGHT - 78);
    s.frames(30);
    auto* race = dynamic_cast<PageGame*>(s.page());
    ASSERT_NE(race, nullptr);
    // The race starts on a press once the overlay has gone.
    for (int i = 0; i < 20 && !(race->sim && race->sim->running); ++i) {
        s.press();
        s.frames(20);
        s.release();
        s.frames(10);
    }
    ASSERT_TRUE(race->sim && race->sim->running);
    s.key(SDLK_1);
    ASSERT_TRUE(s.waitFor([&] { return s.log().find("Track Finish,0,Trophies 1") != std::string::npos; }))
        << s.log();
    s.pressBlank(420);
    ASSERT_TRUE(s.pressThrough("tracks", [&] { s.key(SDLK_ESCAPE); }));
    ASSERT_EQ(model.getTrack(0)->trophies, 1);
    ASSERT_TRUE(model.getTrack(3)->locked);
    s.screenshot("desktop-developer-aid-before");
    auto cupsShown = [&] {
        auto* grid = dynamic_cast<PageTracks*>(s.page());
        if (!grid || !grid->_inited || !grid->layerTracks) return false;
        const auto& tiles = grid->layerTracks->tiles();
        for (std::size_t i = 0; i < 4; ++i)
            if (tiles.size() <= i || tiles[i].cups.size() != 3 || !tiles[i].cups[2]->texture() ||
                tiles[i].cups[2]->texture()->name.value_or("") != "cup")
                return false;
        return true;
    };
    ASSERT_FALSE(cupsShown());
    // The fourth tile of the first row.
    s.tap(888, 140);
    int frames = 0;
    ASSERT_TRUE(s.waitFor([&] { return ++frames, cupsShown(); })) << s.log();
    std::printf("the grid showed the new cups %d frames after the tap\n", frames);
    for (int id = 0; id < 4; ++id) {
        const TrackData& track = *model.getTrack(id);
        EXPECT_EQ(track.trophies, 3) << id;
        ASSERT_TRUE(track.lapTimes) << id;
        EXPECT_EQ(*track.lapTimes, track.lapTimes3) << id << ": the target times, the player's record gone";
    }
    EXPECT_FALSE(model.getTrack(4)->locked);
    s.frames(ENTRY_FRAMES);
    s.screenshot("desktop-developer-aid-grid");
    s.writeLog("desktop-developer-aid");
    EXPECT_EQ(troubleIn(s.log()), "");
}

// F1 and F2 in a game started outside the repository's root, as the binary itself is started: the converters
// find the shipped sheets in the source folder the build was made from, and their consoles are light text on
// a dark panel over the grid.
TEST_F(EndToEnd, DesktopConsolesStartedElsewhereFindTheSheets) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    ASSERT_FALSE(fs::exists("content"));
    {
        Session s(dir, "win");
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId() << s.log();
        ConverterTranslation::EMBED_FOLDER = dir.string();
        s.key(SDLK_F1);
        EXPECT_TRUE(s.waitFor([&] { return fs::exists(dir / "desktop" / "database.db"); }));
        s.frames(3);
        s.screenshot("desktop-f1-console-elsewhere");
        s.key(SDLK_F2);
        EXPECT_TRUE(s.waitFor([&] { return fs::exists(dir / "translation.json"); }));
        s.frames(3);
        const platform::Bitmap shot = s.screenshot("desktop-f2-console-elsewhere");
        // The panel's dark corner and light text on the first line.
        EXPECT_LT(shot.getPixel32(3, 3) & 0xFF, 0x40u);
        int light = 0;
        for (int y = 8; y < 28; ++y)
            for (int x = 8; x < 300; ++x)
                light += (shot.getPixel32(x, y) & 0xFF) > 0xC0;
        EXPECT_GT(light, 100);
        ConverterTranslation::EMBED_FOLDER.clear();
    }
    fs::current_path(before);
}

// Played as a new player would, from the desktop start's grid: the first pack's first three tracks raced with
// presses lifted before the curves (each opens the next tile), then the fourth held from start to finish. The
// held race earns no trophy; its first crash is looked at on screen (the tail swung out) and its sound, which
// must be playing then, is named. Long (four real-time races): run by the soak preset.
TEST_F(EndToEnd, DISABLED_HoldingTheButtonLosesWhereLettingGoWins) {
    const std::vector<double> places[3] = {togglePlaces(0), togglePlaces(1), togglePlaces(2)};
    Session s(dir, "win");
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.waitForPage("tracks")) << s.pageId() << s.log();
    s.screenshot("play-0-grid");
    // The tile, and whether the race is held all through.
    struct Drive {
        int x, y;
        bool held;
    };
    const Drive drives[] = {{136, 140, false}, {388, 140, false}, {640, 140, false}, {892, 140, true}};
    for (int n = 0; n < 4; ++n) {
        const Drive& d = drives[n];
        ASSERT_TRUE(s.pressThrough(
            "game", [&] { s.tap(d.x, d.y); }, d.x, d.y))
            << "tile " << n;
        s.tap(565, 250);
        s.frames(30);
        s.tap(WIDTH - 84, HEIGHT - 78);
        s.frames(30);
        auto* race = dynamic_cast<PageGame*>(s.page());
        ASSERT_NE(race, nullptr);
        ASSERT_EQ(race->track()->id, n);
        const std::size_t before = s.log().size();
        const std::string finish = "Track Finish," + std::to_string(n);
        bool finished = false;
        if (d.held) {
            bool looked = false, down = false, started = false;
            for (int i = 0; i < 60 * 90 && !finished; ++i) {
                // Pressed again until the race starts, then held.
                started = started || (race->sim && race->sim->running);
                if ((!started && i % 6 == 0) || (started && !down)) {
                    down ? s.release() : s.press();
                    down = !down;
                }
                s.frame();
                if (!looked && race->sim && race->sim->car->crashes > 0) {
                    looked = true;
                    s.screenshot("play-crash-a");
                    bool carout = false;
                    for (const auto& item : s.game->engine->sounds->effectItems())
                        carout = carout || item->id == "carout";
                    EXPECT_TRUE(carout) << "no crash sound playing";
                    s.frames(8);
                    s.screenshot("play-crash-b");
                    s.frames(16);
                    s.screenshot("play-crash-c");
                }
                finished = s.log().find(finish, before) != std::string::npos;
            }
            s.release();
            EXPECT_TRUE(looked) << "the held race never crashed";
        } else {
            finished = s.raceByPlaces(n, places[n], "play-" + std::to_string(n + 1) + "-race", 240);
        }
        ASSERT_TRUE(finished) << s.log().substr(before);
        const auto at = s.log().find(finish + ",Trophies ", before);
        ASSERT_NE(at, std::string::npos);
        const int trophies = s.log()[at + finish.size() + 10] - '0';
        std::printf("track %d (%s): %d ms, %d crashes, %d trophies against %d/%d/%d ms\n", n,
                    d.held ? "held" : "lifted", race->sim->car->lapTimes.back(), race->sim->car->crashes,
                    trophies, race->track()->lapTimes1.back(), race->track()->lapTimes2.back(),
                    race->track()->lapTimes3.back());
        if (d.held) {
            EXPECT_EQ(trophies, 0);
        } else {
            EXPECT_GE(trophies, 1);
        }
        s.pressBlank(420);
        s.screenshot("play-" + std::to_string(n + 1) + "-result");
        if (n < 3) {
            ASSERT_TRUE(s.pressThrough(
                "tracks", [&] { s.tap(48, HEIGHT - 50); }, 48, HEIGHT - 50));
        }
    }
    s.writeLog("play");
    EXPECT_EQ(troubleIn(s.log()), "");
}

namespace {

// A phone start in a window smaller than the screen SDL reports: the offscreen driver's fixed screen, or a
// real X server's without a window manager, where a full-screen request leaves the window as it was while
// SDL records the screen's size; or with one (managed), which grants full screen, so the game is the
// screen's size.
struct SmallWindow {
    const char* name;
    bool realX;
    bool managed;
    int screenW, screenH;
    int windowW, windowH;
    // What the window draws once the full-screen request has been carried out or refused.
    int drawnW() const { return managed ? screenW : windowW; }
    int drawnH() const { return managed ? screenH : windowH; }
};

// Named by its driver in the test list.
void PrintTo(const SmallWindow& WINDOW, std::ostream* OUT) {
    *OUT << WINDOW.name;
}

class PhoneStartInASmallWindow : public EndToEnd, public ::testing::WithParamInterface<SmallWindow> {};

// The share of pure black pixels in [X0, X1) x [Y0, Y1) of SHOT.
double blackShare(const platform::Bitmap& SHOT, int X0, int Y0, int X1, int Y1) {
    int black = 0, all = 0;
    for (int y = std::max(0, Y0); y < std::min(SHOT.height(), Y1); ++y)
        for (int x = std::max(0, X0); x < std::min(SHOT.width(), X1); ++x, ++all)
            if ((SHOT.getPixel32(x, y) & 0xFFFFFFu) == 0) ++black;
    return all > 0 ? static_cast<double>(black) / all : 1.0;
}

// A stage rectangle in the window's pixels.
Utils::Rect onWindow(const Utils::Rect& STAGE) {
    const double s = Engine::SCALE_STAGE;
    return {STAGE.x * s, STAGE.y * s, STAGE.width * s, STAGE.height * s};
}

Utils::Rect rectOf(const GPUSprite& SPRITE) {
    return onWindow(
        {SPRITE.left(), SPRITE.top(), SPRITE.right() - SPRITE.left(), SPRITE.bottom() - SPRITE.top()});
}

Utils::Rect rectOf(const GPUSpriteGroup& GROUP) {
    const Utils::Rect b = GROUP.bounds();
    return onWindow({GROUP.x() + b.x, GROUP.y() + b.y, b.width, b.height});
}

} // namespace

// The game is sized to the window's drawable, its top rows and right columns drawn, and each HUD item lies in
// the window and answers a tap given where the player sees it: pause pauses, restart puts the car back on
// the start, and (with the traces on) a tap on the lap counter, and in a second race on the clock, ends the
// race. The result's track name and buttons and the start overlay's lie in the window too. The screenshots
// are in the previews.
TEST_P(PhoneStartInASmallWindow, EveryHudButtonIsOnScreenAndTakesItsTap) {
    const SmallWindow& c = GetParam();
    std::unique_ptr<x_test::XServer> x;
    if (c.realX) {
        x = std::make_unique<x_test::XServer>(c.screenW, c.screenH, c.managed);
        if (!x->running()) GTEST_SKIP() << x->why();
    }
    const int drawnW = c.drawnW(), drawnH = c.drawnH();
    const std::string name = std::string("small-window-") + c.name;
    Session s(dir, "android", c.windowW, c.windowH, true);
    ASSERT_TRUE(s.started());
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    ASSERT_EQ(mode.w, c.screenW);
    ASSERT_EQ(mode.h, c.screenH);
    std::string window;
    if (x) {
        window = x->findWindow("Skid Loop");
        ASSERT_FALSE(window.empty()) << "the game's window on " << x->display();
        s.pointer = [&](bool DOWN, int X, int Y) { EXPECT_TRUE(x->pointer(window, DOWN, X, Y)); };
    }
    ASSERT_TRUE(s.waitForPage("game", 60)) << s.pageId() << s.log();
    EXPECT_EQ(s.runtime->displayWidth(), drawnW);
    EXPECT_EQ(s.runtime->displayHeight(), drawnH);
    EXPECT_EQ(s.runtime->deviceInfo().screenWidth, drawnW);
    EXPECT_EQ(s.runtime->deviceInfo().screenHeight, drawnH);
    EXPECT_EQ(Engine::WIDTH_NATIVE, drawnW);
    EXPECT_EQ(Engine::HEIGHT_NATIVE, drawnH);
    auto* race = dynamic_cast<PageGame*>(s.page());
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(race->phase(), PageGame::PHASE_GAME);
    ASSERT_TRUE(race->layerUI && race->layerUITime);

    const platform::Bitmap first = s.screenshot(name + "-1-race");
    ASSERT_EQ(first.width(), drawnW);
    ASSERT_EQ(first.height(), drawnH);
    EXPECT_LT(blackShare(first, 0, 0, drawnW, 40), 0.05) << "the top rows are drawn";
    EXPECT_LT(blackShare(first, drawnW - 40, 0, drawnW, drawnH), 0.05) << "the right columns are drawn";
    auto inWindow = [&](const Utils::Rect& RECT) {
        return RECT.width > 0 && RECT.x >= 0 && RECT.y >= 0 && RECT.x + RECT.width <= drawnW &&
               RECT.y + RECT.height <= drawnH;
    };
    auto expectInWindow = [&](const char* WHAT, const Utils::Rect& RECT) {
        EXPECT_TRUE(inWindow(RECT)) << WHAT << " at " << RECT.x << "," << RECT.y << " size " << RECT.width
                                    << " x " << RECT.height << " in " << drawnW << " x " << drawnH;
    };

    LayerUI& hud = *race->layerUI;
    // The first-run race shows how to play: its title and cards, once slid in, lie wholly in the window.
    auto* tutorial = dynamic_cast<TutorialBasic*>(hud.tutorial());
    ASSERT_NE(tutorial, nullptr);
    s.waitFor(
        [&] {
            return inWindow(rectOf(*tutorial->_title)) && inWindow(rectOf(*tutorial->_text0)) &&
                   inWindow(rectOf(*tutorial->_text1));
        },
        240);
    expectInWindow("tutorial's title", rectOf(*tutorial->_title));
    expectInWindow("tutorial's upper card", rectOf(*tutorial->_text0));
    expectInWindow("tutorial's lower card", rectOf(*tutorial->_text1));
    const struct {
        const char* what;
        Utils::Rect rect;
    } items[] = {{"clock", rectOf(*race->layerUITime->txtTime)},
                 {"lap counter", rectOf(*race->layerUITime->txtLaps)},
                 {"pause", rectOf(*hud.btnPause)},
                 {"restart", rectOf(*hud.btnRestart)}};
    for (const auto& item : items)
        expectInWindow(item.what, item.rect);
    auto tapOn = [&](const Utils::Rect& RECT) {
        s.tap(static_cast<int>(RECT.x + RECT.width / 2), static_cast<int>(RECT.y + RECT.height / 2));
    };
    const int fieldX = drawnW / 2, fieldY = drawnH * 2 / 3;
    auto startRace = [&] {
        s.press(fieldX, fieldY);
        s.frames(45);
        s.release(fieldX, fieldY);
        s.frames(5);
    };

    // The first press begins the race; pause, then a press on the race resumes it.
    startRace();
    ASSERT_TRUE(race->sim->running);
    tapOn(items[2].rect);
    EXPECT_TRUE(s.waitFor([&] { return race->paused(); }, 30)) << "pause";
    s.frames(int(LayerUI::PAUSE_FRAMES) + 5);
    s.screenshot(name + "-2-paused");
    // The pause brings the grid and sound buttons in: the sound button steps the sound to its next mode.
    expectInWindow("grid button", rectOf(*hud.btnMenu));
    expectInWindow("sound button", rectOf(*hud.btnSound));
    SoundManager& sounds = *s.game->engine->sounds;
    const int soundBefore = sounds.mute();
    tapOn(rectOf(*hud.btnSound));
    EXPECT_TRUE(s.waitFor([&] { return sounds.mute() != soundBefore; }, 30)) << "sound";
    s.tap(fieldX, fieldY);
    EXPECT_TRUE(s.waitFor([&] { return !race->paused(); }, 30));
    s.frames(int(LayerUI::RESUME_FRAMES) + 5);
    // Restart: the car back on the start, the clock at naught until the next press.
    ASSERT_TRUE(race->sim->running);
    ASSERT_GT(race->sim->car->runningFrames, 0);
    tapOn(items[3].rect);
    EXPECT_TRUE(s.waitFor([&] { return !race->sim->running && race->sim->car->runningFrames == 0; }, 30))
        << "restart";
    s.screenshot(name + "-3-restarted");

    // The developers' tap on the time panel: on the lap counter it ends the race.
    startRace();
    ASSERT_TRUE(race->sim->running);
    const std::size_t before = s.log().size();
    tapOn(items[1].rect);
    EXPECT_TRUE(s.waitFor([&] { return race->phase() == PageGame::PHASE_END; }, 60)) << "lap counter";
    EXPECT_NE(s.log().find("Track Finish,0", before), std::string::npos) << s.log().substr(before);
    ASSERT_TRUE(s.waitFor([&] { return race->layerGameEnd && race->layerGameEnd->touchable; }, 240));
    s.frames(150);
    const platform::Bitmap result = s.screenshot(name + "-4-result");
    EXPECT_LT(blackShare(result, 0, 0, drawnW, 40), 0.05);
    EXPECT_LT(blackShare(result, drawnW - 40, 0, drawnW, drawnH), 0.05);
    LayerGameEnd& end = *race->layerGameEnd;
    expectInWindow("result's grid button", rectOf(*end.btnMenu));
    expectInWindow("result's next button", rectOf(*end.btnNext));
    expectInWindow("result's again button", rectOf(*end.btnRestart));
    expectInWindow("result's trophies", rectOf(*end.panelTrophy.panel));
    expectInWindow("result's time", rectOf(*end.panelTime.panel));
    // The first race opens the second track: its panel names it.
    ASSERT_TRUE(end.panelUnlock.has_value());
    expectInWindow("result's next track", rectOf(*end.panelUnlock->panel));

    // The result's again button to the start overlay, and its play button to a running race.
    auto toStartOverlay = [&] {
        tapOn(rectOf(*race->layerGameEnd->btnRestart));
        const bool shown =
            s.waitFor([&] { return race->layerGameStart && race->layerGameStart->touchable; }, 240);
        s.frames(60);
        return shown;
    };
    auto playFromStartOverlay = [&] {
        tapOn(rectOf(*race->layerGameStart->btnPlay));
        const bool racing = s.waitFor([&] { return race->phase() == PageGame::PHASE_GAME; }, 120);
        s.frames(30);
        startRace();
        return racing;
    };

    // Again, play, and on the clock.
    ASSERT_TRUE(toStartOverlay());
    s.screenshot(name + "-5-start-overlay");
    expectInWindow("start overlay's grid button", rectOf(*race->layerGameStart->btnMenu));
    expectInWindow("start overlay's play button", rectOf(*race->layerGameStart->btnPlay));
    ASSERT_TRUE(playFromStartOverlay());
    ASSERT_TRUE(race->sim->running);
    const std::size_t again = s.log().size();
    tapOn(rectOf(*race->layerUITime->txtTime));
    EXPECT_TRUE(s.waitFor([&] { return race->phase() == PageGame::PHASE_END; }, 60)) << "clock";
    EXPECT_NE(s.log().find("Track Finish,0", again), std::string::npos) << s.log().substr(again);

    // Once more, paused, and the grid button leaves the race for the track grid.
    ASSERT_TRUE(s.waitFor([&] { return race->layerGameEnd && race->layerGameEnd->touchable; }, 240));
    s.frames(60);
    ASSERT_TRUE(toStartOverlay());
    ASSERT_TRUE(playFromStartOverlay());
    ASSERT_TRUE(race->sim->running);
    tapOn(items[2].rect);
    ASSERT_TRUE(s.waitFor([&] { return race->paused(); }, 30)) << "pause";
    s.frames(int(LayerUI::PAUSE_FRAMES) + 5);
    tapOn(rectOf(*hud.btnMenu));
    EXPECT_TRUE(s.waitForPage("tracks")) << "grid button: " << s.pageId();
    s.screenshot(name + "-6-grid");
    s.writeLog(name);
    EXPECT_EQ(troubleIn(s.log()), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, PhoneStartInASmallWindow,
                         ::testing::Values(SmallWindow{"offscreen", false, false, 1024, 768, 960, 600},
                                           SmallWindow{"xvfb", true, false, 1280, 800, 1136, 640},
                                           SmallWindow{"xvfb_openbox", true, true, 1280, 800, 1136, 640}),
                         [](const ::testing::TestParamInfo<SmallWindow>& INFO) { return INFO.param.name; });
