/*
 * Drives a FakeRuntime by script and checks what reaches the handlers, in what order and at what
 * simulated time. The event tests register handlers that append text or numbers to a local list,
 * queue input, tasks or timers, then move the runtime on with stepFrame, runFrames or advanceTime
 * and compare the whole list. Queued work waits for such a step, so an expectation placed before
 * it checks that nothing has run yet. The handlers capture locals by reference, so those locals
 * must stay alive while the runtime is pumped.
 */
#include "platform/FakeRuntime.h"
#include "platform/KeyCode.h"
#include "utils/DelayCall.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::FakeRuntime;
using platform::KeyCode;
using platform::KeyEvent;
using platform::MouseEvent;
using platform::TouchEvent;

namespace {

// The casts cut coordinates to whole numbers, so the scripts use whole coordinates and the text
// stays exact: 10, 20 becomes "touch begin 10,20".
std::string touchText(const TouchEvent& EVENT) {
    const char* phase = EVENT.phase == TouchEvent::Phase::BEGIN  ? "begin"
                        : EVENT.phase == TouchEvent::Phase::MOVE ? "move"
                                                                 : "end";
    return std::string("touch ") + phase + " " + std::to_string(static_cast<int>(EVENT.x)) + "," +
           std::to_string(static_cast<int>(EVENT.y));
}

} // namespace

TEST(FakeRuntime, OnePumpRunsInputThenTasksThenFrameHandlersInRegistrationOrder) {
    FakeRuntime runtime;
    std::vector<std::string> order;
    runtime.signalTouch.add([&](const TouchEvent& EVENT) { order.push_back(touchText(EVENT)); });
    runtime.signalEnterFrame.add([&] {
        order.push_back("frame A");
        // Posted by a frame handler: runs in the next pump, before that pump's handlers.
        runtime.tasks().post([&] { order.push_back("task from frame"); });
    });
    // The count already reads 1 inside the first pump, so "frame C" is added exactly once, while
    // handlers are being called. It is missing from the first pump's list and comes last in the
    // second: a handler added during a frame starts with the next one.
    runtime.signalEnterFrame.add([&] {
        order.push_back("frame B");
        if (runtime.frameCount() == 1) runtime.signalEnterFrame.add([&] { order.push_back("frame C"); });
    });
    // A task posted by a task still runs in the same pump, ahead of "frame A"; the one posted by a
    // frame handler has missed the task stage and waits.
    runtime.tasks().post([&] {
        order.push_back("task");
        runtime.tasks().post([&] { order.push_back("task from task"); });
    });
    runtime.touchBegin(1, 2);
    runtime.touchEnd(3, 4);
    EXPECT_TRUE(order.empty()); // scripted input waits for the frame

    runtime.stepFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"touch begin 1,2", "touch end 3,4", "task", "task from task",
                                               "frame A", "frame B"}));
    order.clear();
    runtime.stepFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"task from frame", "frame A", "frame B", "frame C"}));
    EXPECT_EQ(runtime.frameCount(), 2u);
    EXPECT_DOUBLE_EQ(runtime.nowMs(), 2 * FakeRuntime::FRAME_MS);
}

TEST(FakeRuntime, TaskPostedFromAnotherThreadRunsOnTheNextPumpOnTheGameThread) {
    FakeRuntime runtime;
    std::thread::id ranOn;
    bool ran = false;
    // The join finishes the worker before ran is read, so a plain bool is enough here. The worker
    // only posts; the posted lambda runs inside stepFrame, which is why ranOn equals this thread's
    // id.
    std::thread worker([&] {
        runtime.tasks().post([&] {
            ran = true;
            ranOn = std::this_thread::get_id();
        });
    });
    worker.join();
    EXPECT_FALSE(ran);
    runtime.stepFrame();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// DelayCall takes seconds, the clock counts milliseconds: 0.1 is due at 100 and 1.0 at 1000. The
// second advance goes from 99 to 2099 in one call, yet each callback reads its own due time from
// nowMs. The -1 between them shows that tasks posted by a timer are run before the next timer
// fires, all without a frame.
TEST(FakeRuntime, TimersFireWhileTheFramePumpIsStopped) {
    FakeRuntime runtime;
    int frames = 0;
    runtime.signalEnterFrame.add([&] { ++frames; });
    std::vector<double> firedAt;
    DelayCall second(1.0, [&] { firedAt.push_back(runtime.nowMs()); });
    DelayCall tenth(0.1, [&] {
        firedAt.push_back(runtime.nowMs());
        runtime.tasks().post([&] { firedAt.push_back(-1); });
    });
    runtime.advanceTime(99);
    EXPECT_TRUE(firedAt.empty());
    runtime.advanceTime(2000);
    EXPECT_EQ(firedAt, (std::vector<double>{100, -1, 1000}));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(runtime.frameCount(), 0u);
}

TEST(FakeRuntime, TimersAlsoFireFromFrames) {
    FakeRuntime runtime;
    bool fired = false;
    DelayCall call(0.05, [&] { fired = true; }); // 3 frames of 16.67 ms
    // Two frames reach about 33 ms, short of the 50 ms delay; the third reaches it.
    runtime.runFrames(2);
    EXPECT_FALSE(fired);
    runtime.stepFrame();
    EXPECT_TRUE(fired);
}

// The touch handler is registered first, yet each mouse line precedes its touch line, so the order
// comes from the runtime and not from registration. A move with the button up and a wheel turn
// give no touch.
TEST(FakeRuntime, MouseLeftButtonIsAlsoThePrimaryTouch) {
    FakeRuntime runtime;
    std::vector<std::string> seen;
    runtime.signalTouch.add([&](const TouchEvent& EVENT) { seen.push_back(touchText(EVENT)); });
    runtime.signalMouse.add([&](const MouseEvent& EVENT) {
        // Indexed by the numeric value of the phase, so this list must keep the order of the
        // MouseEvent phases.
        const char* names[] = {"down", "move", "up", "wheel"};
        seen.push_back(std::string("mouse ") + names[static_cast<int>(EVENT.phase)] + " " +
                       std::to_string(static_cast<int>(EVENT.delta)) + (EVENT.buttonDown ? " held" : ""));
    });
    runtime.mouseMove(5, 5);
    runtime.mouseDown(10, 20);
    runtime.mouseMove(11, 21);
    runtime.mouseWheel(11, 21, -3);
    runtime.mouseUp(12, 22);
    runtime.stepFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"mouse move 0", "mouse down 0 held", "touch begin 10,20",
                                              "mouse move 0 held", "touch move 11,21", "mouse wheel -3 held",
                                              "mouse up 0", "touch end 12,22"}));
    // With the link off, the same press reaches the mouse signal alone.
    runtime.setTouchFromMouse(false);
    seen.clear();
    runtime.mouseDown(1, 1);
    runtime.stepFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"mouse down 0 held"}));
}

// A full key press gives a down and an up event, keyUp gives just the up. Repeated deactivate,
// activate and closeWindow calls add no second event, so seven entries remain.
TEST(FakeRuntime, KeysLifecycleAndResize) {
    FakeRuntime runtime;
    std::vector<std::string> seen;
    runtime.signalKeyUp.add([&](const KeyEvent& EVENT) {
        seen.push_back("up " + std::to_string(EVENT.keyCode));
        // The event is const for handlers, but the request to skip the default action can still be
        // set on it; the runtime keeps the result in deliveredKeys.
        if (EVENT.keyCode == KeyCode::BACK) EVENT.preventDefault();
    });
    runtime.signalKeyDown.add(
        [&](const KeyEvent& EVENT) { seen.push_back("down " + std::to_string(EVENT.keyCode)); });
    runtime.signalActivate.add([&] { seen.push_back("activate"); });
    runtime.signalDeactivate.add([&] { seen.push_back("deactivate"); });
    runtime.signalResize.add([&](const int& W, const int& H) {
        seen.push_back("resize " + std::to_string(W) + "x" + std::to_string(H));
    });
    runtime.signalExiting.add([&] { seen.push_back("exit"); });

    runtime.key(KeyCode::BACK);
    runtime.keyUp(KeyCode::F1);
    runtime.activate(); // already active: no event
    runtime.deactivate();
    runtime.deactivate();
    runtime.activate();
    runtime.resize(800, 480);
    runtime.closeWindow();
    runtime.closeWindow();
    runtime.stepFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"down 16777238", "up 16777238", "up 112", "deactivate",
                                              "activate", "resize 800x480", "exit"}));
    // Three deliveries in order: BACK down, BACK up, F1 up. The handler prevents the default for
    // BACK on the up event alone, so entry 0 stays clear and entry 1 is marked.
    ASSERT_EQ(runtime.deliveredKeys().size(), 3u);
    EXPECT_FALSE(runtime.deliveredKeys()[0].defaultPrevented);
    EXPECT_TRUE(runtime.deliveredKeys()[1].defaultPrevented);
    EXPECT_EQ(runtime.displayWidth(), 800);
    EXPECT_TRUE(runtime.exitRequested());
    EXPECT_TRUE(runtime.active());
}

// Each error text starts with the stage it came from, "task: " or "frame: ". The second task still
// runs in the same run of frames, and the throwing frame handler stays registered, so it reports
// once per frame.
TEST(FakeRuntime, ErrorEscapingAHandlerIsReportedAndThePumpGoesOn) {
    FakeRuntime runtime;
    std::vector<std::string> errors;
    bool laterTask = false;
    int frames = 0;
    runtime.signalUncaughtError.add([&](const std::string& TEXT) { errors.push_back(TEXT); });
    runtime.tasks().post([] { throw std::runtime_error("task broke"); });
    runtime.tasks().post([&] { laterTask = true; });
    runtime.signalEnterFrame.add([&] {
        ++frames;
        throw std::runtime_error("frame broke");
    });
    runtime.runFrames(2);
    EXPECT_TRUE(laterTask);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(errors,
              (std::vector<std::string>{"task: task broke", "frame: frame broke", "frame: frame broke"}));
}

TEST(FakeRuntime, RunUntilStopsWhenThePredicateHoldsOrAtTheLimit) {
    FakeRuntime runtime;
    // The limit counts frames of this call, not the total: the first call stops at frame 5 of at
    // most 10, the second uses up its 3 and ends at 8.
    EXPECT_TRUE(runtime.runUntil([&] { return runtime.frameCount() == 5; }, 10));
    EXPECT_EQ(runtime.frameCount(), 5u);
    EXPECT_FALSE(runtime.runUntil([] { return false; }, 3));
    EXPECT_EQ(runtime.frameCount(), 8u);
    // The new length applies to later frames; the 8 already run keep the time they took.
    runtime.setFrameMs(50);
    runtime.stepFrame();
    EXPECT_DOUBLE_EQ(runtime.nowMs(), 8 * FakeRuntime::FRAME_MS + 50);
}

TEST(FakeRuntime, ScriptedDeviceFacts) {
    FakeRuntime runtime;
    runtime.device().deviceModel = "Nexus 7";
    runtime.device().languages = {"de-DE", "en"};
    runtime.device().screenWidth = 1200;
    runtime.device().screenHeight = 1920;
    // Read back through the base class, as code that knows just Runtime would, to show that the
    // scripted values come out of the virtual interface.
    const platform::Runtime& base = runtime;
    EXPECT_EQ(base.deviceInfo().deviceModel, "Nexus 7");
    EXPECT_EQ(base.deviceInfo().languages.front(), "de-DE");
    EXPECT_EQ(base.deviceInfo().screenHeight, 1920);
    platform::StageSettings stage;
    stage.fullScreen = true;
    runtime.setStage(stage);
    EXPECT_TRUE(runtime.stage().fullScreen);
    EXPECT_EQ(runtime.stage().frameRate, 60.0);
}
