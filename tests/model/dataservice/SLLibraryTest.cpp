/*
 * Checks SLLibrary, and briefly its base SLLib, against a fake extension context, a fake
 * reachability monitor and a runtime whose frames are stepped by hand. Calls on the library are
 * read back from the context's record; reports travel the other way, raised by the fakes and
 * handed over by the next frame. The engine tests follow a fade of 30 frames and see what a new
 * start, an immediate stop or a halted frame signal does to it. One test swaps in its own platform
 * to see that the process ends only after queued database work is done.
 */
#include "model/dataservice/skidlooplib/SLLibrary.h"

#include "model/dataservice/FBLib.h"
#include "platform/native/DesktopExtensionHost.h"
#include "platform/net/DesktopReachability.h"
#include "platform/sql/SQLConnection.h"
#include "support/NativeFixture.h"

#include <filesystem>
#include <functional>

using platform::native::NativeValue;
using Call = platform::native::FakeExtensionContext::Call;

namespace {

class SLLibraryTest : public NativeFixture {
protected:
    // Separate from SetUp because several tests first replace the host, the platform or
    // model.facebook, which have to be in place when the library is constructed or used.
    void make() {
        library = std::make_unique<SLLibrary>();
        library->signalPause.add([this] { signals.push_back("pause"); });
        library->signalResume.add([this] { signals.push_back("resume"); });
    }
    void TearDown() override {
        // The library is released before the base fixture takes down the runtime and host it works
        // with.
        library.reset();
        NativeFixture::TearDown();
    }
    // The whole percents sent to the engine volume, in order.
    std::vector<double> volumes() const {
        std::vector<double> out;
        for (const Call& c : context->callsOf("SL_engineVolume"))
            out.push_back(c.arguments[0].asNumber());
        return out;
    }
    std::size_t stops() const { return context->callsOf("SL_engineStop").size(); }

    std::unique_ptr<SLLibrary> library;
    std::vector<std::string> signals;
};

} // namespace

TEST_F(SLLibraryTest, ServicesSendTheirCallsWithTheFixedTexts) {
    make();
    auto social = std::make_shared<platform::native::FakeSocialExtension>();
    host->setSocialExtension(social);
    model.facebook = std::make_shared<FBLib>();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<Call> expected;
    };
    // The rows run in order on one library and one social extension, so state carries over: the
    // session is still closed in the first settings row and is opened inside the second.
    const std::vector<Case> cases = {
        {"debug dialog",
         [&] { library->debugDialog("trace\nline"); },
         {{"SL_showAlert", {"Debug output", "trace\nline", "OK", ""}}}},
        {"debug dialog without text", [&] { library->debugDialog(std::nullopt); }, {}},
        {"no internet",
         [&] { library->notifyNoInternet(); },
         {{"SL_showAlert",
           {"The internet connection\nseems to be offline", "Cannot connect to Internet", "OK", ""}}}},
        {"settings, logged out", [&] { library->showSettings(); }, {{"SL_showSettings", {false}}}},
        {"settings, logged in",
         [&] {
             // Opens the session directly on the fake; showSettings passes the login state on as
             // its only argument.
             social->sessionOpen = true;
             library->showSettings();
         },
         {{"SL_showSettings", {true}}}},
        {"start", [&] { library->init(true, "", Model::ANALYTICS); }, {{"SL_init", {true, "", ""}}}},
        {"page", [&] { library->setPage("main", std::nullopt); }, {{"SL_setPage", {"main", nullptr}}}},
        {"event, defaults",
         [&] { library->trackEvent("First session", "Open"); },
         {{"SL_trackEvent", {"First session", "Open", nullptr, -1}}}},
        {"debug text and number", [&] { library->sendDebug("a", 3); }, {{"SL_debug", {"a, 3"}}}},
        {"debug list",
         [&] {
             library->sendDebug(std::vector<std::string>{"x", "y"});
         },
         {{"SL_debug", {"x,y"}}}},
        {"debug mixed",
         [&] {
             // The elements of a list are joined by a bare comma and the arguments by a comma and
             // a space, so the list x, y followed by z and 1.5 becomes "x,y, z, 1.5".
             library->sendDebug(std::vector<std::string>{"x", "y"}, "z", 1.5);
         },
         {{"SL_debug", {"x,y, z, 1.5"}}}},
        {"lifecycle",
         [&] {
             library->appDeactivated();
             library->appActivated();
         },
         {{"SL_deactivated", {}}, {"SL_activated", {}}}},
        {"loader and pitch",
         [&] {
             library->showLoader(true);
             // The pitch goes out as a percentage, so 0.5 is sent as 50.
             library->enginePitch(0.5);
         },
         {{"SL_showLoader", {true}}, {"SL_enginePitch", {50}}}},
    };
    for (const Case& c : cases) {
        // Removes what construction or the previous row sent, so the comparison is exact: an extra
        // call fails the row as much as a missing one.
        context->clearCalls();
        c.act();
        EXPECT_EQ(context->calls(), c.expected) << c.what;
    }
    // The omitted label and value appear in the log as null and -1, the same values that went out
    // in the call.
    EXPECT_TRUE(logged("<TRACK_EVENT>,First session,Open,null,-1"));
    context->answer("SL_backButtonPressed", true);
    context->answer("SL_showRating", true);
    EXPECT_TRUE(library->backButtonPressed());
    EXPECT_TRUE(library->showRating());
}

TEST_F(SLLibraryTest, VibrationAndEngineStartFollowTheSoundMode) {
    make();
    struct Case {
        int mode;
        bool vibrateSetting;
        std::vector<std::string> sent;
    };
    // Mode 0 silences both vibration and engine, modes 1 and 2 allow both, and the vibrate setting
    // holds back the vibration alone. The volume is sent before the play call.
    const std::vector<Case> cases = {
        {0, true, {}},
        {1, true, {"SL_vibrate", "SL_engineVolume", "SL_enginePlay"}},
        {2, true, {"SL_vibrate", "SL_engineVolume", "SL_enginePlay"}},
        {2, false, {"SL_engineVolume", "SL_enginePlay"}},
    };
    for (const Case& c : cases) {
        // Ends the engine a previous row left running, so engineRunning() below reflects this row.
        // It has to come before clearCalls(), which drops any call the stop makes.
        library->engineStop(false);
        context->clearCalls();
        sounds->mute(c.mode);
        Model::VIBRATE = c.vibrateSetting;
        library->vibrate();
        library->engineStart("engine_1");
        std::vector<std::string> sent;
        for (const Call& call : context->calls())
            sent.push_back(call.function);
        EXPECT_EQ(sent, c.sent) << "mode " << c.mode;
        EXPECT_EQ(library->engineRunning(), c.mode != 0) << "mode " << c.mode;
        if (c.mode != 0) {
            EXPECT_EQ(context->callsOf("SL_enginePlay")[0], (Call{"SL_enginePlay", {"engine_1"}}));
            // A start sends the full volume once, as 100 percent.
            EXPECT_EQ(volumes(), std::vector<double>{100});
        }
    }
}

TEST_F(SLLibraryTest, AFadingStopSendsFallingVolumesEachFrameThenStops) {
    make();
    library->engineStart("e");
    context->clearCalls();
    library->engineStop(true);
    // A fading stop sends nothing by itself; the first volume goes out with the next frame.
    EXPECT_TRUE(context->calls().empty());
    // The fade lasts 30 frames. Through the first 29 the engine still counts as running, and the
    // 30th sends both the last volume and the stop.
    for (int frame = 1; frame < 30; ++frame) {
        runtime->stepFrame();
        EXPECT_TRUE(library->engineRunning()) << frame;
    }
    EXPECT_EQ(stops(), 0u);
    runtime->stepFrame();
    EXPECT_EQ(stops(), 1u);
    EXPECT_FALSE(library->engineRunning());
    std::vector<double> sent = volumes();
    ASSERT_EQ(sent.size(), 30u); // one a frame
    // Equal neighbours are allowed, because in whole percents two frames may come to the same
    // number.
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_LE(sent[i], sent[i - 1]);
    EXPECT_EQ(sent.back(), 0);
    for (double v : sent)
        EXPECT_EQ(v, static_cast<double>(static_cast<long>(v))); // whole percents
    EXPECT_EQ(library->engineVolume(), 0);
    EXPECT_EQ(context->calls().back().function, "SL_engineStop"); // the last volume first
    // Another 30 frames, a full fade's length, show that a finished fade does not send its stop
    // again.
    runtime->runFrames(30);
    EXPECT_EQ(stops(), 1u);
}

TEST_F(SLLibraryTest, AStartDuringTheFadeEndsItWithoutAStop) {
    make();
    library->engineStart("e");
    library->engineStop(true);
    // 10 of the 30 frames, so the volume lies strictly between full and silent.
    runtime->runFrames(10);
    double midway = library->engineVolume();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    context->clearCalls();
    library->engineStart("e");
    // The start does not continue from the faded volume: it goes back to 100 and plays again.
    EXPECT_EQ(context->calls(), (std::vector<Call>{{"SL_engineVolume", {100}}, {"SL_enginePlay", {"e"}}}));
    // Twice the length of a fade: had the old one survived the start, it would have sent more
    // volumes and a stop by now.
    runtime->runFrames(60);
    EXPECT_EQ(stops(), 0u);
    EXPECT_EQ(volumes(), std::vector<double>{100});
    EXPECT_EQ(library->engineVolume(), 1);
    EXPECT_TRUE(library->engineRunning());
}

TEST_F(SLLibraryTest, AStopAtOnceDuringTheFadeLeavesTheFadeToStopAgain) {
    make();
    library->engineStart("e");
    library->engineStop(true);
    runtime->runFrames(5);
    // The immediate stop sends its own call and marks the engine as not running, but it does not
    // cancel the fade.
    library->engineStop(false);
    EXPECT_EQ(stops(), 1u);
    EXPECT_FALSE(library->engineRunning());
    std::size_t before = volumes().size();
    runtime->runFrames(25);
    // 5 frames of the fade have passed, so 25 remain. Each still sends a volume, and the last one
    // sends the second stop.
    EXPECT_EQ(volumes().size(), before + 25);
    EXPECT_EQ(stops(), 2u);
}

TEST_F(SLLibraryTest, APausedPumpHoldsTheFade) {
    make();
    library->engineStart("e");
    library->engineStop(true);
    runtime->runFrames(3);
    double held = library->engineVolume();
    // The engine removes its frame handler while paused: timers and tasks still run, tweens do not.
    runtime->signalEnterFrame.removeAll();
    // The fade has 27 frames left, so 60 would have finished it if it did not depend on the frame
    // signal.
    runtime->runFrames(60);
    EXPECT_EQ(library->engineVolume(), held);
    EXPECT_EQ(stops(), 0u);
}

TEST_F(SLLibraryTest, StatusReportsPauseResumeAndLogInAndOut) {
    auto social = std::make_shared<platform::native::FakeSocialExtension>();
    host->setSocialExtension(social);
    model.facebook = std::make_shared<FBLib>();
    std::vector<bool> logins;
    model.facebook->signalFacebookLogin.add([&](const bool& OK) { logins.push_back(OK); });
    make();

    // The level of pauseApp decides between pause, for TRUE, and resume, for no. The alert click
    // raises neither signal. All three reports are delivered in order by the single frame below.
    context->emitStatus("pauseApp", "TRUE");
    context->emitStatus("pauseApp", "no");
    context->emitStatus("alertClick", "0");
    runtime->stepFrame();
    EXPECT_EQ(signals, (std::vector<std::string>{"pause", "resume"}));

    context->emitStatus("fbLogin", "");
    runtime->stepFrame(); // the report starts the login
    EXPECT_EQ(social->loginRequests, (std::vector<std::vector<std::string>>{{"public_profile"}}));
    runtime->stepFrame(); // the extension answers
    EXPECT_EQ(logins, std::vector<bool>{true});

    context->emitStatus("fbLogout", "");
    runtime->stepFrame();
    EXPECT_FALSE(social->sessionOpen);
    // A logout does two things: it closes the session and clears the token, once.
    EXPECT_EQ(social->tokenClears, 1);
    EXPECT_FALSE(runtime->terminated());
}

namespace {
// Records whether the database had finished its queued work when the process was ended.
class EndingRuntime : public platform::FakeRuntime {
public:
    // The base call only marks the runtime as terminated and returns, so the test can go on. A
    // wait of 0 ms asks whether the database is idle at this moment without giving it time to
    // become so.
    void terminate() override {
        platform::FakeRuntime::terminate();
        idleAtEnd = platform::SQLConnection::finishAll(std::chrono::milliseconds(0));
    }
    // Starts as false, so the test also fails if terminate() is not reached.
    bool idleAtEnd = false;
};
} // namespace

TEST_F(SLLibraryTest, LostActivityLetsQueuedWritesFinishThenEndsAtOnce) {
    library.reset();
    // Released before the replacement is made; a plain assignment would construct the new Platform
    // while the old one still existed.
    platformHost.reset();
    auto fake = std::make_unique<EndingRuntime>();
    // The platform takes ownership of the runtime, so this plain pointer is valid only as long as
    // platformHost keeps that platform.
    EndingRuntime* ending = fake.get();
    fake->device().cpuArchitecture = "ARM";
    platformHost = std::make_unique<platform::Platform>(std::move(fake), platform::Folders{});
    auto fakeHost = std::make_unique<platform::native::FakeExtensionHost>();
    // The fixture's pointer has to move to the new host's context, since the reports below must
    // reach the library made on this platform.
    context = &fakeHost->offer(SkidLoopLib::EXTENSION_ID);
    platformHost->native.fill<platform::native::ExtensionHost>(std::move(fakeHost));
    make();
    // A generous bound: the check is that the end waits for the work, not how long the work takes here.
    int bound = SLLibrary::EXIT_WRITES_WAIT_MS;
    // The bound is static and outlives this test, so the old value is put back at the end.
    SLLibrary::EXIT_WRITES_WAIT_MS = 60000;

    // The process id in the name keeps test processes running side by side from sharing one
    // database file.
    auto file =
        std::filesystem::temp_directory_path() / ("skidloop-lost-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(file);
    {
        // The connection hands its answers to the main-thread queue. The surrounding braces close
        // it before the queue is cleared and the file removed.
        platform::SQLConnection connection(
            [](std::function<void()> TASK) { platform::MainThreadQueue::instance().post(std::move(TASK)); });
        connection.openAsync(file, "create", std::nullopt, [](auto) {});
        connection.execute("CREATE TABLE t (x INTEGER)", {}, [](auto, auto) {});
        // Long enough that the worker is still busy when the report comes.
        connection.execute(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000) "
            "SELECT count(*) FROM c",
            {}, [](auto, auto) {});
        // This write waits behind the long count, so it would be lost if the process ended without
        // waiting.
        connection.execute("INSERT INTO t VALUES (7)", {}, [](auto, auto) {});
        context->emitStatus("lostActivity", "");
        // The report, the wait for the database and the end of the process all happen within this
        // one frame.
        ending->stepFrame();
        EXPECT_TRUE(ending->terminated());
        EXPECT_TRUE(ending->idleAtEnd);
        EXPECT_FALSE(ending->exitRequested()); // no orderly exit: the process ends
    }
    SLLibrary::EXIT_WRITES_WAIT_MS = bound;
    // Drops answers that may still be queued, so that they do not run in a later test.
    platform::MainThreadQueue::instance().clear();
    std::filesystem::remove(file);
}

TEST_F(SLLibraryTest, OnTheDesktopNothingGoesOutAndTheNetIsThereUntilTold) {
    platformHost->native.fill<platform::native::ExtensionHost>(
        std::make_unique<platform::native::DesktopExtensionHost>());
    platformHost->net.fill<platform::net::Reachability>(
        std::make_unique<platform::net::DesktopReachability>());
    runtime->device().cpuArchitecture = "ARM";
    model.facebook = std::make_shared<FBLib>();
    make();
    EXPECT_FALSE(library->backButtonPressed());
    EXPECT_FALSE(library->showRating());
    library->engineStart("e");
    // Without the extension a start does not count as running, yet the volume is still kept, here
    // at 1.
    EXPECT_FALSE(library->engineRunning());
    EXPECT_EQ(library->engineVolume(), 1);
    library->engineStop(true);
    // More than the 30 frames of a fade, so the kept volume reaches 0.
    runtime->runFrames(40);
    EXPECT_EQ(library->engineVolume(), 0); // the bookkeeping runs without the extension
    library->debugDialog("x");
    library->notifyNoInternet();
    library->showSettings();
    runtime->runFrames(600);
    // After hundreds of frames without a report, the net still counts as present.
    EXPECT_TRUE(library->isInternet());
    EXPECT_TRUE(context->calls().empty());
    std::vector<bool> logins;
    model.facebook->facebookLogin([&](const bool& OK) { logins.push_back(OK); });
    EXPECT_EQ(logins, std::vector<bool>{false}); // answered before returning
}

TEST_F(SLLibraryTest, ReachabilityFollowsTheMonitorsReports) {
    make();
    // Constructing the library is enough to start one monitor, on the fixed address of the base
    // class.
    EXPECT_EQ(reachability->urls(), std::vector<std::string>{SLLib::REACHABILITY_URL});
    EXPECT_TRUE(library->isInternet());
    reachability->report(false);
    EXPECT_TRUE(library->isInternet()); // reports arrive between frames
    runtime->stepFrame();
    EXPECT_FALSE(library->isInternet());
    reachability->report(true);
    runtime->stepFrame();
    EXPECT_TRUE(library->isInternet());
    // The base alone keeps the flag too.
    SLLib base;
    reachability->report(false);
    runtime->stepFrame();
    EXPECT_FALSE(base.isInternet());
    // The base has no extension to ask, so it answers both of these with false.
    EXPECT_FALSE(base.backButtonPressed());
    EXPECT_FALSE(base.engineRunning());
}
