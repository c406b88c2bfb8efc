/*
 * Drives a real SDL window through DesktopRuntime and checks what reaches the runtime's signals.
 * Most tests open a hidden window, attach handlers that write into a local list of strings, push
 * hand-made SDL events and then call run, which pumps them; the list is compared whole, so order
 * and duplicates count as much as content. Handlers capture locals by reference, so frames are
 * pumped only inside the test that owns them. One test needs a visible window on an X server and
 * is skipped where none runs.
 */
#include "platform/DesktopRuntime.h"
#include "platform/KeyCode.h"
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::DesktopRuntime;
using platform::KeyCode;
using platform::KeyEvent;
using platform::MouseEvent;
using platform::TouchEvent;

namespace {

// Overrides whatever the caller put in hidden. The result may be null, so each caller asserts on
// it before use.
std::unique_ptr<DesktopRuntime> openHeadless(DesktopRuntime::Options OPTIONS = {}) {
    OPTIONS.hidden = true;
    return DesktopRuntime::create(OPTIONS);
}

// Takes the event by value so that SDL, which copies it into its queue, can be given an address. A
// result of 1 means queued; 0 would mean an event filter dropped it. ASSERT returns from this
// helper only, so the calling test goes on after a failure.
void push(SDL_Event EVENT) {
    ASSERT_EQ(SDL_PushEvent(&EVENT), 1) << SDL_GetError();
}

// Leaves button.which alone; the finger test fills it in afterwards to mark the event as coming
// from touch.
SDL_Event button(Uint32 TYPE, Uint8 BUTTON, int X, int Y) {
    SDL_Event event{};
    event.type = TYPE;
    event.button.button = BUTTON;
    event.button.x = X;
    event.button.y = Y;
    return event;
}

SDL_Event key(Uint32 TYPE, SDL_Keycode SYM, bool REPEAT = false) {
    SDL_Event event{};
    event.type = TYPE;
    event.key.keysym.sym = SYM;
    event.key.repeat = REPEAT ? 1 : 0;
    return event;
}

// Sets neither the window's ID nor data1 and data2. That is enough for focus changes; the size
// test adds all three.
SDL_Event windowEvent(Uint8 WHICH) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = WHICH;
    return event;
}

} // namespace

TEST(DesktopRuntime, OpensAWindowThatCanHostAGLContext) {
    bool hookRan = false;
    DesktopRuntime::Options options;
    options.width = 320;
    options.height = 200;
    // SDL chooses the window's pixel format from the GL attributes when it creates the window, so
    // they have to be set in this hook and not after create returns.
    options.beforeWindow = [&] {
        hookRan = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    };
    auto runtime = openHeadless(options);
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(hookRan);
    ASSERT_NE(runtime->window(), nullptr);
    EXPECT_NE(SDL_GetWindowFlags(runtime->window()) & SDL_WINDOW_OPENGL, 0u);
    EXPECT_EQ(runtime->displayWidth(), 320);
    EXPECT_EQ(runtime->displayHeight(), 200);
    // The OPENGL flag alone does not prove that the driver can supply a context, so one is really
    // created. It is deleted here, before the runtime goes out of scope at the end of the test.
    SDL_GLContext context = SDL_GL_CreateContext(runtime->window());
    EXPECT_NE(context, nullptr) << SDL_GetError();
    if (context != nullptr) SDL_GL_DeleteContext(context);
    const platform::DeviceInfo& device = runtime->deviceInfo();
    EXPECT_GT(device.screenWidth, 0);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
    // rest of the text is free to vary by machine.
    EXPECT_EQ(device.os.rfind("Linux", 0), 0u);
    EXPECT_EQ(device.runtimeVersion.rfind("SDL 2.", 0), 0u);
    EXPECT_FALSE(device.deviceModel.has_value());
}

TEST(DesktopRuntime, SdlEventsBecomeRuntimeEventsInOnePump) {
    auto runtime = openHeadless();
    ASSERT_NE(runtime, nullptr);
    // Opening a window can queue events of its own, such as focus changes. They are collected and
    // thrown away before the handlers are attached, or they would appear in the expected list.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::vector<std::string> seen;
    runtime->signalMouse.add([&](const MouseEvent& EVENT) {
        // Indexed by the numeric value of Phase, so the names must stay in the order of that enum.
        const char* names[] = {"down", "move", "up", "wheel"};
        seen.push_back(
            std::string("mouse ") + names[static_cast<int>(EVENT.phase)] + " " +
            std::to_string(static_cast<int>(EVENT.x)) + "," + std::to_string(static_cast<int>(EVENT.y)) +
            (EVENT.phase == MouseEvent::Phase::WHEEL ? " " + std::to_string(static_cast<int>(EVENT.delta))
                                                     : ""));
    });
    runtime->signalTouch.add([&](const TouchEvent& EVENT) {
        seen.push_back(EVENT.phase == TouchEvent::Phase::BEGIN ? "touch begin"
                       : EVENT.phase == TouchEvent::Phase::END ? "touch end"
                                                               : "touch move");
    });
    runtime->signalKeyDown.add([&](const KeyEvent& EVENT) {
        seen.push_back("key down " + std::to_string(EVENT.keyCode) + (EVENT.repeat ? " repeat" : ""));
    });
    runtime->signalKeyUp.add(
        [&](const KeyEvent& EVENT) { seen.push_back("key up " + std::to_string(EVENT.keyCode)); });
    runtime->signalDeactivate.add([&] { seen.push_back("deactivate"); });
    runtime->signalActivate.add([&] { seen.push_back("activate"); });
    runtime->signalExiting.add([&] { seen.push_back("exit"); });
    int frames = 0;
    runtime->signalEnterFrame.add([&] { seen.push_back("frame " + std::to_string(++frames)); });

    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1)); // not the primary button
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    // The wheel event is given no position: the expected 10,20 is that of the press before it. One
    // notch of -1 arrives as a delta of -3.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    push(wheel);
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE, true));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    push(key(SDL_KEYUP, SDLK_CAPSLOCK)); // no code: not delivered
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    runtime->run(); // ends on the quit, after its pump
    // The left button gives a mouse event followed by its touch event, and the right button gives
    // neither. Escape arrives as 16777238, with the repeat marked. The quit does not cut the pump
    // short: "exit" is followed by "frame 1", so all queued events are delivered before the frame,
    // and run returns after it.
    EXPECT_EQ(seen, (std::vector<std::string>{"mouse down 10,20", "touch begin", "mouse wheel 10,20 -3",
                                              "mouse up 12,22", "touch end", "key down 16777238",
                                              "key down 16777238 repeat", "key up 16777238", "deactivate",
                                              "activate", "exit", "frame 1"}));
}

// The start-up waits for the display's first resize; a touch screen's finger is the primary touch.
TEST(DesktopRuntime, FirstPumpTellsTheSizeAndFingersActAsTheLeftButton) {
    DesktopRuntime::Options options;
    options.width = 400;
    options.height = 240;
    auto runtime = openHeadless(options);
    ASSERT_NE(runtime, nullptr);
    // The queue is emptied here, yet a resize is still expected below: the first pump must tell
    // the size without an SDL event asking for it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::vector<std::string> seen;
    runtime->signalResize.add([&](const int& W, const int& H) {
        seen.push_back("resize " + std::to_string(W) + "x" + std::to_string(H));
    });
    runtime->signalMouse.add([&](const MouseEvent& EVENT) {
        seen.push_back(EVENT.phase == MouseEvent::Phase::DOWN ? "mouse down"
                       : EVENT.phase == MouseEvent::Phase::UP ? "mouse up"
                                                              : "mouse other");
    });
    SDL_Event down = button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
    // SDL gives this ID to mouse events it makes from a finger. They must pass as ordinary
    // left-button events and not be dropped as duplicates of the touch.
    down.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event up = button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6);
    up.button.which = SDL_TOUCH_MOUSEID;
    push(down);
    push(up);
    runtime->run(2);
    // Two frames are run but the size is listed once, and ahead of the press that was already
    // waiting in the queue.
    EXPECT_EQ(seen, (std::vector<std::string>{"resize 400x240", "mouse down", "mouse up"}));
}

// The device's screen is the window's drawable, not the display mode (the offscreen driver's is 1024 x 768):
// full screen is not taken where the surface cannot follow, and a change of size is told once, with the new
// drawable.
TEST(DesktopRuntime, TheScreenIsTheWindowsDrawable) {
    DesktopRuntime::Options options;
    options.width = 400;
    options.height = 240;
    auto runtime = openHeadless(options);
    ASSERT_NE(runtime, nullptr);
    SDL_DisplayMode mode;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &mode), 0) << SDL_GetError();
    // The display has to be wider than the window, otherwise a screen width of 400 could not show
    // which of the two was reported.
    ASSERT_GT(mode.w, 400);
    EXPECT_EQ(runtime->deviceInfo().screenWidth, 400);
    EXPECT_EQ(runtime->deviceInfo().screenHeight, 240);
    std::vector<std::string> seen;
    runtime->signalResize.add(
        [&](const int& W, const int& H) { seen.push_back(std::to_string(W) + "x" + std::to_string(H)); });
    platform::StageSettings settings = runtime->stage();
    settings.fullScreen = true;
    runtime->setStage(settings);
    runtime->run(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"400x240"}));
    EXPECT_EQ(runtime->deviceInfo().screenWidth, 400);
    EXPECT_EQ(runtime->deviceInfo().screenHeight, 240);
    // A change by the user or a window manager comes as RESIZED, one by the program as SIZE_CHANGED; the
    // last repeats a size already told, which is not told again.
    const struct {
        Uint8 event;
        int width, height;
    } changes[] = {{SDL_WINDOWEVENT_RESIZED, 500, 300},
                   {SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360},
                   {SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360}};
    // Starts with the 400x240 already told and grows only when the size differs from the last
    // entry. The three changes therefore end in 400x240, 500x300, 640x360, with the second 640x360
    // adding nothing.
    std::vector<std::string> told = seen;
    for (const auto& change : changes) {
        SCOPED_TRACE(std::to_string(change.event) + " " + std::to_string(change.width));
        // Resizes the real window first, so that the drawable agrees with the event pushed by
        // hand. If SDL queues events for the same change, the size must still be told just once.
        SDL_SetWindowSize(runtime->window(), change.width, change.height);
        SDL_Event event = windowEvent(change.event);
        event.window.windowID = SDL_GetWindowID(runtime->window());
        event.window.data1 = change.width;
        event.window.data2 = change.height;
        push(event);
        runtime->run(2);
        const std::string size = std::to_string(change.width) + "x" + std::to_string(change.height);
        if (told.back() != size) told.push_back(size);
        EXPECT_EQ(seen, told);
        EXPECT_EQ(runtime->deviceInfo().screenWidth, change.width);
        EXPECT_EQ(runtime->deviceInfo().screenHeight, change.height);
    }
}

// Under an X server without a window manager SDL records the screen's size for a full-screen window that
// nobody resized: the screen, the told size and the pointer's pixels stay the window's.
TEST(DesktopRuntime, AFullScreenNobodyGrantsLeavesTheScreenAtTheWindow) {
    x_test::XServer x(1280, 800);
    if (!x.running()) GTEST_SKIP() << x.why();
    DesktopRuntime::Options options;
    options.width = 1136;
    options.height = 640;
    // Calls create directly because openHeadless would hide the window, and this one has to
    // receive the pointer.
    auto runtime = DesktopRuntime::create(options);
    ASSERT_NE(runtime, nullptr);
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    std::vector<std::string> seen;
    runtime->signalResize.add(
        [&](const int& W, const int& H) { seen.push_back(std::to_string(W) + "x" + std::to_string(H)); });
    std::vector<std::string> presses;
    runtime->signalMouse.add([&](const MouseEvent& EVENT) {
        if (EVENT.phase == MouseEvent::Phase::DOWN)
            presses.push_back(std::to_string(static_cast<int>(EVENT.x)) + "," +
                              std::to_string(static_cast<int>(EVENT.y)));
    });
    platform::StageSettings settings = runtime->stage();
    settings.fullScreen = true;
    runtime->setStage(settings);
    runtime->run(10);
    int recordedW = 0, recordedH = 0;
    SDL_GetWindowSize(runtime->window(), &recordedW, &recordedH);
    // Confirms that the situation under test has arisen: SDL's record says 1280 while the window
    // is still 1136 wide. Without that difference the checks below would prove little.
    EXPECT_EQ(recordedW, 1280) << "SDL's own record, which the game must not take";
    EXPECT_EQ(runtime->displayWidth(), 1136);
    EXPECT_EQ(runtime->displayHeight(), 640);
    EXPECT_EQ(runtime->deviceInfo().screenWidth, 1136);
    EXPECT_EQ(runtime->deviceInfo().screenHeight, 640);
    EXPECT_EQ(seen, (std::vector<std::string>{"1136x640"}));
    const std::string window = x.findWindow("Skid Loop");
    ASSERT_FALSE(window.empty());
    // A point near the lower right corner shows up any scaling: going from 1280 to 1136 would turn
    // x 1100 into about 976.
    ASSERT_TRUE(x.pointer(window, true, 1100, 620));
    ASSERT_TRUE(x.pointer(window, false, 1100, 620));
    // The press travels through the X server and may take some frames to arrive, so up to 60 are
    // pumped, stopping at the first press.
    for (int i = 0; i < 60 && presses.empty(); ++i)
        runtime->run(1);
    EXPECT_EQ(presses, (std::vector<std::string>{"1100,620"}));
}

TEST(DesktopRuntime, RunPumpsTheRequestedFrames) {
    auto runtime = openHeadless();
    ASSERT_NE(runtime, nullptr);
    int frames = 0;
    runtime->signalEnterFrame.add([&] { ++frames; });
    runtime->run(3);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(runtime->frameCount(), 3u);
}

TEST(DesktopRuntime, WorkPostedAfterAFrameRunsBeforeTheNext) {
    auto runtime = openHeadless();
    ASSERT_NE(runtime, nullptr);
    std::vector<std::uint64_t> ranIn;
    // frameCount already reads 1 inside the first frame's handler, so this posts exactly one task.
    runtime->signalEnterFrame.add([&] {
        // As a worker's answer: queued after the pump has drained its tasks.
        if (runtime->frameCount() == 1)
            runtime->tasks().post([&] { ranIn.push_back(runtime->frameCount()); });
    });
    runtime->run(3);
    // A value of 1 means the task ran before the count moved on to the second frame; run at a
    // later point it would have recorded 2 or more.
    EXPECT_EQ(ranIn, (std::vector<std::uint64_t>{1}));
}

TEST(DesktopRuntime, KeyMap) {
    // Letters map to their upper-case codes, so SDLK_a, which is 97, gives 65, while digits keep
    // their ASCII values. Escape and the back key share one code. 0 stands for a key without a
    // code, whose events are not delivered.
    const std::pair<SDL_Keycode, int> cases[] = {
        {SDLK_0, 48},
        {SDLK_4, 52},
        {SDLK_9, 57},
        {SDLK_a, 65},
        {SDLK_q, KeyCode::Q},
        {SDLK_z, 90},
        {SDLK_UP, 38},
        {SDLK_DOWN, 40},
        {SDLK_LEFT, 37},
        {SDLK_RIGHT, 39},
        {SDLK_F1, 112},
        {SDLK_F2, 113},
        {SDLK_F12, 123},
        {SDLK_ESCAPE, KeyCode::BACK},
        {SDLK_AC_BACK, KeyCode::BACK},
        {SDLK_RETURN, 13},
        {SDLK_SPACE, 32},
        {SDLK_KP_0, 96},
        {SDLK_KP_9, 105},
        {SDLK_CAPSLOCK, 0},
    };
    for (auto [sym, code] : cases)
        EXPECT_EQ(DesktopRuntime::keyCodeOf(sym), code) << SDL_GetKeyName(sym);
}
