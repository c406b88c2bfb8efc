/*
 * Checks the static GameCenter interface against a fake native context. Calls go out through the
 * context that the extension bridge opened, and results come back as status codes, which
 * GameCenter turns into signals. Loads take two steps: a status brings a key, and a getter called
 * with that key fetches the stored result, which is parsed into records. The fixture records
 * signal names and the last payloads, so tests can compare both the native calls and what
 * listeners received. The bridge must exist before init, and the static state is reset around each
 * test.
 */
#include "gamecenter/GameCenter.h"

#include "gamecenter/GCLeaderboardPlayerScope.h"
#include "gamecenter/GCLeaderboardTimeScope.h"
#include "support/NativeFixture.h"

#include <functional>
#include <optional>

using platform::native::NativeList;
using platform::native::NativeValue;
using Call = platform::native::FakeExtensionContext::Call;

namespace {

// Builds a player as the native side would answer it; the keys are the ones the record parser
// reads.
NativeValue player(const char* ID, const char* ALIAS, bool FRIEND) {
    return NativeValue::object({{"id", ID}, {"alias", ALIAS}, {"isFriend", FRIEND}});
}

// The formatted text uses whole-number division, so a VALUE of 41000 reads "41 s". The parsed
// record has to carry this text unchanged.
NativeValue score(const char* CATEGORY, int VALUE, int RANK, NativeValue PLAYER) {
    return NativeValue::object({{"category", CATEGORY},
                                {"value", VALUE},
                                {"formattedValue", std::to_string(VALUE / 1000) + " s"},
                                {"date", 1.7e12},
                                {"player", std::move(PLAYER)},
                                {"rank", RANK}});
}

// Only the scores and the own score vary; the other fields are fixed and reappear in the expected
// record of the load test. Null may be passed for either argument and stands for no scores or no
// own score.
NativeValue leaderboard(NativeValue SCORES, NativeValue OWN) {
    return NativeValue::object({{"timeScope", 2},
                                {"playerScope", 1},
                                {"category", "LB_1"},
                                {"title", "Pack 1"},
                                {"rangeStart", 1},
                                {"rangeLength", 25},
                                {"scores", std::move(SCORES)},
                                {"localPlayerScore", std::move(OWN)},
                                {"rangeMax", 240}});
}

// Tests that loop over cases call TearDown and SetUp themselves, so the pair has to bring back a
// clean start in the middle of a test too. The payload fields are not cleared by it; the recorded
// signal names are.
class GameCenterTest : public NativeFixture {
protected:
    void SetUp() override {
        NativeFixture::SetUp();
        GameCenter::reset();
    }
    // GameCenter lets go before the bridge whose context it shares is destroyed, and the base
    // fixture comes down last because both work on its runtime.
    void TearDown() override {
        GameCenter::reset();
        bridge.reset();
        signals.clear();
        log.clear();
        NativeFixture::TearDown();
    }
    // The extension bridge first, then this one, listening to every signal (recorded by name).
    void start(bool WITH_BRIDGE = true) {
        // Without a bridge, init only logs a message and leaves GameCenter uninitialised, which
        // one test asks for by passing false. It is also passed when an earlier bridge is still
        // alive.
        if (WITH_BRIDGE) bridge = std::make_unique<SkidLoopLib>();
        GameCenter::init();
        // Makes a listener that notes only the signal's name. The name is held as a pointer, which
        // is fine for the string literals passed here.
        auto record = [this](const char* NAME) { return [this, NAME] { signals.push_back(NAME); }; };
        GameCenter::localPlayerAuthenticated.add(record("localPlayerAuthenticated"));
        GameCenter::localPlayerNotAuthenticated.add(record("localPlayerNotAuthenticated"));
        GameCenter::localPlayerFriendsLoadComplete.add([this](const std::vector<GCPlayer>& LIST) {
            signals.push_back("localPlayerFriendsLoadComplete");
            friends = LIST;
        });
        GameCenter::localPlayerFriendsLoadFailed.add(record("localPlayerFriendsLoadFailed"));
        GameCenter::leaderboardLoadComplete.add([this](const GCLeaderboard& BOARD) {
            signals.push_back("leaderboardLoadComplete");
            board = BOARD;
        });
        GameCenter::leaderboardLoadFailed.add(record("leaderboardLoadFailed"));
        // Both leaderboard signals store into the same field, so a test tells them apart by the
        // recorded name, not by the board.
        GameCenter::localPlayerScoreLoadComplete.add([this](const GCLeaderboard& BOARD) {
            signals.push_back("localPlayerScoreLoadComplete");
            board = BOARD;
        });
        GameCenter::localPlayerScoreLoadFailed.add(record("localPlayerScoreLoadFailed"));
        GameCenter::localPlayerScoreReported.add(record("localPlayerScoreReported"));
        GameCenter::localPlayerScoreReportFailed.add(record("localPlayerScoreReportFailed"));
        GameCenter::localPlayerAchievementReported.add(record("localPlayerAchievementReported"));
        GameCenter::localPlayerAchievementReportFailed.add(record("localPlayerAchievementReportFailed"));
        GameCenter::achievementsLoadComplete.add([this](const std::vector<GCAchievement>& LIST) {
            signals.push_back("achievementsLoadComplete");
            achievements = LIST;
        });
        GameCenter::achievementsLoadFailed.add(record("achievementsLoadFailed"));
        GameCenter::gameCenterViewRemoved.add(record("gameCenterViewRemoved"));
    }
    // One frame follows the status, so a test can check the effects as soon as this returns.
    void report(const std::string& CODE, const std::string& LEVEL = "") {
        context->emitStatus(CODE, LEVEL);
        runtime->stepFrame();
    }
    // The player's answer is put in place before the result is reported, because a positive result
    // leads to a fetch of the player and a null answer is not asked for again until the next
    // result.
    void signIn() {
        context->answer("GC_getLocalPlayer", NativeValue::object({{"id", "G:1"}, {"alias", "Ada"}}));
        report("LocalPlayerAuthenticated");
    }

    std::unique_ptr<SkidLoopLib> bridge;
    std::vector<std::string> signals;
    std::vector<GCPlayer> friends;
    std::vector<GCAchievement> achievements;
    std::optional<GCLeaderboard> board;
};

// Pairs a public call with the one native call it must cause, name and arguments included. The
// list below is used twice: to show that nothing goes out without a player, and to compare the
// exact call once there is one.
struct WireCase {
    const char* what;
    std::function<void()> act;
    Call expected;
};

// Every operation that needs the local player.
const std::vector<WireCase> NEEDS_PLAYER = {
    {"score", [] { GameCenter::reportScore("LB_2", 61234); }, {"GC_reportScore", {"LB_2", 61234}}},
    {"achievement",
     [] { GameCenter::reportAchievement("ACH_1", 50); },
     {"GC_reportAchievement", {"ACH_1", 50, false}}},
    {"achievement with banner",
     [] { GameCenter::reportAchievement("ACH_1", 100, true); },
     {"GC_reportAchievement", {"ACH_1", 100, true}}},
    {"leaderboards", [] { GameCenter::showStandardLeaderboard(); }, {"GC_showStandardLeaderboard", {}}},
    {"leaderboard by category",
     [] { GameCenter::showStandardLeaderboard("LB_2"); },
     {"GC_showStandardLeaderboardWithCategory", {"LB_2"}}},
    {"leaderboards by time scope",
     [] { GameCenter::showStandardLeaderboard("", GCLeaderboardTimeScope::week); },
     {"GC_showStandardLeaderboardWithTimescope", {1}}},
    {"leaderboard by both",
     [] { GameCenter::showStandardLeaderboard("LB_2", GCLeaderboardTimeScope::today); },
     {"GC_showStandardLeaderboardWithCategoryAndTimescope", {"LB_2", 0}}},
    {"achievements screen",
     [] { GameCenter::showStandardAchievements(); },
     {"GC_showStandardAchievements", {}}},
    {"friends", [] { GameCenter::getLocalPlayerFriends(); }, {"GC_getLocalPlayerFriends", {}}},
    {"own score",
     [] { GameCenter::getLocalPlayerScore("LB_2"); },
     {"GC_getLocalPlayerScore", {"LB_2", 0, 2}}},
    {"own score among friends this week",
     [] {
         // The category goes first, then the player scope and the time scope as numbers. Friends
         // and week are both 1, while the call without scopes sends 0 and 2, so swapped defaults
         // would show in the case above.
         GameCenter::getLocalPlayerScore("LB_2", GCLeaderboardPlayerScope::friends,
                                         GCLeaderboardTimeScope::week);
     },
     {"GC_getLocalPlayerScore", {"LB_2", 1, 1}}},
    {"leaderboard", [] { GameCenter::getLeaderboard("LB_2"); }, {"GC_getLeaderboard", {"LB_2", 0, 2, 1, 25}}},
    {"leaderboard range",
     [] { GameCenter::getLeaderboard("LB_2", 1, 0, 26, 10); },
     {"GC_getLeaderboard", {"LB_2", 1, 0, 26, 10}}},
    {"achievements", [] { GameCenter::getAchievements(); }, {"GC_getAchievements", {}}},
};

} // namespace

// Two different ways to be disabled: with no bridge, init itself fails; with an unsupported one,
// init succeeds but support is denied. The outcome for callers must be the same, so both cases run
// through the same checks.
TEST_F(GameCenterTest, WithoutAUsableExtensionBridgeItStaysDisabled) {
    struct Case {
        const char* what;
        bool bridge;
        const char* architecture;
        bool initialised;
    };
    const std::vector<Case> cases = {
        {"no extension bridge", false, "ARM", false},
        {"unsupported extension bridge", true, "x86", true},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Set before start, since the bridge is created there and depends on the processor type.
        runtime->device().cpuArchitecture = c.architecture;
        // The native side would say yes, so a refusal below can only come from the state of the
        // bridge.
        keptContext->answer("GC_isSupported", true);
        start(c.bridge);
        EXPECT_EQ(GameCenter::initialised, c.initialised) << c.what;
        EXPECT_EQ(logged("Instantiate SkidLoopLib first!"), !c.bridge) << c.what;
        EXPECT_FALSE(GameCenter::isSupported()) << c.what;
        GameCenter::authenticateLocalPlayer();
        EXPECT_FALSE(GameCenter::isAuthenticating) << c.what;
        // Even a positive result from outside must not wake a disabled GameCenter: no signal may
        // follow.
        keptContext->emitStatus("LocalPlayerAuthenticated", "");
        runtime->stepFrame();
        EXPECT_TRUE(signals.empty()) << c.what;
        for (const WireCase& w : NEEDS_PLAYER)
            w.act();
        // The whole call list is checked, so this also shows that the support question itself
        // never reached the native side.
        EXPECT_TRUE(keptContext->calls().empty()) << c.what;
    }
}

TEST_F(GameCenterTest, SupportIsAskedOnceAndOnlyABooleanTrueCounts) {
    // Text "true" and the number 1 count as no: the answer is not converted, and null is a plain
    // no as well.
    const std::vector<std::pair<NativeValue, bool>> answers = {
        {true, true}, {false, false}, {"true", false}, {1, false}, {nullptr, false}};
    for (const auto& [answer, expected] : answers) {
        TearDown();
        SetUp();
        context->answer("GC_isSupported", answer);
        start();
        EXPECT_EQ(GameCenter::isSupported(), expected) << answer;
        // The answer is turned round after the first question. If it were asked again the result
        // would flip, so an unchanged result together with a single recorded call proves that the
        // first answer is kept.
        context->answer("GC_isSupported", !expected);
        EXPECT_EQ(GameCenter::isSupported(), expected) << answer;
        EXPECT_EQ(context->callsOf("GC_isSupported").size(), 1u) << answer;
        // Without support no request goes out and the flag stays down; otherwise it would wait for
        // a result that never comes.
        GameCenter::authenticateLocalPlayer();
        EXPECT_EQ(GameCenter::isAuthenticating, expected) << answer;
        EXPECT_EQ(context->callsOf("GC_authenticateLocalPlayer").size(), expected ? 1u : 0u) << answer;
    }
}

TEST_F(GameCenterTest, NothingThatNeedsThePlayerGoesOutBeforeAPositiveResultWithAPlayer) {
    start();
    // Runs all the operations on an empty call list and returns what reached the native side, so
    // each stage below is judged on its own.
    auto sent = [this] {
        context->clearCalls();
        for (const WireCase& w : NEEDS_PLAYER)
            w.act();
        return context->calls();
    };
    EXPECT_TRUE(sent().empty()) << "before any result";
    report("LocalPlayerNotAuthenticated");
    EXPECT_TRUE(sent().empty()) << "after a negative result";
    // A positive result alone is not enough. The first operation asks for the player, gets null,
    // and stops; the others do not ask again, which is why exactly one call is expected for the
    // whole list.
    context->answer("GC_getLocalPlayer", NativeValue());
    report("LocalPlayerAuthenticated");
    EXPECT_EQ(sent(), (std::vector<Call>{{"GC_getLocalPlayer", {}}})) << "a positive result without a player";

    signIn();
    // Asking here also makes the one fetch for this result happen now. Otherwise the first
    // operation in the loop would record the fetch next to its own call and the comparison would
    // fail.
    ASSERT_TRUE(GameCenter::localPlayer());
    for (const WireCase& w : NEEDS_PLAYER) {
        context->clearCalls();
        w.act();
        EXPECT_EQ(context->calls(), std::vector<Call>{w.expected}) << w.what;
    }
}

TEST_F(GameCenterTest, AuthenticationResultsAndTheLocalPlayer) {
    context->answer("GC_isSupported", true);
    start();
    // Asking this early returns nothing and causes no native call either: the count of one further
    // down includes this moment.
    EXPECT_FALSE(GameCenter::localPlayer()) << "none before any result";
    EXPECT_FALSE(GameCenter::isAuthenticated());
    GameCenter::authenticateLocalPlayer();
    // The flag goes up with the request and comes down with either result, positive or negative.
    EXPECT_TRUE(GameCenter::isAuthenticating);

    signIn();
    EXPECT_FALSE(GameCenter::isAuthenticating);
    EXPECT_TRUE(GameCenter::isAuthenticated());
    EXPECT_EQ(GameCenter::localPlayer(), (GCLocalPlayer{"G:1", "Ada"}));
    // The native side now answers with another player, yet the kept record is returned; only a new
    // positive result makes it out of date.
    context->answer("GC_getLocalPlayer", NativeValue::object({{"id", "G:2"}, {"alias", "Bob"}}));
    EXPECT_EQ(GameCenter::localPlayer(), (GCLocalPlayer{"G:1", "Ada"})) << "fetched once per result";
    EXPECT_EQ(context->callsOf("GC_getLocalPlayer").size(), 1u);

    GameCenter::authenticateLocalPlayer();
    report("LocalPlayerNotAuthenticated");
    EXPECT_FALSE(GameCenter::isAuthenticating);
    EXPECT_FALSE(GameCenter::isAuthenticated());
    // A negative result ends the authenticated state but does not erase the player, so a record
    // being present does not mean that the player is signed in. Code that needs to know must ask
    // isAuthenticated.
    EXPECT_EQ(GameCenter::localPlayer(), (GCLocalPlayer{"G:1", "Ada"})) << "the last record stays";
    EXPECT_EQ(context->callsOf("GC_getLocalPlayer").size(), 1u);

    // This result drops the kept record, and the answer set earlier is fetched at last: G:1
    // becomes G:2.
    report("LocalPlayerAuthenticated");
    EXPECT_EQ(GameCenter::localPlayer(), (GCLocalPlayer{"G:2", "Bob"})) << "fetched again after a new result";
    EXPECT_EQ(signals, (std::vector<std::string>{"localPlayerAuthenticated", "localPlayerNotAuthenticated",
                                                 "localPlayerAuthenticated"}));
}

TEST_F(GameCenterTest, ReportCodesRaiseTheirSignals) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ScoreReported", "localPlayerScoreReported"},
        {"ScoreNotReported", "localPlayerScoreReportFailed"},
        {"AchievementReported", "localPlayerAchievementReported"},
        {"AchievementNotReported", "localPlayerAchievementReportFailed"},
        {"LoadFriendsFailed", "localPlayerFriendsLoadFailed"},
        {"LoadLocalPlayerScoreFailed", "localPlayerScoreLoadFailed"},
        {"LoadLeaderboardFailed", "leaderboardLoadFailed"},
        {"LoadAchievementsFailed", "achievementsLoadFailed"},
        {"GameCenterViewRemoved", "gameCenterViewRemoved"},
    };
    start();
    for (const auto& [code, signal] : cases) {
        signals.clear();
        // These codes carry no result to fetch, so the level given here has no influence on the
        // signal.
        report(code, "k1");
        EXPECT_EQ(signals, std::vector<std::string>{signal}) << code;
    }
    signals.clear();
    // The context is shared, so foreign codes arrive here as well and must be passed over. Codes
    // are compared exactly, upper and lower case included.
    report("pauseApp", "true");
    report("localplayerauthenticated");
    EXPECT_TRUE(signals.empty()) << "codes of the extension bridge, and codes in another case, are not ours";
}

// This code differs from LocalPlayerNotAuthenticated, which is an ordinary result with its own
// signal. This one is raised as an error and reaches the runtime's handler, while listeners hear
// nothing.
TEST_F(GameCenterTest, ANotAuthenticatedReportGoesToTheUncaughtErrorHandlerOnly) {
    std::vector<std::string> errors;
    runtime->signalUncaughtError.add([&](const std::string& TEXT) { errors.push_back(TEXT); });
    start();
    report("NotAuthenticated");
    EXPECT_EQ(errors, std::vector<std::string>{"The local player is not authenticated on Game Kit."});
    EXPECT_TRUE(signals.empty());
    EXPECT_FALSE(GameCenter::isAuthenticated());
}

// In all four loads the status level is the key, and the matching getter must receive it
// unchanged. The keys differ from load to load, so a mixed-up or remembered key would show.
TEST_F(GameCenterTest, CompletedLoadsFetchTheStoredResultByTheLevelAndParseItIntoRecords) {
    start();
    const NativeValue ada = player("G:1", "Ada", false);
    const NativeValue bob = player("G:2", "Bob", true);
    context->answer("GC_getStoredPlayers", NativeValue(NativeList{bob, player("G:3", "Cy", true)}));
    report("LoadFriendsComplete", "friends-7");
    EXPECT_EQ(context->callsOf("GC_getStoredPlayers"),
              (std::vector<Call>{{"GC_getStoredPlayers", {"friends-7"}}}));
    EXPECT_EQ(friends, (std::vector<GCPlayer>{{"G:2", "Bob", true}, {"G:3", "Cy", true}}));

    GCPlayer bobRecord{"G:2", "Bob", true};
    GCScore first{"LB_1", 41000, "41 s", 1.7e12, bobRecord, 1};
    GCScore own{"LB_1", 45000, "45 s", 1.7e12, GCPlayer{"G:1", "Ada", false}, 4};
    // The fields stand in the record's order: 2 and 1 are the time and player scopes, 1 and 25 the
    // range, 240 the range's maximum. The rank 4 own score is kept apart from the listed scores.
    GCLeaderboard expected{2, 1, "LB_1", "Pack 1", 1, 25, {first}, own, 240};
    const NativeValue stored =
        leaderboard(NativeValue(NativeList{score("LB_1", 41000, 1, bob)}), score("LB_1", 45000, 4, ada));
    context->answer("GC_getStoredLeaderboard", stored);
    report("LoadLeaderboardComplete", "board-1");
    EXPECT_EQ(context->callsOf("GC_getStoredLeaderboard"),
              (std::vector<Call>{{"GC_getStoredLeaderboard", {"board-1"}}}));
    EXPECT_EQ(board, expected);

    // No own score yet, and no scores in the range.
    context->answer("GC_getStoredLocalPlayerScore", leaderboard(nullptr, nullptr));
    // Null scores and a null own score are a valid answer and give the complete signal, with an
    // empty list and no own score. The expected record is only trimmed below, so the remaining
    // fields are still compared.
    report("LoadLocalPlayerScoreComplete", "own-2");
    EXPECT_EQ(context->callsOf("GC_getStoredLocalPlayerScore"),
              (std::vector<Call>{{"GC_getStoredLocalPlayerScore", {"own-2"}}}));
    expected.scores.clear();
    expected.localPlayerScore.reset();
    EXPECT_EQ(board, expected);

    // The value has a fraction to show that progress is neither rounded nor cut to a whole number.
    context->answer("GC_getStoredAchievements",
                    NativeValue(NativeList{NativeValue::object({{"id", "ACH_1"}, {"value", 62.5}})}));
    report("LoadAchievementsComplete", "ach-3");
    EXPECT_EQ(context->callsOf("GC_getStoredAchievements"),
              (std::vector<Call>{{"GC_getStoredAchievements", {"ach-3"}}}));
    EXPECT_EQ(achievements, (std::vector<GCAchievement>{{"ACH_1", 62.5}}));
    EXPECT_EQ(signals,
              (std::vector<std::string>{"localPlayerFriendsLoadComplete", "leaderboardLoadComplete",
                                        "localPlayerScoreLoadComplete", "achievementsLoadComplete"}));
}

// A complete status may still end in a failure signal, since the result is checked only when it is
// fetched. One bad entry fails the whole list: a valid friend next to plain text gives no partial
// list. Text is not converted either, so "41000" is refused where a number belongs.
TEST_F(GameCenterTest, AStoredResultThatIsMissingOrMalformedGivesTheFailureSignal) {
    struct Case {
        const char* what;
        const char* code;
        const char* getter;
        NativeValue answer;
        const char* signal;
    };
    const NativeValue bob = player("G:2", "Bob", true);
    const std::vector<Case> cases = {
        {"no friends answer", "LoadFriendsComplete", "GC_getStoredPlayers", nullptr,
         "localPlayerFriendsLoadFailed"},
        {"friends not a list", "LoadFriendsComplete", "GC_getStoredPlayers", bob,
         "localPlayerFriendsLoadFailed"},
        {"a friend that is no record", "LoadFriendsComplete", "GC_getStoredPlayers",
         NativeValue(NativeList{bob, "G:3"}), "localPlayerFriendsLoadFailed"},
        {"a friend flag that is text", "LoadFriendsComplete", "GC_getStoredPlayers",
         NativeValue(NativeList{NativeValue::object({{"id", "G:3"}, {"isFriend", "yes"}})}),
         "localPlayerFriendsLoadFailed"},
        {"no leaderboard answer", "LoadLeaderboardComplete", "GC_getStoredLeaderboard", nullptr,
         "leaderboardLoadFailed"},
        {"leaderboard as a list", "LoadLeaderboardComplete", "GC_getStoredLeaderboard",
         NativeValue(NativeList{leaderboard(nullptr, nullptr)}), "leaderboardLoadFailed"},
        {"scores not a list", "LoadLeaderboardComplete", "GC_getStoredLeaderboard",
         leaderboard("none", nullptr), "leaderboardLoadFailed"},
        {"a score value that is text", "LoadLeaderboardComplete", "GC_getStoredLeaderboard",
         leaderboard(NativeValue(NativeList{NativeValue::object({{"value", "41000"}})}), nullptr),
         "leaderboardLoadFailed"},
        {"a score's player that is no record", "LoadLocalPlayerScoreComplete", "GC_getStoredLocalPlayerScore",
         leaderboard(nullptr, NativeValue::object({{"player", "G:1"}})), "localPlayerScoreLoadFailed"},
        {"own score as text", "LoadLocalPlayerScoreComplete", "GC_getStoredLocalPlayerScore",
         leaderboard(nullptr, "45000"), "localPlayerScoreLoadFailed"},
        {"no achievements answer", "LoadAchievementsComplete", "GC_getStoredAchievements", nullptr,
         "achievementsLoadFailed"},
        {"an achievement value that is text", "LoadAchievementsComplete", "GC_getStoredAchievements",
         NativeValue(NativeList{NativeValue::object({{"id", "ACH_1"}, {"value", "50"}})}),
         "achievementsLoadFailed"},
    };
    // Started once for all the cases, so each also shows that the failure before it did not stop
    // later loads.
    start();
    for (const Case& c : cases) {
        signals.clear();
        context->clearCalls();
        context->answer(c.getter, c.answer);
        report(c.code, "key");
        // The getter is called exactly once even when its answer is unusable; there is no second
        // try.
        EXPECT_EQ(context->calls(), (std::vector<Call>{{c.getter, {"key"}}})) << c.what;
        // The list must hold the failure signal alone, so a complete signal sent before or after
        // it would be caught.
        EXPECT_EQ(signals, std::vector<std::string>{c.signal}) << c.what;
    }
}

TEST_F(GameCenterTest, ItSharesTheContextWithTheExtensionBridgeAndDisposeLetsItStartAgain) {
    start();
    std::vector<std::string> bridgeEvents;
    bridge->addEventListener(SkidLoopLibEvent::PAUSE,
                             [&](const SkidLoopLibEvent& EVENT) { bridgeEvents.push_back(EVENT.type); });
    // Both sides listen to one context. The first code must reach only the bridge's listener and
    // the second only GameCenter's.
    report("pauseApp", "true");
    report("GameCenterViewRemoved");
    EXPECT_EQ(bridgeEvents, std::vector<std::string>{"sllib_pause"});
    EXPECT_EQ(signals, std::vector<std::string>{"gameCenterViewRemoved"});
    // One signal is already recorded and one report follows. A second listener on the context
    // would raise it twice and make the total 3 instead of 2.
    GameCenter::init();
    report("GameCenterViewRemoved");
    EXPECT_EQ(signals.size(), 2u) << "a second init listens no second time";

    // Dispose ends the listening and drops the signals' own listeners, but it must leave the
    // context open because the bridge still uses it.
    GameCenter::dispose();
    EXPECT_FALSE(GameCenter::initialised);
    EXPECT_FALSE(context->disposed()) << "the context stays the extension bridge's";
    signals.clear();
    report("GameCenterViewRemoved");
    EXPECT_EQ(GameCenter::gameCenterViewRemoved.numListeners(), 0u);
    // Support is denied although the native side would now agree, as GameCenter is not
    // initialised. That no must not be kept, or the restart below would stay disabled.
    context->answer("GC_isSupported", true);
    EXPECT_FALSE(GameCenter::isSupported());
    // The first bridge is still alive, so none is created; init finds it again. The listeners have
    // to be added anew because dispose removed them.
    start(false);
    EXPECT_TRUE(GameCenter::isSupported());
    report("GameCenterViewRemoved");
    // Exactly one entry shows two things: the report made while disposed left no trace, and the
    // restart listens once.
    EXPECT_EQ(signals, std::vector<std::string>{"gameCenterViewRemoved"});
}
