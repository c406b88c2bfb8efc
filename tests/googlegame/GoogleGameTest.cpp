/*
 * Runs a GoogleGame against a fake extension host and checks traffic in both directions. Method
 * calls on the bridge must turn up as recorded calls on the games context, and status reports
 * emitted by that context must turn up as events, but not until the runtime steps a frame. One
 * table of operations and expected calls serves twice: a supported bridge must send exactly those
 * calls, an unsupported one none of them. The other tests cover the answer of isSignedIn, debug
 * tracing and a second bridge made while the first is alive.
 */
#include "googlegame/GoogleGame.h"

#include "support/NativeFixture.h"

#include <functional>
#include <optional>

using platform::native::NativeList;
using Call = platform::native::FakeExtensionContext::Call;

namespace {

class GoogleGameTest : public NativeFixture {
protected:
    void SetUp() override {
        NativeFixture::SetUp();
        // The base SetUp has to run first, since host is used here. The context must be on offer
        // before a test builds its GoogleGame, or the bridge finds none and reports itself
        // unsupported.
        games = &host->offer(GoogleGame::EXTENSION_ID, GoogleGame::CONTEXT_TYPE);
    }
    void TearDown() override {
        // DEBUG is static and outlives the test that sets it, so without this reset the tracing
        // would carry over into later tests.
        GoogleGame::DEBUG = false;
        NativeFixture::TearDown();
    }
    // Every event type, recorded as "type" or "type=data".
    void listenToAll(GoogleGame& BRIDGE) {
        for (const std::string& type : {GoogleGameEvent::SIGN_IN_COMPLETED, GoogleGameEvent::SIGN_IN_FAILED,
                                        GoogleGameEvent::LEADERBOARD_RANK})
            BRIDGE.addEventListener(type, [this](const GoogleGameEvent& EVENT) {
                // Missing data and empty data stay distinct: no data records "type", an empty
                // string records "type=".
                events.push_back(EVENT.type + (EVENT.data ? "=" + *EVENT.data : ""));
            });
    }
    platform::native::FakeExtensionContext* games = nullptr;
    std::vector<std::string> events;
};

struct WireCase {
    const char* what;
    std::function<void(GoogleGame&)> act;
    std::vector<Call> expected;
};

// An empty expected list means the operation must send nothing, as when the id is std::nullopt. A
// value left out still goes over the wire, as -1.
const std::vector<WireCase> WIRE = {
    {"init", [](GoogleGame& B) { B.init(); }, {{"init", {}}}},
    {"signed in", [](GoogleGame& B) { B.isSignedIn(); }, {{"gameIsSignedIn", {}}}},
    {"achievement with value",
     [](GoogleGame& B) { B.setAchievement("CgkI_1", 7); },
     {{"gameSetAchievement", {"CgkI_1", 7}}}},
    {"achievement without value",
     [](GoogleGame& B) { B.setAchievement("CgkI_2"); },
     {{"gameSetAchievement", {"CgkI_2", -1}}}},
    {"achievement without id", [](GoogleGame& B) { B.setAchievement(std::nullopt, 3); }, {}},
    {"achievements screen", [](GoogleGame& B) { B.showAchievements(); }, {{"gameShowAchievements", {}}}},
    {"sign in", [](GoogleGame& B) { B.signIn(); }, {{"gameSignIn", {}}}},
    {"score", [](GoogleGame& B) { B.addScore("LB_4", 61234); }, {{"gameAddScore", {"LB_4", 61234}}}},
    {"leaderboard screen", [](GoogleGame& B) { B.showLeaderboard(); }, {{"gameShowLeaderboard", {}}}},
    {"rank", [](GoogleGame& B) { B.getLeaderboardRank("LB_4"); }, {{"gameGetLeaderboardRank", {"LB_4"}}}},
    {"rank without id", [](GoogleGame& B) { B.getLeaderboardRank(std::nullopt); }, {}},
};

} // namespace

TEST_F(GoogleGameTest, EachOperationSendsItsFunctionToTheGamesContext) {
    GoogleGame bridge;
    ASSERT_TRUE(bridge.isSupported());
    EXPECT_EQ(host->requests(), std::vector<std::string>{"com.kolva.skidlooplib/googlegame"});
    for (const WireCase& c : WIRE) {
        // Each row is compared with the complete call list, so calls left from the row before
        // would make it fail.
        games->clearCalls();
        c.act(bridge);
        EXPECT_EQ(games->calls(), c.expected) << c.what;
    }
    EXPECT_TRUE(context->calls().empty()) << "the default context is not the games context";
}

TEST_F(GoogleGameTest, SignedInIsTheAnswerAndNoBooleanAnswerIsFalse) {
    GoogleGame bridge;
    // Only a real boolean true counts as signed in. The text "true", the number 1 and null all
    // have to come back as false.
    const std::vector<std::pair<platform::native::NativeValue, bool>> answers = {
        {true, true}, {false, false}, {nullptr, false}, {"true", false}, {1, false}};
    for (const auto& [answer, expected] : answers) {
        games->answer("gameIsSignedIn", answer);
        EXPECT_EQ(bridge.isSignedIn(), expected) << answer;
    }
}

TEST_F(GoogleGameTest, StatusReportsBecomeEventsWithTheLevelInLowerCase) {
    struct Case {
        const char* code;
        const char* level;
        std::vector<std::string> expected;
    };
    // Codes match by exact case, so "SIGNINCOMPLETED" produces no event. The level is lower-cased
    // on its way into the data, "CgkI_LB;12" becoming "cgki_lb;12", while signInCompleted drops
    // its level altogether.
    const std::vector<Case> cases = {
        {"signInCompleted", "Whatever", {"googe_game_sign_in_completed"}},
        {"signInFailed", "True", {"googe_game_sign_in_failed=true"}},
        {"signInFailed", "", {"googe_game_sign_in_failed="}},
        {"leaderboardRank", "CgkI_LB;12", {"googe_game_leaderboard_rank=cgki_lb;12"}},
        {"pauseApp", "true", {}},
        {"SIGNINCOMPLETED", "", {}},
    };
    GoogleGame bridge;
    listenToAll(bridge);
    for (const Case& c : cases) {
        events.clear();
        games->emitStatus(c.code, c.level);
        EXPECT_TRUE(events.empty()) << c.code << ": reports arrive between frames";
        runtime->stepFrame();
        EXPECT_EQ(events, c.expected) << c.code << " " << c.level;
    }
}

TEST_F(GoogleGameTest, DebugTracesCallsAndReports) {
    GoogleGame::DEBUG = true;
    GoogleGame bridge;
    bridge.addScore("LB_1", 900);
    games->emitStatus("leaderboardRank", "LB_1;3");
    runtime->stepFrame();
    EXPECT_TRUE(logged("GoogleGame.gameAddScore[\"LB_1\",900]"));
    EXPECT_TRUE(logged("GoogleGame.onStatus: leaderboardRank LB_1;3"));
}

TEST_F(GoogleGameTest, UnsupportedBridgesSendNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* logLine;
    };
    // The lambdas capture this and read host only when called, so they reach the objects made by
    // the SetUp inside the loop and not those from before it.
    const std::vector<Case> cases = {
        {"x86 processor", [this] { runtime->device().cpuArchitecture = "x86"; }, "GoogleGame: not supported"},
        {"no context offered",
         [this] {
             platformHost->native.fill<platform::native::ExtensionHost>(
                 std::make_unique<platform::native::FakeExtensionHost>());
         },
         "GoogleGame: no context"},
        {"creation fails", [this] { host->refuse(GoogleGame::EXTENSION_ID, "no such class"); },
         "GoogleGame Error: no such class"},
    };
    for (const Case& c : cases) {
        // The framework has already called SetUp once, so every case tears down first and then
        // starts from a fresh host, runtime and log. The framework's own TearDown handles the last
        // case.
        TearDown();
        SetUp();
        // Taken before arrange runs, because one case replaces the whole host. The shared pointer
        // keeps the context alive so its calls can still be read afterwards.
        std::shared_ptr<platform::native::FakeExtensionContext> kept =
            host->context(GoogleGame::EXTENSION_ID, GoogleGame::CONTEXT_TYPE);
        c.arrange();
        GoogleGame bridge;
        EXPECT_FALSE(bridge.isSupported()) << c.what;
        EXPECT_TRUE(logged(c.logLine)) << c.what;
        // The context would answer true, so a false from isSignedIn shows that the bridge did not
        // take its answer from there.
        kept->answer("gameIsSignedIn", true);
        for (const WireCase& w : WIRE)
            w.act(bridge);
        EXPECT_FALSE(bridge.isSignedIn()) << c.what;
        EXPECT_TRUE(kept->calls().empty()) << c.what;
    }
}

TEST_F(GoogleGameTest, ASecondBridgeStaysUnsupportedAndTheFirstKeepsWorking) {
    GoogleGame first;
    listenToAll(first);
    {
        // The inner scope destroys the second bridge before the first is used again, so the checks
        // that follow also cover what its destructor leaves behind.
        GoogleGame second;
        EXPECT_FALSE(second.isSupported());
        EXPECT_EQ(GoogleGame::instance, &first);
        second.signIn();
        EXPECT_TRUE(games->calls().empty());
    }
    // Still one request after two constructions: the second bridge gives up before it asks the
    // host for anything.
    EXPECT_EQ(host->requests().size(), 1u) << "the second bridge asked for a context";
    first.signIn();
    games->emitStatus("signInCompleted", "");
    runtime->stepFrame();
    EXPECT_EQ(games->calls(), (std::vector<Call>{{"gameSignIn", {}}}));
    EXPECT_EQ(events, std::vector<std::string>{"googe_game_sign_in_completed"});
}
