// The engine over the fake runtime and the recording GPU context, with recording pages from the factory.
#include "Engine.h"
#include "ConverterTranslation.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "debug.h"
#include "logic/Simulation.h"
#include "model/Model.h"
#include "model/TrackData.h"
#include "pages/LayerBackground.h"
#include "pages/PageBase.h"
#include "pages/PageFactory.h"
#include "platform/FakeRuntime.h"
#include "platform/KeyCode.h"
#include "platform/Platform.h"
#include "platform/gpu/FakeGPUSurface.h"
#include "platform/native/FakeExtensionHost.h"
#include "platform/raster/Png.h"
#include "platform/store/KeyValueStore.h"
#include "skidlooplib/SkidLoopLib.h"
#include "sound/SoundManager.h"
#include "support/EngineTestPlatform.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Drives a whole Engine frame by frame over a fake runtime and checks what reaches its pages, its
// stage and the recording context. The page factory gets makers for pages that note their calls in
// this journal. The fixture points it at `events`, where tests also put touches and signals, so
// one list shows the order across all of them. A test usually calls start(), which builds platform
// and engine, waits for the first page and clears `events`; then it sends input, steps frames and
// compares. The with... flags must be set before the platform is built.
std::vector<std::string>* journal = nullptr;

// Drops the line while no fixture is connected, which is the case before SetUp and after TearDown.
void note(const std::string& LINE) {
    if (journal) journal->push_back(LINE);
}

// Writes what the engine does with it to the journal; ready at once unless told to wait.
class RecordingPage : public PageBase {
public:
    RecordingPage(const std::string& ID, const std::any& DATA, bool FLAG, bool WAIT)
        : PageBase(ID), flag(FLAG), wait(WAIT) {
        // Kept as it came, so a test can read back with any_cast what the engine passed to the
        // factory.
        constructorData = DATA;
    }
    void init(std::function<void()> ON_COMPLETE) override {
        // The base has to receive the completion callback before the signal goes out below. The
        // note also comes before the dispatch, so "init" stands ahead of whatever the engine does
        // once the page is ready.
        PageBase::init(std::move(ON_COMPLETE));
        note("init " + id);
        if (!wait) signalComplete.dispatch();
    }
    void step() override {
        note("step " + id);
        // Runs after the note, so lines written by the hook follow the "step" line of the same
        // frame.
        if (onStep) onStep();
    }
    void backButtonPressed(const platform::KeyEvent&) override { note("back " + id); }
    void pause() override { note("pause " + id); }
    void deactivate() override { note("deactivate " + id); }
    void endRace(int TROPHIES) override { note("endRace " + std::to_string(TROPHIES)); }
    void destroy() override {
        // Written before the base class tears the page down, so it precedes anything noted during
        // that teardown.
        note("destroy " + id);
        PageBase::destroy();
    }
    bool flag;
    // Leaves the page loading until the test dispatches signalComplete itself.
    bool wait;
    std::function<void()> onStep;
};

} // namespace

// Returns the whole file unchanged. A file that cannot be opened gives an empty string, so a
// search in it fails instead of throwing.
std::string readText(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        journal = &events;
        Model::DEBUG = true;
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        GPUSprite::resetPool();
        dir = engine_test::freshDir("skidloop-engine-");
        std::filesystem::create_directories(dir);
        // A static that outlives the engine, so it is set here and put back in TearDown.
        Engine::PLATFORM = "ios";
        for (const char* id : {"main", "packs", "tracks", "game", "preload"}) {
            // waitPages is read when a page is made, not here, so a test can switch it between two
            // pages. The copy in `made` keeps each page alive after the engine has let go of it.
            PageFactory::define(id, [this, id](const std::any& DATA, bool FLAG) {
                auto page = std::make_shared<RecordingPage>(id, DATA, FLAG, waitPages);
                made.push_back(page);
                return page;
            });
        }
    }
    void TearDown() override {
        // The engine works on the platform, so it goes first. The journal stays connected until
        // later because pages still write their "destroy" line here.
        engine.reset();
        platformHost.reset();
        PageFactory::reset();
        GPUSprite::freeReleased();
        Engine::PLATFORM = "ios";
        // Quality and settings are static too and would carry over into the next test.
        engine_test::resetQualityAndSettings();
        journal = nullptr;
        std::filesystem::remove_all(dir);
    }

    void makePlatform() {
        auto fake = std::make_unique<platform::FakeRuntime>();
        // Taken before ownership moves into the platform; the pointer is good for as long as
        // platformHost lives.
        runtime = fake.get();
        const platform::Folders folders = engine_test::makeFolders(dir);
        // The stored first-run mark and the tile must be on disk before an engine starts, because
        // the start reads them.
        if (firstRunDone) engine_test::storeFirstRunDone(folders);
        if (withBackTile) engine_test::writeBackTile(folders, 8, 8);
        if (withNativeExtension) runtime->device().cpuArchitecture = "ARM";
        platformHost = std::make_unique<platform::Platform>(std::move(fake), folders);
        surface = &platform::FakeGPUSurface::install(*platformHost);
        if (withNativeExtension) {
            auto host = std::make_unique<platform::native::FakeExtensionHost>();
            // A borrowed pointer: the context belongs to the host, which moves into the platform
            // just below without changing its address.
            native = &host->offer(SkidLoopLib::EXTENSION_ID);
            platformHost->native.fill<platform::native::ExtensionHost>(std::move(host));
        }
    }
    // An engine through its start, the first page open and the frame pump handed over.
    void start(const std::string& PLATFORM = "ios") {
        // A test may build the platform earlier to prepare it. A second start() in one test reuses
        // it together with its folders, which is how stored settings are read back.
        if (!platformHost) makePlatform();
        Engine::PLATFORM = PLATFORM;
        engine = std::make_unique<Engine>();
        engine->init();
        // File reads, decodes and the database key derivation finish on worker threads; a loaded
        // sanitised run can take seconds, so wait on the clock, not on a count of frames.
        bool ready = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready && std::chrono::steady_clock::now() < deadline) {
            runtime->stepFrame();
            ready = engine->inited();
            if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(ready);
        // Opens the first page, which is possible only after the asynchronous part of the start is
        // over.
        engine->run();
        engine->takeFramePump();
        ASSERT_TRUE(engine->running());
        // Throws away the lines from opening the first page, so tests start from an empty list.
        events.clear();
    }
    // The cast is right only while the factory uses the makers from SetUp. The test that resets
    // the factory reads engine->page() directly instead.
    RecordingPage* page() const { return static_cast<RecordingPage*>(engine->page()); }
    // Goes through the factory, so the page also lands in `made`, and then hands it to the engine
    // as the code of a page would.
    std::shared_ptr<RecordingPage> open(const std::string& ID, const std::any& DATA = {}) {
        auto page = std::static_pointer_cast<RecordingPage>(PageFactory::make(ID, DATA, false));
        engine->setPage(page);
        return page;
    }
    // Covers the recording as it stands, and that can be emptied between cases, so most checks
    // compare with a count taken just before.
    int presents() const {
        return static_cast<int>(surface->fakeContext()->callsStartingWith("present").size());
    }
    // Needs a started engine, since the stage belongs to it. Coordinates are cut to whole numbers
    // and the delta is added only when it is not zero: "mouseDown 1,1", but "mouseWheel 6,6 3".
    void recordTouches() {
        engine->stageGPU->signalTouch.add(
            [this](const std::string& PHASE, double X, double Y, int DELTA, bool, int) {
                events.push_back(PHASE + " " + std::to_string(static_cast<int>(X)) + "," +
                                 std::to_string(static_cast<int>(Y)) +
                                 (DELTA ? " " + std::to_string(DELTA) : ""));
            });
    }
    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }

    std::filesystem::path dir;
    std::vector<std::string> log;
    std::vector<std::string> events;
    // As long as a page is in here it is not freed. Tests that look at the lifetime of pages clear
    // the list first.
    std::vector<std::shared_ptr<RecordingPage>> made;
    bool waitPages = false;
    // On by default, because a first start on a device opens a race instead of the main page.
    bool firstRunDone = true;
    bool withBackTile = true;
    bool withNativeExtension = false;
    platform::native::FakeExtensionContext* native = nullptr;
    platform::FakeRuntime* runtime = nullptr;
    platform::FakeGPUSurface* surface = nullptr;
    // Declared before the engine, so plain member destruction would also end the engine first.
    std::unique_ptr<platform::Platform> platformHost;
    std::unique_ptr<Engine> engine;
};

TEST_F(EngineTest, StartOpensTheFirstPageWithTheDefaultsApplied) {
    // These four are read before any engine exists, so they show the static defaults.
    EXPECT_EQ(Engine::SCALE_STAGE, 1);
    EXPECT_EQ(Engine::WIDTH, 1024);
    EXPECT_EQ(Engine::HEIGHT_NATIVE, 768);
    EXPECT_EQ(Engine::QUALITY_MAX, 3);
    start("ios");
    EXPECT_TRUE(logged("*** init"));
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->id, "main");
    ASSERT_NE(engine->layerBackground, nullptr);
    // The front of the list is the bottom of the picture, so the background lies under the layers
    // that pages add.
    EXPECT_EQ(engine->stageGPU->layers().front(), engine->layerBackground);
    EXPECT_TRUE(engine->layerBackground->visible);
    ASSERT_NE(engine->sounds, nullptr);
    EXPECT_EQ(engine->sounds->mute(), 2);
    EXPECT_EQ(Engine::FILTERS_SHADOW.size(), 1U);
}

TEST_F(EngineTest, DesktopStartsOnTheTrackGridOfPackZeroFromTheLeft) {
    start("win");
    ASSERT_EQ(page()->id, "tracks");
    // The pack number has to travel as an int: any_cast throws on any other type.
    EXPECT_EQ(std::any_cast<int>(page()->constructorData), 0);
    EXPECT_TRUE(page()->flag);
}

TEST_F(EngineTest, PlaceholderPagesSayTheyAreMissing) {
    // Takes away the recording makers, which leaves the factory with its own placeholder pages.
    PageFactory::reset();
    start("ios");
    EXPECT_EQ(engine->page()->id, "main");
    EXPECT_TRUE(logged("Page \"main\" is not built yet"));
    runtime->stepFrame();
    EXPECT_EQ(presents(), 1);
}

TEST_F(EngineTest, FrameRunsTweensThenTouchesThenDrawThenStep) {
    start();
    recordTouches();
    platformHost->tweens().delayedCall(
        1, [this] { events.push_back("tween"); }, true);
    engine->signalEnterFrame.add(
        [this] { events.push_back("frame signal presents=" + std::to_string(presents())); });
    // The number of presents tells the order: 1 at the time of the step means that the frame was
    // already drawn, while 0 would mean that the step came first.
    page()->onStep = [this] { events.push_back("presents=" + std::to_string(presents())); };
    runtime->touchBegin(10, 20);
    runtime->stepFrame();
    // The frame loop was registered first, so it runs before the later listener.
    EXPECT_EQ(events, (std::vector<std::string>{"tween", "mouseDown 10,20", "step main", "presents=1",
                                                "frame signal presents=1"}));
}

TEST_F(EngineTest, TouchesOfOneFrameCollapse) {
    struct Case {
        const char* name;
        std::vector<std::function<void(platform::FakeRuntime&)>> input;
        std::vector<std::string> replay;
    };
    using R = platform::FakeRuntime;
    // Each case lists the inputs between two frames and what the stage gets in the next one. At
    // most one press and one release come through, and the final state decides their order: a tap
    // gives down then up, while press, release, press gives up at 2,2 and then down at 3,3.
    const std::vector<Case> cases = {
        {"tap",
         {[](R& r) { r.touchBegin(1, 1); }, [](R& r) { r.touchEnd(2, 2); }},
         {"mouseDown 1,1", "mouseUp 2,2"}},
        {"moves keep the last",
         {[](R& r) { r.touchBegin(1, 1); }, [](R& r) { r.touchMove(3, 3); }, [](R& r) { r.touchMove(4, 4); }},
         {"mouseDown 1,1", "mouseMove 4,4"}},
        {"release then a new press: the finger stays down",
         {[](R& r) { r.touchEnd(5, 5); }, [](R& r) { r.touchBegin(6, 6); }},
         {"mouseUp 5,5", "mouseDown 6,6"}},
        {"press, release, press",
         {[](R& r) { r.touchBegin(1, 1); }, [](R& r) { r.touchEnd(2, 2); }, [](R& r) { r.touchBegin(3, 3); }},
         {"mouseUp 2,2", "mouseDown 3,3"}},
        {"other touch points are ignored",
         {[](R& r) { r.touchBegin(7, 7, 1, false); }, [](R& r) { r.touchEnd(8, 8, 1, false); }},
         {}},
    };
    start();
    recordTouches();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A finger up with no move listening: start each case from a released touch.
        runtime->touchEnd(0, 0);
        // Delivers the release in a frame of its own, so it cannot merge with the inputs of the
        // case.
        runtime->stepFrame();
        events.clear();
        for (const auto& input : c.input)
            input(*runtime);
        runtime->stepFrame();
        std::vector<std::string> touches;
        // The pages' "step" lines are in the same list and are passed over.
        for (const auto& e : events)
            if (e.rfind("mouse", 0) == 0) touches.push_back(e);
        EXPECT_EQ(touches, c.replay);
    }
}

TEST_F(EngineTest, MovesCountOnlyWhileTheFingerIsDown) {
    start();
    recordTouches();
    // No finger is down yet, so this move is dropped and not kept for the press that follows.
    runtime->touchMove(1, 1);
    runtime->stepFrame();
    runtime->touchBegin(2, 2);
    runtime->stepFrame();
    runtime->touchMove(3, 3);
    runtime->stepFrame();
    std::vector<std::string> touches;
    for (const auto& e : events)
        if (e.rfind("mouse", 0) == 0) touches.push_back(e);
    EXPECT_EQ(touches, (std::vector<std::string>{"mouseDown 2,2", "mouseMove 3,3"}));
}

TEST_F(EngineTest, DesktopMouseGoesToTheStageAtOnce) {
    start("win");
    recordTouches();
    // Moves before the press and after the release do not come through, but the wheel needs no
    // button.
    runtime->mouseMove(1, 1);
    runtime->mouseDown(2, 2);
    runtime->mouseMove(3, 3);
    runtime->mouseUp(4, 4);
    runtime->mouseMove(5, 5);
    runtime->mouseWheel(6, 6, 3);
    // On a device, input waits for a loading page, as the next test shows. Here the page is opened
    // before any frame has run, and the mouse lines must be there all the same.
    waitPages = true;
    open("packs");
    runtime->stepFrame();
    std::vector<std::string> touches;
    for (const auto& e : events)
        if (e.rfind("mouse", 0) == 0) touches.push_back(e);
    // Delivered even while the page loads, without waiting for the frame loop.
    EXPECT_EQ(touches, (std::vector<std::string>{"mouseDown 2,2", "mouseMove 3,3", "mouseUp 4,4",
                                                 "mouseWheel 6,6 3"}));
}

TEST_F(EngineTest, TouchesMadeWhileAPageLoadsReachItWhenReady) {
    start();
    recordTouches();
    waitPages = true;
    auto next = open("packs");
    runtime->touchBegin(9, 9);
    // Three frames with the page still loading bring neither the touch nor a step.
    runtime->runFrames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"destroy main", "init packs"}));
    next->signalComplete.dispatch();
    runtime->stepFrame();
    // The first frame after the page reports ready delivers the held touch and then steps, in the
    // usual order.
    EXPECT_EQ(events,
              (std::vector<std::string>{"destroy main", "init packs", "mouseDown 9,9", "step packs"}));
}

TEST_F(EngineTest, DrawGateFollowsTheQualityOnTheRacePageOnly) {
    struct Case {
        int quality;
        const char* pageId;
        int drawsIn6;
    };
    // On the race page quality 0 draws every third frame, quality 1 every second and higher ones
    // every frame, which gives 2, 3 and 6 draws in six frames. Other pages draw every frame even
    // at quality 0.
    const Case cases[] = {{0, "game", 2}, {1, "game", 3}, {2, "game", 6},
                          {4, "game", 6}, {0, "main", 6}, {0, "tracks", 6}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quality) + " " + c.pageId);
        engine->setQuality(c.quality);
        open(c.pageId, std::string(c.pageId) == "tracks" ? std::any(1) : std::any());
        // The counter runs on across pages: line it up at a draw first.
        while (std::string(c.pageId) == "game" && presents() == 0)
            runtime->stepFrame();
        const int before = presents();
        std::vector<int> steps;
        runtime->runFrames(6);
        EXPECT_EQ(presents() - before, c.drawsIn6);
        int stepped = 0;
        for (const auto& e : events)
            stepped += e == std::string("step ") + c.pageId;
        events.clear();
        // Only drawing is thinned out; the page steps in each frame. The total may exceed 6
        // because the frames used for lining up count too.
        EXPECT_GE(stepped, 6);
        // Returns presents() to 0, which the lining-up loop of the next case needs.
        surface->fakeContext()->clearCalls();
    }
}

TEST_F(EngineTest, BackKeyIsDebouncedFromTheLastAcceptedPress) {
    struct Case {
        std::vector<double> at;
        int passed;
    };
    // Times in milliseconds. In the first case the press at 200 is refused and the one at 400
    // passes, as it is 400 after the accepted press; measured from the refused one it would be 200
    // and fail. Exactly 300 passes, 299 does not.
    const Case cases[] = {{{0, 200, 400}, 2}, {{0, 300}, 2}, {{0, 100, 200, 299}, 1}};
    start();
    double base = runtime->nowMs() + 10000;
    for (const Case& c : cases) {
        events.clear();
        std::vector<bool> prevented;
        for (double t : c.at) {
            // Moves the clock to an absolute time, whatever it has reached by now.
            runtime->advanceTime(base + t - runtime->nowMs());
            platform::KeyEvent key{platform::KeyCode::BACK};
            engine->onBackPressed(key);
            prevented.push_back(key.defaultPrevented && key.propagationStopped);
        }
        int passed = 0;
        for (const auto& e : events)
            passed += e == "back main";
        EXPECT_EQ(passed, c.passed);
        EXPECT_FALSE(prevented.front());
        // Puts ten seconds between cases, so the last press of one cannot block the first of the
        // next.
        base += 10000;
    }
}

// Presses a whole number of frames apart on the runtime's clock: 18 frames of 1000/60 ms add up to a hair
// under 300 ms at some presses, and each of those is still 300 whole milliseconds after the last.
TEST_F(EngineTest, BackKeyTakesAPressExactlyTheIntervalAfterTheLast) {
    start();
    struct Case {
        int frames;
        int passed;
    };
    // Whether the next FRAMES frames add up to less than 300 ms on the runtime's clock, as it adds them.
    auto shortOf = [&](int FRAMES) {
        const double from = runtime->nowMs();
        double to = from;
        // Adds frame by frame because the clock does too. A single multiplication could round
        // differently and hide the tiny shortfall that is being looked for.
        for (int i = 0; i < FRAMES; ++i)
            to += runtime->frameMs();
        return to - from < 300;
    };
    // 18 frames are 300 ms, so all 12 presses pass. 17 frames are about 283 ms: every second press
    // is refused, the one after it comes about 567 ms after the last accepted one, and 6 pass.
    for (const Case c : {Case{18, 12}, Case{17, 6}}) {
        // One second without a press, so the case before has no influence on the first one here.
        runtime->runFrames(60);
        // The first gap falls a hair short wherever the start left the clock.
        for (int i = 0; i < 600 && c.frames == 18 && !shortOf(18); ++i)
            runtime->stepFrame();
        events.clear();
        bool belowAnInterval = false;
        double last = 0;
        for (int press = 0; press < 12; ++press) {
            if (press) runtime->runFrames(c.frames);
            // The first press has no gap before it, so it is left out.
            belowAnInterval |= press && c.frames == 18 && runtime->nowMs() - last < 300;
            last = runtime->nowMs();
            platform::KeyEvent key{platform::KeyCode::BACK};
            engine->onBackPressed(key);
        }
        int passed = 0;
        for (const auto& e : events)
            passed += e == "back main";
        EXPECT_EQ(passed, c.passed) << c.frames << " frames apart";
        if (c.frames == 18) {
            EXPECT_TRUE(belowAnInterval) << "no gap fell short of 300 ms: the case shows nothing";
        }
    }
}

TEST_F(EngineTest, NativePauseStopsTheFrameHandlerUntilResumed) {
    start();
    bool tweened = false;
    platformHost->tweens().delayedCall(
        2, [&] { tweened = true; }, true);
    engine->pause();
    const int before = presents();
    runtime->runFrames(3);
    // Paused: the engine's frame handler is off, so neither tweens nor the loop run.
    EXPECT_EQ(presents(), before);
    // The main page is not told of the pause either. The race page is, as the deactivation test
    // shows.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(tweened);
    engine->resume();
    // Two frames are just enough for both steps and the tween with its delay of 2.
    runtime->runFrames(2);
    EXPECT_EQ(presents(), before + 2);
    EXPECT_EQ(events, (std::vector<std::string>{"step main", "step main"}));
    EXPECT_TRUE(tweened);
}

TEST_F(EngineTest, APageSwitchFromAClickOrAStepFreesTheOldPageOnlyAtFrameEnd) {
    start();
    recordTouches();
    // With `made` emptied next, the engine holds the last strong pointer, so expiry shows when it
    // lets the page go.
    std::weak_ptr<RecordingPage> first = made.back();
    made.clear();
    // Switches the page from inside the touch delivery, while the release is still waiting in the
    // same frame.
    engine->stageGPU->signalTouch.add([this](const std::string& PHASE, double, double, int, bool, int) {
        if (PHASE == "mouseDown") open("packs");
    });
    runtime->touchBegin(1, 1);
    runtime->touchEnd(1, 1);
    runtime->stepFrame();
    // The click switched pages: the release went to the stage, the old page did not step.
    // The new page was ready at once, so it is drawn and stepped in the same frame.
    EXPECT_EQ(events, (std::vector<std::string>{"mouseDown 1,1", "destroy main", "init packs", "mouseUp 1,1",
                                                "step packs"}));
    EXPECT_TRUE(first.expired());
    std::weak_ptr<RecordingPage> second = made.back();
    made.clear();
    // The hook captures a weak pointer. A strong one would be stored in the page itself and keep
    // it alive for good.
    second.lock()->onStep = [this, second] {
        open("tracks", 3);
        // The page's own step() is still running at this point, so freeing it now would pull the
        // object from under its caller.
        EXPECT_FALSE(second.expired());
    };
    events.clear();
    runtime->stepFrame();
    // The tracks page was opened from within the step, so it does not get a step of its own in
    // this frame.
    EXPECT_EQ(events, (std::vector<std::string>{"step packs", "destroy packs", "init tracks"}));
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(engine->pagePreviousId(), "packs");
}

TEST_F(EngineTest, ContextLossRebuildsThePageByItsIdAndData) {
    // Serves only as a recognisable address. The recording page stores it and the test compares
    // it, but neither reads through it.
    TrackData* track = reinterpret_cast<TrackData*>(&events);
    struct Case {
        std::string id;
        std::any data;
        std::string rebuilt;
    };
    // The order matters: preload comes right after game, and the rebuild is expected to bring back
    // that game page with the same track.
    const std::vector<Case> cases = {{"main", {}, "main"},
                                     {"packs", {}, "packs"},
                                     {"tracks", 2, "tracks"},
                                     {"game", track, "game"},
                                     {"preload", {}, "game"}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open(c.id, c.data);
        const auto oldBackground = engine->layerBackground;
        const auto oldContext = surface->context();
        surface->loseContext();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The page can be null in the middle of the rebuild, so that is tested before the flag is
        // read.
        while ((engine->page() == nullptr || !engine->page()->recreated) &&
               std::chrono::steady_clock::now() < deadline) {
            runtime->stepFrame();
            if (!engine->page() || !engine->page()->recreated)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(page(), nullptr);
        EXPECT_TRUE(page()->recreated);
        EXPECT_EQ(page()->id, c.rebuilt);
        EXPECT_FALSE(page()->flag);
        if (c.rebuilt == "tracks") {
            EXPECT_EQ(std::any_cast<int>(page()->constructorData), 2);
        }
        // The start-up test page is never remembered: the page before it comes back.
        if (c.rebuilt == "game") {
            EXPECT_EQ(std::any_cast<TrackData*>(page()->constructorData), track);
        }
        EXPECT_NE(engine->layerBackground, oldBackground);
        EXPECT_NE(surface->context(), oldContext);
        EXPECT_EQ(engine->stageGPU->gpuContext, surface->context());
        // The background is hidden on the race page only, and the rebuild has to restore this for
        // the new layer too.
        EXPECT_EQ(engine->layerBackground->visible, c.rebuilt != "game");
        const int before = presents();
        runtime->stepFrame();
        // One frame gives exactly one draw, so the rebuild has not left a second frame loop
        // running.
        EXPECT_EQ(presents(), before + 1);
    }
}

TEST_F(EngineTest, SettingsStoreKeepsQualityMuteAndFirstRun) {
    start();
    EXPECT_EQ(engine->soGetInt("quality"), 4);
    // Values are held within 0 to 4: 9 becomes 4 and -3 becomes 0.
    engine->setQuality(9);
    EXPECT_EQ(Engine::QUALITY, 4);
    engine->setQuality(-3);
    EXPECT_EQ(Engine::QUALITY, 0);
    // Quality 0 draws once in three frames, the same rate that the draw gate test counts.
    EXPECT_EQ(Engine::QUALITY_FPS, 3);
    engine->sounds->mute(1);
    EXPECT_EQ(engine->soGetInt("firstRun", 0), 1);
    // Without a fallback a number that was not stored reads as -1. The text below returns the
    // fallback it was given.
    EXPECT_EQ(engine->soGetInt("missing"), -1);
    EXPECT_EQ(engine->soGetString("missing", "x"), "x");
    engine->soSetString("name", "value");
    // The engine is gone before the second store opens the same folder, so the values below must
    // have come from disk.
    engine.reset();
    platform::store::KeyValueStore file(dir / "storage", "skid-loop");
    EXPECT_EQ(file.getInt("quality"), 0);
    EXPECT_EQ(file.getInt("mute"), 1);
    EXPECT_EQ(file.getString("name"), "value");
    // A second start reads the sound mode back.
    start("ios");
    EXPECT_EQ(engine->sounds->mute(), 1);
    EXPECT_EQ(page()->id, "main");
}

TEST_F(EngineTest, FirstDeviceStartOpensTheFirstRaceWithoutItsStartOverlay) {
    // Has to be cleared before start(), which writes the stored mark while building the platform.
    firstRunDone = false;
    start("ios");
    ASSERT_EQ(page()->id, "game");
    EXPECT_TRUE(page()->flag);
    // The page gets the very pointer the model hands out for track 0.
    EXPECT_EQ(std::any_cast<TrackData*>(page()->constructorData), engine->model->getTrack(0));
    EXPECT_TRUE(Model::FIRST_SESSION);
    // Written during this very start, so a later start counts as a normal one.
    EXPECT_EQ(engine->soGetInt("firstRun", 0), 1);
    EXPECT_FALSE(engine->layerBackground->visible);
}

TEST_F(EngineTest, DeactivationStopsTheLoopAndTheRaceUntilActivated) {
    start();
    open("game", reinterpret_cast<TrackData*>(&events));
    events.clear();
    engine->deactivate();
    const int before = presents();
    runtime->runFrames(2);
    EXPECT_EQ(presents(), before);
    // The page is told once, and the two frames that follow add no step.
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate game"}));
    engine->activate();
    // Activation leaves no line in the journal; only the step shows that the loop runs again.
    runtime->runFrames(1);
    EXPECT_EQ(presents(), before + 1);
    engine->pause();
    EXPECT_EQ(events, (std::vector<std::string>{"deactivate game", "step game", "pause game"}));
}

TEST_F(EngineTest, DeactivationBeforeTheStartOnlyMarksTheApplicationInactive) {
    makePlatform();
    // Built but not initialised, so there is no page and no loop to stop. Both calls have to cope
    // with that.
    engine = std::make_unique<Engine>();
    engine->deactivate();
    EXPECT_FALSE(engine->active());
    engine->activate();
    EXPECT_TRUE(engine->active());
}

TEST_F(EngineTest, DeveloperKeys) {
    start("win");
    open("game", reinterpret_cast<TrackData*>(&events));
    events.clear();
    engine->setQuality(2);
    // Each number key ends the race with its own digit, UP pressed twice raises the quality from 2
    // to 4, and W changes the language.
    for (int code : {platform::KeyCode::NUMBER_0 + 2, platform::KeyCode::NUMBER_0 + 4, platform::KeyCode::UP,
                     platform::KeyCode::UP, platform::KeyCode::W})
        engine->onKeyUp(platform::KeyEvent{code});
    EXPECT_EQ(events, (std::vector<std::string>{"endRace 2", "endRace 4"}));
    EXPECT_EQ(Engine::QUALITY, 4);
    EXPECT_EQ(Translation::language, "de");
    engine->onKeyUp(platform::KeyEvent{platform::KeyCode::DOWN});
    EXPECT_EQ(Engine::QUALITY, 3);
    // The language is static and would otherwise stay German for the tests that follow.
    Translation::setLanguage("en");
}

TEST_F(EngineTest, AMissingBackgroundTileIsLoggedAndTheStartGoesOn) {
    // The line shows with the traces switch off too.
    Model::DEBUG = false;
    withBackTile = false;
    start("ios");
    EXPECT_TRUE(logged("the background tile did not load"));
    // The line also names the file, so the log tells which picture has to be supplied.
    EXPECT_TRUE(logged("1x/gui/backTile.png"));
    EXPECT_EQ(page()->id, "main");
    ASSERT_NE(engine->layerBackground, nullptr);
    EXPECT_EQ(engine->stageGPU->layers().front(), engine->layerBackground);
    // Unregistered, it holds up no later load.
    EXPECT_EQ(engine->manager()->getAtlas("backTile"), nullptr);
    bool loaded = false;
    engine->manager()->loadAtlases([&](bool) { loaded = true; });
    // The callback must come within the call. A tile still registered and waiting would delay it.
    EXPECT_TRUE(loaded);
    runtime->stepFrame();
    EXPECT_EQ(events, (std::vector<std::string>{"step main"}));
}

TEST_F(EngineTest, LogLinesReachTheNativeSideOnceTheModelIsReady) {
    // Read by makePlatform, so it has to be set before that call.
    withNativeExtension = true;
    makePlatform();
    engine = std::make_unique<Engine>();
    debug("before", 1);
    start("ios");
    // Drops what the start itself sent, so the counts below cover only later lines.
    native->clearCalls();
    debug("after", 2);
    // A line from another thread is sent from the game thread.
    std::thread([] { debug("worker"); }).join();
    EXPECT_EQ(native->callsOf("SL_debug").size(), 1U);
    platformHost->tasks().drain();
    const auto sent = native->callsOf("SL_debug");
    ASSERT_EQ(sent.size(), 2U);
    // The arguments of one debug() call reach the native side joined by a comma and a blank.
    EXPECT_EQ(sent[0].arguments, (platform::native::NativeList{"after, 2"}));
    EXPECT_EQ(sent[1].arguments, (platform::native::NativeList{"worker"}));
    for (const auto& call : native->calls())
        for (const auto& arg : call.arguments)
            EXPECT_NE(arg, platform::native::NativeValue("before, 1"));
}

TEST_F(EngineTest, FrameRateBoxStaysOnTopWhileSwitchedOn) {
    Model::FPS_DISPLAY = true;
    start("ios");
    // A reference to the stage's own list, so later changes show through it. The box is copied as
    // a shared pointer because it must outlast its removal.
    const auto& layers = engine->stageGPU->layers();
    ASSERT_GE(layers.size(), 2U);
    std::shared_ptr<GPULayer> box = layers.back();
    EXPECT_TRUE(box->isUI);
    EXPECT_FALSE(box->touchable);
    EXPECT_EQ(box->numChildren, 1);
    // 65 x 36 at 96 dots per inch / 160.
    std::string texture;
    // 65 x 0.6 is 39, and 36 x 0.6 is 21.6, rounded to 22. "createTexture " is 14 characters long,
    // so the texture's name starts at position 14 and ends at the next blank.
    for (const auto& call : surface->fakeContext()->callsStartingWith("createTexture "))
        if (call.find(" 39 22 ") != std::string::npos) texture = call.substr(14, call.find(' ', 14) - 14);
    ASSERT_FALSE(texture.empty());
    // A layer a page adds later goes below it from the next frame on.
    auto pageLayer = std::make_shared<GPULayer>();
    engine->stageGPU->addLayer(pageLayer);
    // The new layer is added above the box, and the frame moves the box back to the top.
    runtime->stepFrame();
    EXPECT_EQ(layers.back(), box);
    // The picture goes to the texture again once more than a second has passed.
    auto uploads = [&] { return surface->fakeContext()->callsStartingWith("upload " + texture).size(); };
    const std::size_t before = uploads();
    // 30 frames are half a second, too short for a new picture. With the 40 that follow it is
    // about 1.17 seconds, enough for one upload but not for two.
    runtime->runFrames(30);
    EXPECT_EQ(uploads(), before);
    runtime->runFrames(40);
    EXPECT_EQ(uploads(), before + 1);
    // After a context loss it is rebuilt on the new context, still on top.
    surface->loseContext();
    // The rebuild reads files on worker threads: wait on the clock, not on a count of frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(engine->page() && engine->page()->recreated) && std::chrono::steady_clock::now() < deadline) {
        runtime->stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(engine->page() && engine->page()->recreated);
    runtime->stepFrame();
    ASSERT_FALSE(layers.empty());
    EXPECT_NE(layers.back(), box);
    EXPECT_TRUE(layers.back()->isUI);
    EXPECT_EQ(layers.back()->numChildren, 1);
    box = layers.back();
    // Switching it off while running takes the box away with the next frame; no restart is needed.
    Model::FPS_DISPLAY = false;
    runtime->stepFrame();
    EXPECT_EQ(std::find(layers.begin(), layers.end(), box), layers.end());
    engine->stageGPU->removeLayer(pageLayer);
    pageLayer->destroy();
}

// F2's console covers the stage from the tool's start on, under the frame-rate box, and stays after the
// run; a second F2 puts a new tool over the first, whose run still finishes and writes its file.
TEST_F(EngineTest, TranslationConsoleStaysAndAnEarlierToolFinishesItsRun) {
    const ConverterTranslation::Fetch savedFetch = ConverterTranslation::FETCH;
    std::vector<ConverterTranslation::Done> answers;
    // Keeps the answers instead of fetching anything, so the test decides when each sheet arrives
    // and in which order.
    ConverterTranslation::FETCH = [&](const std::string&, ConverterTranslation::Done DONE) {
        answers.push_back(std::move(DONE));
    };
    ConverterTranslation::EMBED_FOLDER = dir.string();
    Model::FPS_DISPLAY = true;
    start("win");
    const auto& layers = engine->stageGPU->layers();
    runtime->stepFrame();
    const std::shared_ptr<GPULayer> box = layers.back();
    engine->onKeyUp(platform::KeyEvent{platform::KeyCode::F2});
    runtime->stepFrame();
    ASSERT_GE(layers.size(), 3U);
    // With the frame-rate box at the back of the list, the console is the layer just before it.
    const std::shared_ptr<GPULayer> console = layers[layers.size() - 2];
    EXPECT_EQ(layers.back(), box);
    EXPECT_TRUE(console->isUI);
    ASSERT_EQ(answers.size(), 1U);

    engine->onKeyUp(platform::KeyEvent{platform::KeyCode::F2});
    // The second key press starts a fetch of its own while the first is still unanswered.
    ASSERT_EQ(answers.size(), 2U);
    // The first tool's sheet arrives after the second started: its file is still written.
    answers[0](true, "ID,en\nMAIN_PLAY,first\n");
    EXPECT_NE(readText(dir / "translation.json").find("first"), std::string::npos);
    answers[1](true, "ID,en\nMAIN_PLAY,second\n");
    // Both tools write the same file, so the later answer replaces the text of the first.
    EXPECT_NE(readText(dir / "translation.json").find("second"), std::string::npos);
    // Long after both runs the console is still over the stage.
    runtime->runFrames(400);
    EXPECT_NE(std::find(layers.begin(), layers.end(), console), layers.end());
    EXPECT_EQ(layers.back(), box);

    // All three are statics. The replaced fetch also refers to the local `answers`, so it must not
    // stay in place after this test.
    Model::FPS_DISPLAY = false;
    ConverterTranslation::FETCH = savedFetch;
    ConverterTranslation::EMBED_FOLDER.clear();
}
