// The race page over the fake runtime and the recording GPU context, with the generated application folder,
// a fresh user database and recording native and games-service facades.
#include "pages/game/PageGame.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "logic/CarEffects.h"
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "model/dataservice/DataService.h"
#include "model/dataservice/gamecenter/GameLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/LayerBackground.h"
#include "pages/PageFactory.h"
#include "pages/game/LayerCar.h"
#include "pages/game/LayerCarOpp.h"
#include "pages/game/LayerFlat.h"
#include "pages/game/LayerGameEnd.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/LayerGround.h"
#include "pages/game/LayerGround2.h"
#include "pages/game/LayerRoad.h"
#include "pages/game/LayerUI.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/LayerWeather.h"
#include "platform/FakeRuntime.h"
#include "platform/MainThreadQueue.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/store/KeyValueStore.h"
#include "sound/SoundManager.h"
#include "support/EngineTestPlatform.h"
#include "support/SessionFixture.h"
#include "utils/Rounding.h"
#include "utils/sql/SQLQuery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every call the race page makes of the native side that a test looks at, one line each.
class RecordingSLLib : public SLLib {
public:
    // Joins the four parts with "|" into one line, with "-" for a missing label, so that a test
    // can compare a whole event at once, as with "Track Finish|9|Trophies 3|1". A label holding
    // "|" is not escaped.
    void trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                    const std::optional<std::string>& LABEL, int VALUE) override {
        events.push_back(CATEGORY + "|" + ACTION + "|" + LABEL.value_or("-") + "|" + std::to_string(VALUE));
    }
    // Keeps the last value alone, no history. The leaving test raises the flag by hand and then
    // watches whether a late answer lowers it.
    void showLoader(bool VAL) override { loader = VAL; }
    void engineStart(const std::string& SOUND) override {
        // As the real facade: silent mode starts nothing.
        if (Engine::instance && Engine::instance->sounds && Engine::instance->sounds->mute() == 0) return;
        // Reached when the mute mode is not 0, or when there is no engine or sound manager to ask.
        // A refused start changes neither running nor the sound list.
        running = true;
        sound.push_back("start " + SOUND);
    }
    // Records the stop even when no engine sound runs, so a redundant stop shows up in the list.
    // The two texts tell a faded stop from a plain one.
    void engineStop(bool FADE_OUT) override {
        running = false;
        sound.push_back(FADE_OUT ? "stop fade" : "stop");
    }
    bool engineRunning() const override { return running; }
    void engineVolume(double VOLUME) override {
        _engineVolume = VOLUME;
        // The cast cuts off the fraction: 1 gives "volume 1", but 0.5 would give "volume 0". The
        // tests use the whole values 0 and 1.
        sound.push_back("volume " + std::to_string(static_cast<int>(VOLUME)));
    }
    // In the order of the calls. The tests look at back() for the newest event, and clear the list
    // before a race when older lines could be mistaken for it.
    std::vector<std::string> events;
    std::vector<std::string> sound;
    bool loader = false;
    bool running = false;
};

class RecordingGameLib : public GameLib {
public:
    void setAchievement(const std::string& ID, int VAL) override {
        // A value of -1 marks an achievement without progress and is recorded as the bare ID, such
        // as "RESTART_10". Other values are appended, as in "COMPLETE_0=3", and 0 is a real value
        // that stays visible.
        achievements.push_back(VAL == -1 ? ID : ID + "=" + std::to_string(VAL));
    }
    std::vector<std::string> achievements;
};

// Counts exact matches. T is deduced from both arguments, so a literal must be wrapped as
// std::string("RESTART_10") at the call or the deduction fails.
template <typename T> int count(const std::vector<T>& LIST, const T& VALUE) {
    return static_cast<int>(std::count(LIST.begin(), LIST.end(), VALUE));
}

} // namespace

// Runs the real engine and race page of the session fixture, with the two recording facades put
// into the model. Tests drive the page through open, press and lap, then read back what it
// reported, stored and put on the stage.
class PageGameTest : public SessionFixture {
protected:
    // Registers how the factory builds a race page from loose data. DATA must hold exactly a
    // TrackData*, since any_cast throws std::bad_any_cast for another type, a const pointer
    // included.
    void definePages() override {
        PageFactory::define("game", [](const std::any& DATA, bool FLAG) -> std::shared_ptr<PageBase> {
            return std::make_shared<PageGame>(std::any_cast<TrackData*>(DATA), FLAG);
        });
    }
    void SetUp() override {
        traces = true;
        folderPrefix = "skidloop-race-";
        SessionFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so control comes
        // back here. Without this check the lines below would use an engine that may not have been
        // set up.
        if (HasFatalFailure()) return;
        auto native = std::make_shared<RecordingSLLib>();
        // The model's shared pointer owns the facade; lib and gc are plain views for the tests,
        // valid as long as the model keeps these objects.
        lib = native.get();
        engine->model->slLibrary = native;
        auto games = std::make_shared<RecordingGameLib>();
        gc = games.get();
        engine->model->gameCenter = games;
    }
    TrackData* track(int ID) const { return engine->model->getTrack(ID); }

    // Opens the race page of track ID at QUALITY and waits until it has loaded.
    PageGame* open(int ID, bool SKIP = false, int QUALITY = 4) {
        // Set before the page is made, because the list of atlases and the layers depend on the
        // quality.
        engine->setQuality(QUALITY);
        engine->setPage(std::make_shared<PageGame>(track(ID), SKIP));
        PageGame* page = game();
        // The page may give way to another one while it loads, as with a broken layout. The
        // comparison stands first so that _inited is not read from a page that has been replaced.
        EXPECT_TRUE(pumpUntil([&] { return game() != page || page->_inited; }));
        // Asks again instead of returning the pointer from above: the result is the page that is
        // open now, or null when that is not a race page. Hence the null checks in the tests.
        return game();
    }
    // Null both without a page and when the open page is of another kind.
    PageGame* game() const { return dynamic_cast<PageGame*>(engine->page()); }

    // A press and release on the race as the player gives them (through the car layer when it exists).
    void press(PageGame* PAGE) { PAGE->onTouch("mouseDown", 500, 400, 0); }
    void release(PageGame* PAGE) { PAGE->onTouch("mouseUp", 500, 400, 0); }

    // The player's car crosses the line for lap LAP at FRAMES frames.
    void lap(PageGame* PAGE, int LAP, int FRAMES) {
        // Writes the car's counters directly and sends the signal by hand, so no simulated driving
        // is needed. FRAMES counts from the start of the race, not of the lap: 600 frames at 60
        // per second make a lap time of 10000 ms.
        SimCar& car = *PAGE->sim->car;
        car.runningLaps = LAP - 1;
        car.runningFrames = FRAMES;
        PAGE->sim->signalLap.dispatch(&car);
    }
    // Every lap of the track, evenly, the last at FRAMES frames.
    void finish(PageGame* PAGE, int FRAMES) {
        const int laps = PAGE->track()->laps;
        // The integer division spreads the frames and gives the last lap exactly FRAMES: 1001
        // frames on two laps give 500 and 1001. The multiplication must come first, since l / laps
        // alone would be 0 before the last lap.
        for (int l = 1; l <= laps; ++l)
            lap(PAGE, l, FRAMES * l / laps);
    }

    // One column of every row, joined with ";".
    std::string rows(const std::string& TEXT) {
        bool done = false;
        // Stands until the answer comes and remains when the query yields no result, so a failed
        // query differs from one without rows, which gives an empty string.
        std::string out = "<failed>";
        engine->model->data->sqlQuery(std::make_shared<SQLQuery>(TEXT), [&](const SQLResultPtr& RESULT) {
            if (RESULT) {
                out.clear();
                // Flattens the rows and their columns into one list, so a query should select a
                // single column for the result to be readable. A null value becomes the text
                // "NULL".
                for (const auto& row : RESULT->data)
                    for (const auto& [name, value] : row)
                        out += (out.empty() ? "" : ";") +
                               (value.isNull() ? std::string("NULL") : value.asText());
            }
            done = true;
        });
        // The callback writes to done and out, which are locals of this call, so the answer has to
        // be waited for here. Statements such as DELETE go through rows for the same wait.
        EXPECT_TRUE(pumpUntil([&] { return done; })) << TEXT;
        return out;
    }

    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }

    // The stage's layers, bottom to top, by the page's names for them.
    std::vector<std::string> stageNames(const PageGame& PAGE) const {
        const std::vector<std::pair<std::shared_ptr<GPULayer>, std::string>> names = {
            {engine->layerBackground, "background"},
            {PAGE.layerFlat, "flat"},
            {PAGE.layerGround, "ground"},
            {PAGE.layerRoad, "road"},
            {PAGE.layerGround2, "ground2"},
            {PAGE.layerCarOpp, "opp"},
            {PAGE.layerCar, "car"},
            {PAGE.layerObject, "objects"},
            {PAGE.layerCloud, "cloud"},
            {PAGE.layerRain, "rain"},
            {PAGE.layerUI, "ui"},
            {PAGE.layerUITime, "time"},
            {PAGE.layerGameStart, "start"},
            {PAGE.layerGameEnd, "end"}};
        std::vector<std::string> out;
        for (const auto& layer : engine->stageGPU->layers()) {
            std::string name = "?";
            // Layers the page has not made are null in the table, and the test of known skips
            // them. A stage layer that matches no entry keeps the name "?", so a stray layer makes
            // a comparison fail instead of vanishing from it.
            for (const auto& [known, text] : names)
                if (known && known == layer) name = text;
            out.push_back(name);
        }
        return out;
    }

    RecordingSLLib* lib = nullptr;
    RecordingGameLib* gc = nullptr;
};

TEST_F(PageGameTest, AtlasListByQualityAndTrackFlags) {
    struct Case {
        int quality;
        int track;
        std::vector<std::string> ids;
        std::vector<bool> packed;
        bool ambience;
        std::vector<std::string> stage;
        bool background = true;
    };
    // The order matters, as the lists are compared element by element. "flat" must stay last,
    // because the lists for a track without a background drop it with pop_back.
    const std::vector<std::string> base = {"font_game", "fontDF", "gui", "pack", "road", "car", "flat"};
    // Runs parallel to base: the first two, the fonts, are not packed and the other five are. An
    // atlas added to one list needs its entry at the same place in the other.
    const std::vector<bool> basePacked = {false, false, true, true, true, true, true};
    // Takes both lists by value, so base itself stays unchanged for the next case.
    auto with = [](std::vector<std::string> A, std::vector<std::string> B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    auto withPacked = [](std::vector<bool> A, std::vector<bool> B) {
        A.insert(A.end(), B.begin(), B.end());
        return A;
    };
    // From quality 3 up the ground and the road are two layers. Below that the single layer
    // "ground2" stands for both, as the next list shows.
    const std::vector<std::string> animated = {"flat", "ground", "road", "car", "objects"};
    const std::vector<std::string> single = {"flat", "ground2", "car", "objects"};
    std::vector<std::string> noFlatIds = base;
    noFlatIds.pop_back();
    std::vector<bool> noFlatPacked = basePacked;
    noFlatPacked.pop_back();
    // Neighbouring cases differ in one thing where they can: track 201 loses cloud and rain
    // between quality 4 and 3, and track 3 loses its ambience sound there. Track 204 is opened
    // without its background file, which removes both the "flat" atlas and the "flat" layer.
    const std::vector<Case> cases = {
        {4, 201, with(base, {"cloud", "rain"}), withPacked(basePacked, {false, true}), false,
         with(animated, {"cloud", "rain"})},
        {3, 201, base, basePacked, false, animated},
        {2, 1, base, basePacked, false, single},
        {0, 201, base, basePacked, false, single},
        {4, 3, base, basePacked, true, animated},
        {3, 3, base, basePacked, false, animated},
        {4,
         204,
         with(noFlatIds, {"cloud"}),
         withPacked(noFlatPacked, {false}),
         false,
         {"ground", "road", "car", "objects", "cloud"},
         false},
        {1, 204, noFlatIds, noFlatPacked, false, {"ground2", "car", "objects"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("quality " + std::to_string(k.quality) + ", track " + std::to_string(k.track));
        // The track belongs to the model and outlives the case. Its background is put back right
        // after the loading, before the assertions, so that a failing one cannot leave the track
        // changed.
        std::optional<std::filesystem::path> background = track(k.track)->fileBackground;
        if (!k.background) track(k.track)->fileBackground.reset();
        PageGame* page = open(k.track, false, k.quality);
        track(k.track)->fileBackground = background;
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->_inited);
        std::vector<std::string> ids;
        std::vector<bool> packed;
        for (const auto& atlas : page->atlasList()) {
            // The engine's background tile, kept by the manager beside the page's own.
            if (atlas->id() == "backTile") continue;
            // ids and packed grow together, so an index means the same atlas in both lists.
            ids.push_back(atlas->id());
            packed.push_back(atlas->packed());
            EXPECT_TRUE(atlas->loaded()) << atlas->id();
            EXPECT_FALSE(atlas->protect) << atlas->id();
            // Atlases kept from the race before carry no failure listener left over from its load.
            EXPECT_EQ(atlas->signalFailed.numListeners(), 0U) << atlas->id();
        }
        EXPECT_EQ(ids, k.ids);
        EXPECT_EQ(packed, k.packed);
        auto ambience = engine->sounds->getChannel("trackLoop");
        EXPECT_EQ(ambience != nullptr, k.ambience);
        if (ambience) {
            EXPECT_EQ(ambience->loops, 0);
        }
        EXPECT_EQ(page->phase(), PageGame::PHASE_INTRO);
        EXPECT_FALSE(lib->loader);
        EXPECT_NE(GPUManager::instance->getFont("fontDF"), nullptr);
        EXPECT_NE(GPUManager::instance->getFont("font20BlueTime"), nullptr);
        EXPECT_FALSE(engine->layerBackground->visible);
        // The world and the car, bottom to top, under whatever the phase shows on top.
        std::vector<std::string> world;
        // Drops the engine's own layer and the start overlay, which leaves the part that depends
        // on quality and track. The overlay's place on top is checked by itself below.
        for (const std::string& name : stageNames(*page))
            if (name != "background" && name != "start") world.push_back(name);
        EXPECT_EQ(world, k.stage);
        EXPECT_EQ(stageNames(*page).back(), "start");
    }
}

TEST_F(PageGameTest, LeavingAtEveryLoadingStepRunsNothingLater) {
    // Each predicate holds at one step of the load; the page is left right there.
    struct Step {
        const char* name;
        std::function<bool(PageGame&)> reached;
    };
    // The predicates follow the order of the load: layout data, simulation, fonts, then ready.
    // Each names a state by what is already there and what is still absent, so a change in the
    // loading order means changing them too.
    const std::vector<Step> steps = {
        {"at once", [](PageGame&) { return true; }},
        {"track data asked for", [](PageGame& P) { return !P.track()->data.has_value(); }},
        {"text atlas", [](PageGame& P) { return P.track()->data.has_value() && !P.sim; }},
        {"atlases loading", [](PageGame& P) { return P.sim && !GPUManager::instance->getFont("fontDF"); }},
        {"records refreshing",
         [](PageGame& P) { return GPUManager::instance->getFont("fontDF") && !P.ready(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        TrackData* t = track(2);
        // Forgets the layout kept from the step before. Otherwise the page would find it at once
        // and the step that waits for the data would not come about.
        t->data.reset();
        engine->setPage(std::make_shared<PageGame>(t, false));
        PageGame* page = game();
        ASSERT_NE(page, nullptr);
        bool reached = false;
        // Stops at the wanted step or at the end of the load, whichever comes first. The finished
        // page is tested first, so reached stays false for it and the step is skipped below.
        pumpUntil([&] { return page->_inited || (reached = s.reached(*page)); }, 30);
        // A page that finished first keeps its atlases for the next page, as it should: nothing to see.
        if (!reached) {
            engine->setPage(nullptr);
            continue;
        }
        engine->setPage(nullptr);
        // Raised after the page is gone, so that a showLoader(false) from one of its late answers
        // would be seen.
        lib->loader = true;
        // Gives pending answers their chance: the frames run first, then the tasks still waiting
        // for the main thread. Without both, a late callback could come after the checks and go
        // unnoticed.
        runtime->runFrames(120);
        platform::MainThreadQueue::instance().drain();
        // Nothing of the left page answered: no loader shown again, no layer or page put back.
        EXPECT_TRUE(lib->loader);
        EXPECT_EQ(engine->page(), nullptr);
        // One layer may remain, the engine's background, which is not part of the race page.
        EXPECT_TRUE(engine->stageGPU->layers().size() <= 1U);
        // The race page's own atlases are unprotected, as the atlas list test checks, so an
        // unprotected one here would be left over from the page.
        for (const auto& atlas : GPUManager::instance->atlases())
            EXPECT_TRUE(atlas->protect) << atlas->id();
        lib->loader = false;
    }
}

TEST_F(PageGameTest, MissingOrBrokenLayoutGoesToTheMainMenu) {
    // The first text fails to parse; the second is valid JSON but has no tiles. Both must end on
    // the main menu.
    for (const std::string& layout : {std::string("{not json"), std::string("{\"tiles\": []}")}) {
        SCOPED_TRACE(layout);
        TrackData* t = track(4);
        // With the layout already present the page takes this text instead of asking for the
        // track's data.
        t->data = layout;
        engine->setPage(std::make_shared<PageGame>(t, false));
        ASSERT_TRUE(pumpUntil([&] { return engine->page() && engine->page()->id == "main"; }, 30));
        EXPECT_TRUE(logged("PageGame: Error in track layout"));
        // The track is shared with later pages, which would otherwise meet the broken text again.
        t->data.reset();
    }
}

TEST_F(PageGameTest, ScriptedRaceAnalyticsAndRestartAchievement) {
    PageGame* page = open(2);
    ASSERT_NE(page, nullptr);
    // The first press on a fresh track reports "Track Play" and clears firstStart; the presses
    // after a new choice of target report "Track Restart" instead.
    ASSERT_TRUE(track(2)->firstStart);
    page->chooseTarget(1);
    press(page);
    EXPECT_EQ(lib->events.back(), "Track Play|2|Target 1|0");
    EXPECT_FALSE(track(2)->firstStart);
    runtime->runFrames(30);
    // One more than the ten of the achievement: it must be given once at the threshold and not
    // again at the eleventh restart.
    for (int i = 1; i <= 11; ++i) {
        page->chooseTarget(page->targetCups());
        press(page);
        EXPECT_EQ(lib->events.back(), "Track Restart|2|Target 1|0");
        release(page);
    }
    EXPECT_EQ(count(gc->achievements, std::string("RESTART_10")), 1);
    EXPECT_EQ(page->levelRestarts(), 11);
    // The first back key pauses the race, the second leaves it. The quit event carries the number
    // of restarts as its value, here 11.
    page->backButtonPressed({});
    EXPECT_TRUE(page->paused());
    page->backButtonPressed({});
    EXPECT_EQ(lib->events.back(), "Track Quit|2|Target 1|11");
    EXPECT_EQ(engine->page()->id, "tracks");
}

TEST_F(PageGameTest, BackKeyOnTheStartOverlayLeavesWithoutQuitEvent) {
    PageGame* page = open(5);
    ASSERT_NE(page, nullptr);
    page->backButtonPressed({});
    EXPECT_EQ(engine->page()->id, "tracks");
    for (const auto& e : lib->events)
        EXPECT_EQ(e.rfind("Track Quit", 0), std::string::npos) << e;
}

TEST_F(PageGameTest, TargetFourWithoutGhostRacesNoOpponent) {
    TrackData* t = track(6);
    PageGame* page = open(6);
    ASSERT_NE(page, nullptr);
    // A record without ghost.
    t->lapTimes = std::vector<int>{20000, 40000, 60000, 80000};
    // Target 4 is the player's own record. Its times can be raced against without a ghost, but
    // there is nothing to drive the opponent, so neither the simulation nor the stage gets one.
    t->setGhostData(std::nullopt);
    page->chooseTarget(4);
    EXPECT_EQ(page->targetCups(), 4);
    EXPECT_FALSE(page->sim->opponentTakesPart());
    EXPECT_EQ(page->layerCarOpp, nullptr);
    EXPECT_EQ(page->targetLapTimes(), *t->lapTimes);
    // A later computer target races again, and without a record 4 becomes 3.
    page->chooseTarget(2);
    EXPECT_TRUE(page->sim->opponentTakesPart());
    t->lapTimes.reset();
    page->chooseTarget(4);
    EXPECT_EQ(page->targetCups(), 3);
}

TEST_F(PageGameTest, DeveloperEndRaceFinishesFiveFramesUnderTheChosenTimes) {
    TrackData* t = track(9);
    // Faster than the three-trophy times at both ends, by 1000 ms on the first lap and 2000 ms on
    // the last, so it cannot be confused with the targets of the other cases.
    const std::vector<int> record = {t->lapTimes3[0] - 1000, t->lapTimes3.back() - 2000};
    struct Case {
        const char* name;
        int target;
        int trophies; // the developer key, -1 for the HUD's tap
        bool withRecord;
        std::vector<int> times;
    };
    const std::vector<Case> cases = {{"tap: the current target", 2, -1, false, t->lapTimes2},
                                     {"key 4 without a record: one trophy", 1, 4, false, t->lapTimes1},
                                     {"key 4 with a record", 1, 4, true, record},
                                     {"key 3", 1, 3, false, t->lapTimes3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PageGame* page = open(9);
        ASSERT_NE(page, nullptr);
        // Set after the loading and before the choice of target, so that the page meets the
        // record, or its absence, just as the case says.
        t->lapTimes = k.withRecord ? std::optional<std::vector<int>>(record) : std::nullopt;
        page->chooseTarget(k.target);
        page->endRace(k.trophies); // not running yet: nothing
        EXPECT_FALSE(page->finishing());
        press(page);
        page->endRace(k.trophies);
        // The race time in frames less five: 60000 ms are 3600 frames, so the race ends at 3595.
        // Back in milliseconds that is 59917, rounded.
        const int frames = roundToInt32(k.times.back() * 60.0 / 1000 - 5);
        EXPECT_EQ(page->sim->car->runningFrames, frames);
        EXPECT_EQ(page->sim->car->lapTimes.back(), roundToInt32(frames * 1000.0 / 60));
        // The first lap has exactly the chosen time; the five frames come off the finish.
        EXPECT_EQ(page->sim->car->lapTimes.front(), k.times.front());
        ASSERT_TRUE(pumpUntil([&] { return page->phase() == PageGame::PHASE_END; }));
        engine->setPage(nullptr);
        // The finish has stored a record, in the database and on the track. Both must go, or the
        // next case would start with a record that it says it lacks.
        rows("DELETE FROM records");
        t->lapTimes.reset();
    }
}

// Keys 1 to 4 are judged as any finish is, against the chosen opponent's target: a finish under fewer
// trophies' time than the opponent's loses and stores none (keys 1 and 2 against the three-trophy driver),
// one under the opponent's own time or a faster one wins the trophies of its time.
TEST_F(PageGameTest, DeveloperKeysWinOnlyWhereTheirTimeBeatsTheChosenOpponent) {
    struct Case {
        int key;
        int target;
        bool won;
    };
    // Key 2 against target 3 ends five frames under the two-trophy time, which is still over the
    // three-trophy driver's, so it loses. Key 3 against target 1 beats a slower driver and wins
    // all three.
    const Case cases[] = {{1, 3, false}, {2, 3, false}, {3, 3, true}, {1, 2, false},
                          {2, 2, true},  {1, 1, true},  {3, 1, true}};
    TrackData* t = track(9);
    for (const Case& k : cases) {
        SCOPED_TRACE("key " + std::to_string(k.key) + " against " + std::to_string(k.target));
        PageGame* page = open(9);
        ASSERT_NE(page, nullptr);
        t->trophies = 0;
        // The pack keeps its own trophy count beside the track's, so the two are reset together.
        t->pack->trophies = 0;
        t->lapTimes.reset();
        page->chooseTarget(k.target);
        press(page);
        lib->events.clear();
        page->endRace(k.key);
        ASSERT_TRUE(pumpUntil([&] { return page->phase() == PageGame::PHASE_END; }));
        ASSERT_FALSE(lib->events.empty());
        // The label names the trophies the time is worth, even when the race is lost; the last
        // field tells win from loss. The database holds the other side: a lost race stores a row
        // with 0 trophies.
        EXPECT_EQ(lib->events.back(),
                  "Track Finish|9|Trophies " + std::to_string(k.key) + "|" + (k.won ? "1" : "0"));
        ASSERT_NE(page->layerGameEnd, nullptr);
        EXPECT_EQ(page->layerGameEnd->won(), k.won);
        EXPECT_EQ(rows("SELECT TROPHIES FROM records WHERE TRACK_ID=9"), std::to_string(k.won ? k.key : 0));
        engine->setPage(nullptr);
        rows("DELETE FROM records");
    }
    t->trophies = 0;
    t->pack->trophies = 0;
    t->lapTimes.reset();
}

TEST_F(PageGameTest, CameraScaleHysteresis) {
    PageGame* page = open(1);
    ASSERT_NE(page, nullptr);
    // The loaded page has its own camera state, so all three values are set by hand, and
    // updateCameraScale is then called without running frames.
    page->speedupCount = 0;
    page->cameraScaleChange = PageGame::CAMERA_SCALE_CHANGE_TIME;
    page->acc = false;
    struct Run {
        bool up;
        int frames;
        bool acc;
        int speedup;
        int countdown;
    };
    // The runs build on each other and the state is not reset between them. The countdown falls
    // while the throttle differs from acc, and the counter moves only when they agree: after the
    // early release 5 stays 5, three more frames make 8, and the flip takes it to 7.
    const std::vector<Run> runs = {
        {true, 19, false, 0, 1},   // 19 frames of throttle change nothing
        {true, 1, true, 1, 20},    // the 20th flips and counts in the same call
        {true, 4, true, 5, 20},    //
        {false, 10, true, 5, 10},  // a release that turns back early keeps its countdown...
        {true, 3, true, 8, 10},    //
        {false, 10, false, 7, 20}, // ...so the next release flips after the remaining 10
        {false, 20, false, 0, 20}, // and the counter never falls below 0
    };
    for (const Run& r : runs) {
        for (int i = 0; i < r.frames; ++i)
            page->updateCameraScale(r.up);
        EXPECT_EQ(page->acc, r.acc);
        EXPECT_EQ(page->speedupCount, r.speedup);
        EXPECT_EQ(page->cameraScaleChange, r.countdown);
    }
}

TEST_F(PageGameTest, CameraPutsTheRacingCarInTheMiddle) {
    PageGame* page = open(1);
    ASSERT_NE(page, nullptr);
    page->chooseTarget(1);
    press(page);
    for (int frame = 0; frame < 200; ++frame) {
        runtime->stepFrame();
        // Looks at frames 49, 99, 149 and 199, so the car has moved between the samples.
        if (frame % 50 != 49) continue;
        const Vect& car = *page->sim->car->position;
        // Turns the car's position into clip coordinates: 0 becomes -1 and the full width 1, so at
        // scale 1 and 960 pixels an x of 480 gives 0. The y axis is turned over, as clip space
        // points up.
        const double clipX = car.x * Engine::SCALE / Engine::WIDTH * 2 - 1;
        const double clipY = 1 - car.y * Engine::SCALE / Engine::HEIGHT * 2;
        const auto& m = page->cameraMatrix;
        // The first two rows of the matrix, with the shift in elements 3 and 7. A result of 0 on
        // both axes is the middle of the screen.
        EXPECT_NEAR(m[0] * clipX + m[1] * clipY + m[3], 0, 1e-9);
        EXPECT_NEAR(m[4] * clipX + m[5] * clipY + m[7], 0, 1e-9);
        EXPECT_NEAR(m[0], page->zoom(), 1e-12);
    }
    // The wheel is clamped.
    page->onTouch("mouseWheel", 0, 0, 100000);
    // The limits are compared exactly, without a tolerance, because clamping yields the limit
    // itself and not a computed value near it.
    EXPECT_EQ(page->zoom(), PageGame::ZOOM_MAX);
    page->onTouch("mouseWheel", 0, 0, -100000);
    EXPECT_EQ(page->zoom(), PageGame::ZOOM_MIN);
}

TEST_F(PageGameTest, LapSplitsAndTheLastLap) {
    for (int laps : {1, 2, 3}) {
        SCOPED_TRACE(laps);
        TrackData* t = track(7);
        // Changed before the page is opened, so that the simulation and the display are built for
        // this number of laps.
        t->laps = laps;
        PageGame* page = open(7);
        ASSERT_NE(page, nullptr);
        page->chooseTarget(1);
        press(page);
        LayerUI& hud = *page->layerUI;
        EXPECT_FALSE(hud.lapPanel->visible());
        int lapsDone = 0;
        for (int l = 1; l < laps; ++l) {
            lap(page, l, 600 * l);
            ++lapsDone;
            EXPECT_FALSE(page->finishing());
            EXPECT_EQ(page->sim->car->lapTimes.back(), 10000 * l);
            EXPECT_TRUE(hud.lapPanel->visible()) << l;
            // The banner comes with the split before the last lap.
            EXPECT_EQ(hud.lapLastPanel->visible(), l == laps - 1) << l;
        }
        lap(page, laps, 600 * laps);
        // The race's end shows no split: a one-lap race never has one.
        if (laps == 1) {
            EXPECT_FALSE(hud.lapPanel->visible());
        }
        EXPECT_TRUE(page->finishing());
        // The simulation stops at once, while the end phase comes some frames later, hence the
        // pump below.
        EXPECT_FALSE(page->sim->running);
        ASSERT_TRUE(pumpUntil([&] { return page->phase() == PageGame::PHASE_END; }));
        EXPECT_EQ(lapsDone, laps - 1);
    }
}

TEST_F(PageGameTest, RaceEndResults) {
    struct Case {
        const char* name;
        int track;
        int target;
        int trophiesBefore;
        std::optional<int> recordMs; // the record's race time, none without one
        int frames;                  // the finish, in frames
        std::string finish;          // "Track Finish" label and value
        int stored;                  // trophies stored
        std::vector<std::string> has;
        std::vector<std::string> hasNot;
    };
    // Track 9 (2 laps): targets from the times sheet.
    TrackData* t9 = track(9);
    const int t3 = t9->getTimeForTrophy(3);
    const int t1 = t9->getTimeForTrophy(1);
    // Ten frames under the three-trophy time: 57000 ms are 3420 frames, so the finish is at 3410.
    // The slow time lies 60 frames, one second, over the one-trophy time.
    const int fast = (t3 * 60 / 1000) - 10;
    const int slow = (t1 * 60 / 1000) + 60;
    // Rounded the same way as the race's own lap times, so that a record of this value is equalled
    // to the millisecond and not missed by one.
    const int fastMs = roundToInt32(fast * 1000.0 / 60);
    // The tutorial track's finish under its three-trophy time.
    const int tutorialFast = (track(0)->getTimeForTrophy(3) * 60 / 1000) - 10;
    // An equalled record is reported as "Trophies 4" but stores three, and gives no new TROPHIES_3
    // because the track had them already. The tutorial track stores its trophies and reports its
    // finish, yet gives none of the listed achievements.
    const std::vector<Case> cases = {
        {"win three",
         9,
         3,
         0,
         std::nullopt,
         fast,
         "Trophies 3|1",
         3,
         {"TROPHIES_3", "CRASH_0", "COMPLETE_0=3"},
         {"TROPHIES_0"}},
        {"record equalled with three",
         9,
         3,
         3,
         fastMs,
         fast,
         "Trophies 4|1",
         3,
         {"COMPLETE_0=3"},
         {"TROPHIES_3"}},
        {"loss",
         9,
         1,
         0,
         std::nullopt,
         slow,
         "Trophies 0|0",
         0,
         {"TROPHIES_0", "COMPLETE_0=0"},
         {"TROPHIES_3"}},
        {"tutorial track",
         0,
         1,
         0,
         std::nullopt,
         tutorialFast,
         "Trophies 3|1",
         3,
         {},
         {"CRASH_0", "TROPHIES_3", "TROPHIES_0"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TrackData* t = track(k.track);
        PageGame* page = open(k.track);
        ASSERT_NE(page, nullptr);
        t->trophies = k.trophiesBefore;
        t->pack->trophies = k.trophiesBefore;
        // Fills all laps with the race time, as the finish is what counts for the comparison. It
        // has to happen before the target is chosen and the race begins.
        if (k.recordMs) t->lapTimes = std::vector<int>(t->laps, *k.recordMs);
        page->chooseTarget(k.target);
        press(page);
        lib->events.clear();
        // Together with the events cleared above, this leaves only what this race reports, which
        // the exact counts below rely on.
        gc->achievements.clear();
        finish(page, k.frames);
        ASSERT_TRUE(pumpUntil([&] { return page->phase() == PageGame::PHASE_END; }));
        EXPECT_EQ(lib->events.back(), "Track Finish|" + std::to_string(k.track) + "|" + k.finish);
        EXPECT_EQ(stageNames(*page).back(), "end");
        for (const auto& a : k.has)
            EXPECT_EQ(count(gc->achievements, a), 1) << a;
        for (const auto& a : k.hasNot)
            EXPECT_EQ(count(gc->achievements, a), 0) << a;
        const std::string id = std::to_string(k.track);
        const std::string trophies = rows("SELECT TROPHIES FROM records WHERE TRACK_ID=" + id);
        // Three trophies won earlier must survive a weaker result, so the expected value does not
        // fall below them.
        EXPECT_EQ(trophies, std::to_string(std::max(k.stored, k.trophiesBefore == 3 ? 3 : 0)));
        const std::string ghost = rows("SELECT GHOST FROM records WHERE TRACK_ID=" + id);
        EXPECT_FALSE(ghost.empty());
        engine->setPage(nullptr);
        rows("DELETE FROM records");
    }
}

TEST_F(PageGameTest, EngineSoundAcrossPhasesPauseAndMute) {
    PageGame* page = open(8);
    ASSERT_NE(page, nullptr);
    // Opening the page leaves the engine sound stopped; it starts with the choice of a target,
    // before the first press.
    EXPECT_EQ(lib->sound.back(), "stop");
    lib->sound.clear();
    page->chooseTarget(1);
    const std::string sound = "start " + track(8)->car->sound;
    EXPECT_EQ(lib->sound, (std::vector<std::string>{sound}));
    press(page);
    lib->sound.clear();
    page->pause();
    // The volume goes to 0 before the stop, and the resume below mirrors it: volume 1, then the
    // start.
    EXPECT_EQ(lib->sound, (std::vector<std::string>{"volume 0", "stop"}));
    lib->sound.clear();
    engine->sounds->mute(1); // while paused: nothing until resume
    EXPECT_TRUE(lib->sound.empty());
    press(page);
    EXPECT_FALSE(page->paused());
    EXPECT_EQ(lib->sound, (std::vector<std::string>{"volume 1", sound}));
    lib->sound.clear();
    // Muting a running race stops the sound at once, and leaving mode 0 must start it again
    // without the player doing anything.
    engine->sounds->mute(0);
    EXPECT_EQ(lib->sound, (std::vector<std::string>{"stop"}));
    engine->sounds->mute(2);
    EXPECT_EQ(lib->sound.back(), sound);
    lib->sound.clear();
    finish(page, 3000);
    ASSERT_TRUE(pumpUntil([&] { return page->phase() == PageGame::PHASE_END; }));
    // The finish fades the sound out exactly once. Leaving the page afterwards sends a plain stop,
    // even though the sound has ended.
    EXPECT_EQ(lib->sound, (std::vector<std::string>{"stop fade"}));
    lib->sound.clear();
    engine->setPage(nullptr);
    EXPECT_EQ(lib->sound, (std::vector<std::string>{"stop"}));
}

TEST_F(PageGameTest, DeactivationPausesARunningRace) {
    PageGame* page = open(10);
    ASSERT_NE(page, nullptr);
    page->chooseTarget(1);
    press(page);
    runtime->runFrames(10);
    // Read before the deactivation and compared at the end: neither the frames in the background
    // nor those after the return may add to the race time.
    const int frames = page->sim->car->runningFrames;
    engine->deactivate();
    runtime->runFrames(3);
    EXPECT_TRUE(page->paused());
    // The press was not released, so the pause itself has to let go of the throttle. Otherwise the
    // car would accelerate on its own after the resume.
    EXPECT_FALSE(page->sim->car->acceleration());
    engine->activate();
    runtime->runFrames(10);
    // Coming back to the foreground does not resume the race; that is left to the player.
    EXPECT_TRUE(page->paused());
    EXPECT_EQ(page->sim->car->runningFrames, frames);
}

TEST_F(PageGameTest, ContextLossInARaceComesBackOnTheStartOverlay) {
    PageGame* page = open(2);
    ASSERT_NE(page, nullptr);
    page->chooseTarget(1);
    press(page);
    runtime->runFrames(30);
    // Told by its serial: the rebuilt page may be given the lost page's address.
    const std::uint64_t lost = engine->pageSerial();
    surface->loseContext();
    // While the page is being rebuilt there may be no race page at all, so game() is tested before
    // its members are read.
    ASSERT_TRUE(pumpUntil([&] { return game() && game()->serial != lost && game()->_inited; }));
    EXPECT_TRUE(game()->recreated);
    EXPECT_EQ(game()->track(), track(2));
    // The track is kept but the running race is not: the player starts over from the overlay.
    EXPECT_EQ(game()->phase(), PageGame::PHASE_INTRO);
    EXPECT_EQ(stageNames(*game()).back(), "start");
}

TEST_F(PageGameTest, OpponentDepthFadeInAndDistance) {
    PageGame* page = open(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->layerCarOpp, nullptr);
    page->chooseTarget(1);
    ASSERT_NE(page->layerCarOpp, nullptr);
    const auto& layers = engine->stageGPU->layers();
    // Looks the place up anew at each call, as the two car layers change places during the race. A
    // layer that is not on the stage gives the number of layers.
    auto at = [&](const std::shared_ptr<GPULayer>& L) {
        return std::find(layers.begin(), layers.end(), L) - layers.begin();
    };
    EXPECT_EQ(at(page->layerCarOpp) + 1, at(page->layerCar));
    press(page);
    double nearest = 1;
    for (int frame = 1; frame <= 120; ++frame) {
        runtime->stepFrame();
        // Starts at 1, the value without any fading, so the check after the loop fails if a single
        // frame fell below it.
        nearest = std::min(nearest, page->distanceFactor());
        const SimCar& car = *page->sim->car;
        const SimCar& opp = *page->sim->carOpp;
        // A greater y is lower on the screen, so that car is nearer to the viewer and must cover
        // the other one. The two layers stay direct neighbours either way.
        if (car.position->y > opp.position->y)
            EXPECT_EQ(at(page->layerCar), at(page->layerCarOpp) + 1) << frame;
        else
            EXPECT_EQ(at(page->layerCar) + 1, at(page->layerCarOpp)) << frame;
        // Rises from 0.4 to 1 over the opponent's first 100 frames: 0.7 at frame 50, and unchanged
        // from frame 100 on.
        const double fade = 0.4 + 0.6 * std::min(100, opp.runningFrames) / 100.0;
        EXPECT_NEAR(page->layerCarOpp->alpha(), fade, 1e-9) << frame;
        EXPECT_EQ(page->layerCarOpp->distance(), page->distanceFactor());
    }
    // Side by side in their own lanes the cars are half a rail apart in progress: no fade.
    EXPECT_EQ(nearest, 1);
    // The own ghost always lies below the player's car.
    track(2)->lapTimes = std::vector<int>(track(2)->laps, 90000);
    // With a ghost present, target 4 does put an opponent on the stage, unlike in the test of a
    // record without one. Here the order no longer depends on y.
    track(2)->setGhostData("0,50,100");
    page->chooseTarget(4);
    press(page);
    for (int frame = 0; frame < 60; ++frame) {
        runtime->stepFrame();
        EXPECT_EQ(at(page->layerCar), at(page->layerCarOpp) + 1) << frame;
    }
}

TEST(PageGameDistance, AlongTheRailAndAcrossOneLanePieces) {
    struct Case {
        double player, opponent;
        bool single;
        double distance;
    };
    // A rail of 1000: on a one-lane piece two cars side by side are half a rail apart in progress.
    const Case cases[] = {
        {100, 40, false, 60}, {40, 100, false, 60}, {600, 100, false, 500}, {600, 100, true, 0},
        {100, 600, true, 0},  {620, 100, true, 20}, {990, 10, false, 980}, // no wrap at the start line
    };
    // On an ordinary piece the result is the plain difference, whichever car leads. On a one-lane
    // piece half the rail is taken into account: 620 and 100 are 520 apart, 20 more than half of
    // 1000, so the distance is 20.
    for (const Case& k : cases)
        EXPECT_NEAR(PageGame::opponentDistance(k.player, k.opponent, 1000, k.single), k.distance, 1e-9)
            << k.player << " " << k.opponent << " " << k.single;
}
