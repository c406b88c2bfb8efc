/*
 * Checks the bridge between the game and its native extension against a fake context that records
 * calls, gives prepared answers and raises status reports. Outward, each bridge operation must
 * become one named call with its arguments in order, as listed in the WIRE table. Inward, a status
 * report becomes a bridge event that arrives with the next stepped frame. Whether a bridge is
 * supported is settled while it is constructed, so tests arrange the host first. The same table is
 * run again on unsupported bridges to show that they send nothing.
 */
#include "skidlooplib/SkidLoopLib.h"

#include "platform/native/DesktopExtensionHost.h"
#include "support/NativeFixture.h"

#include <functional>
#include <optional>

using platform::native::NativeList;
using platform::native::NativeValue;
using Call = platform::native::FakeExtensionContext::Call;

namespace {

class SkidLoopLibTest : public NativeFixture {
protected:
    // Every event type the bridge knows, recorded as "type" or "type=data".
    void listenToAll(SkidLoopLib& BRIDGE) {
        for (const std::string& type :
             {SkidLoopLibEvent::PAUSE, SkidLoopLibEvent::RESUME, SkidLoopLibEvent::LOST_ACTIVITY,
              SkidLoopLibEvent::FB_LOGIN, SkidLoopLibEvent::FB_LOGOUT, SkidLoopLibEvent::ALERT})
            BRIDGE.addEventListener(type, [this](const SkidLoopLibEvent& EVENT) {
                // Missing data leaves the bare type and empty data leaves "type=", so the two
                // cannot be mistaken for each other.
                events.push_back(EVENT.type + (EVENT.data ? "=" + *EVENT.data : ""));
            });
    }
    // Filled while a frame is stepped. A test that checks several reports clears it before each
    // one.
    std::vector<std::string> events;
};

// One operation and the call it must produce. The bridge is a parameter so that the same row can
// run on a working, a second or an unsupported bridge.
struct WireCase {
    const char* what;
    std::function<void(SkidLoopLib&)> act;
    // The function name, then its arguments. Worked percents: volume 0.125 is 12.5 and goes to 13,
    // while pitch -0.125 is -12.5 and goes up to -12, not away from zero to -13. Pitch is held
    // within -100 and 100. An event without a value sends -1.
    Call expected;
};

// Names, argument order, whole percents with halves up, and null kept apart from the empty text.
const std::vector<WireCase> WIRE = {
    {"alert with title and message only",
     [](SkidLoopLib& B) { B.showAlert("T", "M"); },
     {"SL_showAlert", {"T", "M", "", ""}}},
    {"alert buttons",
     [](SkidLoopLib& B) { B.showAlert("T", "M", "OK", ""); },
     {"SL_showAlert", {"T", "M", "OK", ""}}},
    {"settings", [](SkidLoopLib& B) { B.showSettings(true); }, {"SL_showSettings", {true}}},
    {"debug", [](SkidLoopLib& B) { B.debug("a, 3"); }, {"SL_debug", {"a, 3"}}},
    {"init nulls become empty",
     [](SkidLoopLib& B) { B.init(true, std::nullopt, std::nullopt); },
     {"SL_init", {true, "", ""}}},
    {"init", [](SkidLoopLib& B) { B.init(true, "", "UA-1"); }, {"SL_init", {true, "", "UA-1"}}},
    {"page without data sends null",
     [](SkidLoopLib& B) { B.setPage("main", std::nullopt); },
     {"SL_setPage", {"main", nullptr}}},
    {"page with empty data sends empty",
     [](SkidLoopLib& B) { B.setPage("tracks", ""); },
     {"SL_setPage", {"tracks", ""}}},
    {"page with data", [](SkidLoopLib& B) { B.setPage("game", "104"); }, {"SL_setPage", {"game", "104"}}},
    {"activated", [](SkidLoopLib& B) { B.appActivated(); }, {"SL_activated", {}}},
    {"deactivated", [](SkidLoopLib& B) { B.appDeactivated(); }, {"SL_deactivated", {}}},
    {"loader", [](SkidLoopLib& B) { B.showLoader(false); }, {"SL_showLoader", {false}}},
    {"vibrate", [](SkidLoopLib& B) { B.vibrate(); }, {"SL_vibrate", {}}},
    {"engine play", [](SkidLoopLib& B) { B.engineStart("engine_2"); }, {"SL_enginePlay", {"engine_2"}}},
    {"engine stop", [](SkidLoopLib& B) { B.engineStop(); }, {"SL_engineStop", {}}},
    {"volume 0.333", [](SkidLoopLib& B) { B.engineVolume(0.333); }, {"SL_engineVolume", {33}}},
    {"volume 1", [](SkidLoopLib& B) { B.engineVolume(1); }, {"SL_engineVolume", {100}}},
    {"volume half up", [](SkidLoopLib& B) { B.engineVolume(0.125); }, {"SL_engineVolume", {13}}},
    {"pitch clamped high", [](SkidLoopLib& B) { B.enginePitch(1.7); }, {"SL_enginePitch", {100}}},
    {"pitch clamped low", [](SkidLoopLib& B) { B.enginePitch(-3); }, {"SL_enginePitch", {-100}}},
    {"pitch half up", [](SkidLoopLib& B) { B.enginePitch(0.125); }, {"SL_enginePitch", {13}}},
    {"negative pitch half up", [](SkidLoopLib& B) { B.enginePitch(-0.125); }, {"SL_enginePitch", {-12}}},
    {"event without label sends null",
     [](SkidLoopLib& B) { B.trackEvent("First session", "Open", std::nullopt); },
     {"SL_trackEvent", {"First session", "Open", nullptr, -1}}},
    {"event with label and value",
     [](SkidLoopLib& B) { B.trackEvent("Race", "Won", "", 3); },
     {"SL_trackEvent", {"Race", "Won", "", 3}}},
};

} // namespace

TEST_F(SkidLoopLibTest, EachOperationSendsItsFunctionWithItsArgumentsInOrder) {
    SkidLoopLib bridge;
    // An assertion that ends the test, since without a context the lines below would have no calls
    // to look at.
    ASSERT_TRUE(bridge.isSupported());
    EXPECT_EQ(SkidLoopLib::instance, &bridge);
    EXPECT_EQ(bridge.extensionContext().get(), context);
    EXPECT_EQ(host->requests(), std::vector<std::string>{"com.kolva.skidlooplib"}); // the default context
    for (const WireCase& c : WIRE) {
        // Drops what the row before recorded, so the comparison sees the calls of this row alone.
        context->clearCalls();
        c.act(bridge);
        // Compares the whole list, so an extra call fails as well as a wrong one.
        EXPECT_EQ(context->calls(), std::vector<Call>{c.expected}) << c.what;
    }
    // The whole percents are numbers holding whole values, not texts.
    context->clearCalls();
    bridge.engineVolume(0.5);
    EXPECT_TRUE(context->calls()[0].arguments[0].isNumber());
}

TEST_F(SkidLoopLibTest, BooleanQueriesAnswerTrueOnlyForATrueAnswer) {
    SkidLoopLib bridge;
    struct Case {
        // What the native side returns. Null, the text "true" and the number 1 must all count as
        // false: there is no conversion, only a real boolean true will do.
        NativeValue answer;
        bool expected;
    };
    for (const Case& c :
         std::vector<Case>{{true, true}, {false, false}, {nullptr, false}, {"true", false}, {1, false}}) {
        // Both queries get the same prepared answer, so they are held to the same rule.
        context->answer("SL_backButtonPressed", c.answer);
        context->answer("SL_showRating", c.answer);
        EXPECT_EQ(bridge.backButtonPressed(), c.expected) << c.answer;
        EXPECT_EQ(bridge.showRating(), c.expected) << c.answer;
    }
}

TEST_F(SkidLoopLibTest, EngineRunningChangesBeforeTheCallGoesOut) {
    SkidLoopLib bridge;
    std::vector<bool> seen;
    // Runs in the middle of the native call, so it sees the flag as native code calling back at
    // that moment would.
    auto record = [&](const NativeList&) {
        seen.push_back(bridge.engineRunning());
        return NativeValue();
    };
    context->answer("SL_enginePlay", record);
    context->answer("SL_engineStop", record);
    bridge.engineStart("a");
    // The bridge does not swallow a repeated start, which is why seen has three entries.
    bridge.engineStart("a"); // sent again while running
    bridge.engineStop();
    // The flag is already true when a start goes out and already false when the stop does. Setting
    // it after the call would turn this into false, true, true.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(bridge.engineRunning());
}

TEST_F(SkidLoopLibTest, StatusReportsBecomeEventsBetweenFrames) {
    SkidLoopLib bridge;
    listenToAll(bridge);
    // The games-service bridge listens to the same context.
    std::vector<std::string> alsoHeard;
    context->signalStatus.add([&](const platform::native::StatusEvent& E) { alsoHeard.push_back(E.code); });
    struct Case {
        const char* code;
        const char* level;
        // The event as listenToAll records it, or nothing when the report must not raise one.
        std::optional<std::string> event;
    };
    // For pauseApp the level "true" in any letter case means pause, and everything else, even "1"
    // or empty text, means resume. The login, logout and alert reports pass their level on as
    // data, while lostActivity drops it.
    const std::vector<Case> cases = {
        {"pauseApp", "true", "sllib_pause"},
        {"pauseApp", "True", "sllib_pause"},
        {"pauseApp", "TRUE", "sllib_pause"},
        {"pauseApp", "false", "sllib_resume"},
        {"pauseApp", "", "sllib_resume"},
        {"pauseApp", "1", "sllib_resume"},
        {"lostActivity", "whatever", "sllib_lost_activity"},
        {"fbLogin", "Level", "sllib_fb_login=Level"},
        {"fbLogout", "", "sllib_fb_logout="},
        {"alertClick", "1", "sllib_alert=1"},
        {"trace", "from native", std::nullopt},
        {"LocalPlayerAuthenticated", "", std::nullopt},
        {"PAUSEAPP", "true", std::nullopt}, // codes are exact
    };
    for (const Case& c : cases) {
        events.clear();
        context->emitStatus(c.code, c.level);
        // Reports can arrive at any point in a frame, so the bridge holds the event back until
        // stepFrame runs.
        EXPECT_TRUE(events.empty()) << "delivered inside the call: " << c.code;
        runtime->stepFrame();
        EXPECT_EQ(events, c.event ? std::vector<std::string>{*c.event} : std::vector<std::string>{})
            << c.code << " " << c.level;
    }
    // The bridge does not consume reports: the other listener hears every one, also those the
    // bridge raises no event for.
    EXPECT_EQ(alsoHeard.size(), cases.size());
    // A trace report raises no event, but its text goes to the log even while DEBUG is off.
    EXPECT_TRUE(logged("from native"));
    EXPECT_FALSE(logged("SkidLoopLib.onStatus:"));
    // The switch belongs to the class and is flipped while the bridge is already listening, so it
    // has to be read at each report and not at construction.
    SkidLoopLib::DEBUG = true;
    context->emitStatus("fbLogin", "x");
    runtime->stepFrame();
    EXPECT_TRUE(logged("SkidLoopLib.onStatus: fbLogin"));
}

TEST_F(SkidLoopLibTest, ASecondBridgeStaysUnsupportedAndTheFirstKeepsTheInstance) {
    SkidLoopLib first;
    SkidLoopLib second;
    EXPECT_TRUE(logged("SkidLoopLib already instantiated. Ignoring"));
    EXPECT_EQ(SkidLoopLib::instance, &first);
    EXPECT_FALSE(second.isSupported());
    EXPECT_EQ(second.extensionContext(), nullptr);
    EXPECT_EQ(host->requests().size(), 1u); // the second one asked for no context
    // Prepared on the shared context, so a false answer from the second bridge shows that it never
    // asked.
    context->answer("SL_backButtonPressed", true);
    for (const WireCase& c : WIRE)
        c.act(second);
    EXPECT_FALSE(second.backButtonPressed());
    EXPECT_FALSE(second.engineRunning());
    EXPECT_TRUE(context->calls().empty());
    // The first one still works.
    listenToAll(first);
    first.vibrate();
    EXPECT_EQ(context->calls().size(), 1u);
}

TEST_F(SkidLoopLibTest, WithoutTheExtensionEveryCallIsDroppedAndQueriesAnswerFalse) {
    struct Case {
        const char* what;
        // Takes the extension away in one particular way. It must run after SetUp and before the
        // bridge is constructed.
        std::function<void()> arrange;
        const char* console; // what the developer console shows, or null
    };
    const std::vector<Case> cases = {
        {"x86 processor", [&] { runtime->device().cpuArchitecture = "x86"; }, nullptr},
        {"no context",
         [&] {
             // The fake host goes, and the context it offered with it.
             platformHost->native.fill<platform::native::ExtensionHost>(
                 std::make_unique<platform::native::DesktopExtensionHost>());
             context = nullptr;
         },
         nullptr},
        {"creation fails", [&] { host->refuse(SkidLoopLib::EXTENSION_ID, "not linked"); },
         "SkidLoopLib Error: not linked"},
        {"nothing in the native slot",
         [&] {
             // Clearing the slot destroys the fake host and its context, so the fixture's pointer
             // to the context is dropped with it.
             platformHost->native.clear();
             context = nullptr;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        // Calling these by hand gives each case a new runtime, host and context. The pairs stay
        // balanced, because the framework ran SetUp before the test body and runs TearDown after
        // it.
        TearDown();
        SetUp();
        c.arrange();
        {
            // The inner scope ends the bridge before the next round's TearDown takes the runtime
            // away from under it.
            SkidLoopLib bridge;
            EXPECT_FALSE(bridge.isSupported()) << c.what;
            EXPECT_EQ(bridge.extensionContext(), nullptr) << c.what;
            for (const WireCase& w : WIRE)
                w.act(bridge);
            EXPECT_FALSE(bridge.backButtonPressed()) << c.what;
            EXPECT_FALSE(bridge.showRating()) << c.what;
            EXPECT_FALSE(bridge.engineRunning()) << c.what;
            // Null in the cases that removed the host, where there are no recorded calls to look
            // at.
            if (context) {
                EXPECT_TRUE(context->calls().empty()) << c.what;
            }
            // A null text means that the log is not checked for this case.
            if (c.console) {
                EXPECT_TRUE(logged(c.console)) << c.what;
            }
        }
        // The processor is checked first, so the host is not even asked for a context. The name is
        // wrapped in a string to compare the text and not the pointers. Other cases may have
        // destroyed the host, so it is looked at only here.
        if (std::string(c.what) == "x86 processor") {
            EXPECT_TRUE(host->requests().empty());
        }
    }
}

TEST_F(SkidLoopLibTest, DestroyClosesTheContextForGood) {
    SkidLoopLib bridge;
    listenToAll(bridge);
    // Left waiting on purpose: the bridge is destroyed before the frame that would deliver the
    // event, and the event must be dropped with it.
    context->emitStatus("pauseApp", "true");
    bridge.destroy();
    runtime->stepFrame();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(context->disposed());
    // The bridge has to take its own listener off, or the signal would go on calling into a closed
    // bridge.
    EXPECT_EQ(context->signalStatus.numListeners(), 0u);
    EXPECT_FALSE(bridge.isSupported());
    // Calls after destroy are dropped quietly, as on a bridge that never had a context.
    bridge.vibrate();
    EXPECT_TRUE(context->calls().empty());
    // Destroying does not clear the instance, so code that reaches the bridge through it finds
    // this one, now unsupported, and not null.
    EXPECT_EQ(SkidLoopLib::instance, &bridge);
}
