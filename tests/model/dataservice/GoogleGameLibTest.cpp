/*
 * Drives GoogleGameLib against a fake extension context that records each function sent to it and
 * lets a test supply the answers and status reports. A test builds the facade with make(), calls
 * it and compares the record with what it expects. A status emitted on the context is handed over
 * by the next frame, so most tests go through report(), which does both steps. Between them the
 * tests cover a facade that is enabled, signing in, disabled or destroyed, and which calls go out
 * and which callbacks run in each state.
 */
#include "model/dataservice/gamecenter/GoogleGameLib.h"

#include "googlegame/GoogleGame.h"
#include "platform/native/DesktopExtensionHost.h"
#include "support/NativeFixture.h"

#include <functional>

using Call = platform::native::FakeExtensionContext::Call;

namespace {

class GoogleGameLibTest : public NativeFixture {
protected:
    void SetUp() override {
        NativeFixture::SetUp();
        // The context has to be on offer before make(), because the facade sends init while it is
        // being constructed.
        games = &host->offer(GoogleGame::EXTENSION_ID, GoogleGame::CONTEXT_TYPE);
        // A second, owning handle. It keeps the record readable after the facade has disposed of
        // the context or another host has taken the fake one's place.
        keptGames = host->context(GoogleGame::EXTENSION_ID, GoogleGame::CONTEXT_TYPE);
        // The keys are upper case; the tests look them up in other cases as well.
        Model::ACHIEVEMENTS = {{"CRASH_0", "CgkI_crash0"}, {"COMPLETE_2", "CgkI_complete2"}};
    }
    void TearDown() override {
        // The facade goes first, while the host and runtime of the base fixture still exist.
        lib.reset();
        keptGames.reset();
        // Table tests call TearDown and SetUp between rows on the same fixture object, so the
        // count would otherwise carry over into the next row.
        dispatches = 0;
        NativeFixture::TearDown();
    }
    // Kept out of SetUp so that a test can change the configuration, processor or host before the
    // facade is constructed.
    void make() {
        lib = std::make_unique<GoogleGameLib>();
        lib->signalAuthenticated.add([this] { ++dispatches; });
    }
    // The facade's report: answered, then the frame that delivers it.
    void report(const std::string& CODE, const std::string& LEVEL) {
        games->emitStatus(CODE, LEVEL);
        runtime->stepFrame();
    }
    std::vector<Call> signIns() const { return keptGames->callsOf("gameSignIn"); }

    platform::native::FakeExtensionContext* games = nullptr;
    std::shared_ptr<platform::native::FakeExtensionContext> keptGames;
    std::unique_ptr<GoogleGameLib> lib;
    int dispatches = 0;
};

// Every operation but the sign-in, as a caller makes it.
void useEverything(GameLib& LIB) {
    LIB.showLeaderboards("LB_3");
    LIB.getLeaderboardRank("LB_3");
    LIB.addScore("LB_3", 45120);
    LIB.showAchievements();
    // Lower case on purpose: the name still finds the key CRASH_0, so an empty record in the
    // disabled tests is not due to an unknown name.
    LIB.setAchievement("crash_0");
}

} // namespace

TEST_F(GoogleGameLibTest, AnEnabledFacadeSendsInitAtOnceAndEachOperationItsFunction) {
    make();
    EXPECT_TRUE(lib->enabled());
    EXPECT_EQ(games->calls(), (std::vector<Call>{{"init", {}}}));
    games->clearCalls();
    useEverything(*lib);
    lib->setAchievement("COMPLETE_2", 17);
    // Without an id nothing is sent, which is why the list below holds one rank call although two
    // requests are logged.
    lib->getLeaderboardRank(std::nullopt);
    // The id given to showLeaderboards is not passed on, and an achievement set without a number
    // goes out with -1.
    EXPECT_EQ(games->calls(), (std::vector<Call>{{"gameShowLeaderboard", {}},
                                                 {"gameGetLeaderboardRank", {"LB_3"}},
                                                 {"gameAddScore", {"LB_3", 45120}},
                                                 {"gameShowAchievements", {}},
                                                 {"gameSetAchievement", {"CgkI_crash0", -1}},
                                                 {"gameSetAchievement", {"CgkI_complete2", 17}}}));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& LINE) { return LINE.ends_with("getLeaderboardRank"); }),
              2)
        << "each rank request is logged, sent or not";
}

TEST_F(GoogleGameLibTest, AchievementNamesMapThroughTheConfigurationInAnyCase) {
    struct Case {
        const char* name;
        std::vector<Call> expected;
    };
    // A name with no entry in the configuration, or an empty one, sends nothing; it is not passed
    // on as it stands.
    const std::vector<Case> cases = {
        {"CRASH_0", {{"gameSetAchievement", {"CgkI_crash0", -1}}}},
        {"crash_0", {{"gameSetAchievement", {"CgkI_crash0", -1}}}},
        {"Crash_0", {{"gameSetAchievement", {"CgkI_crash0", -1}}}},
        {"FINISH_7", {}},
        {"", {}},
    };
    make();
    for (const Case& c : cases) {
        // Drops init in the first round and the previous row's call in later ones, so each row is
        // compared with its own calls alone.
        games->clearCalls();
        lib->setAchievement(c.name);
        EXPECT_EQ(games->calls(), c.expected) << c.name;
    }
}

TEST_F(GoogleGameLibTest, ADisabledFacadeAnswersSignInBeforeReturningAndSendsNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"configuration switch off", [] { Model::ENABLE_GAME_SERVICE = false; }},
        {"x86 processor", [this] { runtime->device().cpuArchitecture = "x86"; }},
        {"creation fails", [this] { host->refuse(GoogleGame::EXTENSION_ID, "missing"); }},
        {"desktop host", [this] { platform::native::DesktopExtensionHost::install(*platformHost); }},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so each row first takes that fixture down.
        // arrange() then has to run before make(), since the facade is disabled from its
        // construction on.
        TearDown();
        SetUp();
        c.arrange();
        make();
        // The service would say yes, so the false from authenticated() below is the facade's own
        // answer.
        keptGames->answer("gameIsSignedIn", true);
        EXPECT_FALSE(lib->enabled()) << c.what;
        int called = 0;
        lib->authenticate(true, [&] { ++called; });
        // No frame has been stepped since authenticate(), so both the callback and the signal ran
        // inside the call.
        EXPECT_EQ(called, 1) << c.what;
        EXPECT_EQ(dispatches, 1) << c.what;
        EXPECT_FALSE(lib->authenticated()) << c.what;
        useEverything(*lib);
        EXPECT_TRUE(logged("getLeaderboardRank")) << c.what;
        // Disabled from the start: not even a completed sign-in report turns it on.
        keptGames->emitStatus("signInCompleted", "");
        runtime->stepFrame();
        EXPECT_FALSE(lib->enabled()) << c.what;
        EXPECT_EQ(dispatches, 1) << c.what;
        // The record is not cleared in this test, so empty means that not even init was sent.
        EXPECT_TRUE(keptGames->calls().empty()) << c.what;
    }
}

TEST_F(GoogleGameLibTest, TwoSignInsBeforeTheAnswerSendOneRequestAndCallBothCallbacksOnce) {
    make();
    games->answer("gameIsSignedIn", true);
    std::vector<std::string> order;
    lib->authenticate(true, [&] { order.push_back("first"); });
    // A call made while a sign-in is pending only adds its callback; the one request serves both,
    // and the callbacks later run in the order they were added.
    lib->authenticate(true, [&] { order.push_back("second"); });
    EXPECT_EQ(signIns().size(), 1u);
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(lib->authenticated()) << "not while signing in, whatever the service says";
    EXPECT_TRUE(games->callsOf("gameIsSignedIn").empty());

    report("signInCompleted", "");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // The signal goes out once for each report, not once for each waiting callback.
    EXPECT_EQ(dispatches, 1);
    EXPECT_TRUE(lib->enabled());
    // Asked anew on every read.
    EXPECT_TRUE(lib->authenticated());
    games->answer("gameIsSignedIn", false);
    EXPECT_FALSE(lib->authenticated());
    // One query for each of the two reads after the report; the read during the sign-in asked
    // nothing.
    EXPECT_EQ(games->callsOf("gameIsSignedIn").size(), 2u);

    // The callbacks were once-listeners; a new sign-in sends a new request.
    lib->authenticate(true);
    report("signInCompleted", "");
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(dispatches, 2);
    EXPECT_EQ(signIns().size(), 2u);
}

TEST_F(GoogleGameLibTest, ASignInEndsEnabledOrDisabledByItsReport) {
    struct Case {
        const char* code;
        const char* level;
        bool enabled;
    };
    // For signInFailed the level decides: the word true, in any of the cases listed, keeps the
    // service enabled, while false, an empty level and 1 turn it off.
    const std::vector<Case> cases = {
        {"signInCompleted", "", true},  {"signInFailed", "true", true},   {"signInFailed", "True", true},
        {"signInFailed", "TRUE", true}, {"signInFailed", "false", false}, {"signInFailed", "", false},
        {"signInFailed", "1", false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        make();
        int called = 0;
        lib->authenticate(true, [&] { ++called; });
        report(c.code, c.level);
        const std::string what = std::string(c.code) + " " + c.level;
        EXPECT_EQ(called, 1) << what;
        EXPECT_EQ(lib->enabled(), c.enabled) << what;
        // Still usable: the next sign-in goes out; unusable: it is answered at once.
        lib->authenticate(true, [&] { ++called; });
        // Enabled: a second request goes out and its callback still waits, giving 2 requests and 1
        // call. Disabled: no request is added and the callback runs at once, giving 1 request and
        // 2 calls.
        EXPECT_EQ(signIns().size(), c.enabled ? 2u : 1u) << what;
        EXPECT_EQ(called, c.enabled ? 1 : 2) << what;
        if (!c.enabled) {
            useEverything(*lib);
            EXPECT_TRUE(games->callsOf("gameAddScore").empty()) << what;
            // An unprompted completion brings the service back.
            report("signInCompleted", "");
            EXPECT_TRUE(lib->enabled()) << what;
            // The failed report, the immediate answer to the second sign-in and the unprompted
            // completion each dispatch once, which makes 3.
            EXPECT_EQ(dispatches, 3) << what;
        }
    }
}

TEST_F(GoogleGameLibTest, AchievementsWhileSigningInAreDroppedAndScoresStillGoOut) {
    make();
    lib->authenticate(true);
    lib->setAchievement("CRASH_0");
    lib->addScore("LB_1", 30000);
    lib->showAchievements();
    report("signInCompleted", "");
    EXPECT_TRUE(games->callsOf("gameSetAchievement").empty()) << "not kept for after the sign-in";
    EXPECT_EQ(games->callsOf("gameAddScore"), (std::vector<Call>{{"gameAddScore", {"LB_1", 30000}}}));
    EXPECT_EQ(games->callsOf("gameShowAchievements").size(), 1u);
    // The same call now goes out, so it was the pending sign-in that held back the first one, not
    // the name.
    lib->setAchievement("CRASH_0");
    EXPECT_EQ(games->callsOf("gameSetAchievement").size(), 1u);
}

TEST_F(GoogleGameLibTest, DestroyStopsListeningAndDropsTheBridge) {
    make();
    int called = 0;
    lib->authenticate(true, [&] { ++called; });
    // Destroyed with a sign-in still pending: the report that follows must reach neither the
    // callback nor the signal.
    lib->destroy();
    EXPECT_EQ(GoogleGame::instance, nullptr);
    EXPECT_TRUE(keptGames->disposed());
    report("signInCompleted", "");
    EXPECT_EQ(called, 0);
    EXPECT_EQ(dispatches, 0);
    // Removes init and the sign-in request, so the empty record below speaks only for calls made
    // after destroy(), which the facade still accepts without sending.
    keptGames->clearCalls();
    useEverything(*lib);
    EXPECT_TRUE(keptGames->calls().empty());
}
