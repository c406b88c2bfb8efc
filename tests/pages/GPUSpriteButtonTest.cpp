// The push button on the recording stage with the fake runtime's tweens and a recording audio backend:
// press and release timing, the click's order (action, then sound), sliding off, and destroy mid-tween.
#include "pages/GPUSpriteButton.h"

#include "Engine.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/tween/Ease.h"
#include "sound/SoundManager.h"
#include "support/StageFixture.h"

#include <filesystem>

namespace {

// Touches go in through stage->onTouch, the button answers by starting scale tweens on the fake
// platform, and frames() moves those tweens on by hand, so each test decides how far a press or
// release has got. Sounds take the path from the button through the Engine's SoundManager into a
// RecordingAudio, whose playbacks clicks() counts. SetUp builds the platform first because the
// audio backend needs its task queue, then the engine, the sounds and a layer. Nothing advances by
// itself: without a call to frames() a tween stays where it started.
class GPUSpriteButtonTest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        platform::Folders folders;
        folders.application = std::filesystem::path(testing::TempDir()) / "button-app";
        folders.storage = std::filesystem::path(testing::TempDir()) / "button-storage";
        std::filesystem::create_directories(folders.storage);
        host = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        auto recording = std::make_unique<platform::RecordingAudio>(host->tasks());
        // The raw pointer is taken before the move hands ownership to the platform, so it is valid
        // until TearDown resets host.
        audio = recording.get();
        host->audio.fill<platform::Audio>(std::move(recording));
        engine = std::make_unique<Engine>();
        sounds = std::make_unique<SoundManager>();
        sounds->mute(1);
        sounds->appMuted(false);
        sounds->appActive(true);
        engine->sounds = sounds.get();
        layer = addLayer(true, true);
    }
    void TearDown() override {
        StageFixture::TearDown();
        // The members go in the reverse order of SetUp, the platform last, since it owns the
        // recording that the sounds play into.
        sounds.reset();
        engine.reset();
        host.reset();
    }
    // The layer shows the button around (100, 100), so a touch there hits its middle. A null
    // ON_CLICK gives a button without an action.
    GPUSpriteButton* button(GPUSpriteButton::OnClick ON_CLICK = nullptr) {
        auto* made = GPUSprite::make<GPUSpriteButton>(box, std::move(ON_CLICK));
        made->x(100);
        made->y(100); // centred: 80..120 x 90..110
        layer->addChild(made);
        return made;
    }
    void frames(int N) {
        for (int i = 0; i < N; ++i)
            host->tweens().update();
    }
    int clicks() const {
        int n = 0;
        // The comparison yields 0 or 1, so n counts the recorded playbacks whose path ends in the
        // file of CLICK_0, whatever folder precedes it.
        for (const auto& playback : audio->playbacks())
            n += playback.path.ends_with(SoundManager::effectFile(SoundManager::CLICK_0));
        return n;
    }

    std::unique_ptr<platform::Platform> host;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SoundManager> sounds;
    std::shared_ptr<GPULayer> layer;
};

TEST_F(GPUSpriteButtonTest, PressShrinksReleaseSpringsBackThenTheActionRunsBeforeTheSound) {
    std::vector<std::string> order;
    // The lambda captures b by reference while b is still being initialised; this works because
    // the action runs on release, long after the assignment.
    GPUSpriteButton* b = button([&](GPUSpriteButton* CLICKED) {
        EXPECT_EQ(CLICKED, b);
        EXPECT_EQ(clicks(), 0) << "the action runs before the sound";
        order.push_back("action");
    });
    EXPECT_EQ(b->pivotX(), 0.5);
    EXPECT_EQ(b->pivotY(), 0.5);
    EXPECT_TRUE(b->touchable);
    EXPECT_EQ(b->soundId, "click0");

    stage->onTouch("mouseDown", 100, 100);
    // 12 frames of back-out easing from 1 to 0.9: past 0.9 on the way, exactly 0.9 at the end.
    double lowest = 1;
    for (int f = 1; f <= 12; ++f) {
        frames(1);
        // Back-out easing overshoots 1 before it settles: an eased value of 1.1 gives a scale of
        // 0.89, which is what the check on the lowest value relies on.
        EXPECT_NEAR(b->scale(), 1 - 0.1 * platform::tween::Ease::backOut(f / 12.0), 1e-9) << "frame " << f;
        lowest = std::min(lowest, b->scale());
    }
    EXPECT_LT(lowest, 0.9);
    EXPECT_EQ(b->scale(), 0.9);
    EXPECT_FALSE(host->tweens().isTweening(b));

    // The release is 4 to the right and 2 below the press, still inside the button, so it counts
    // as a click. Action and sound are checked before another frame runs: both happen within the
    // touch call.
    stage->onTouch("mouseUp", 104, 102);
    EXPECT_EQ(order, std::vector<std::string>{"action"});
    EXPECT_EQ(clicks(), 1);
    frames(11);
    EXPECT_NE(b->scale(), 1);
    frames(1);
    EXPECT_EQ(b->scale(), 1);
    EXPECT_FALSE(host->tweens().isTweening(b));
}

TEST_F(GPUSpriteButtonTest, AReleaseDuringThePressTakesOverAndEndsAtExactlyOne) {
    GPUSpriteButton* b = button();
    stage->onTouch("mouseDown", 100, 100);
    frames(4);
    const double pressed = b->scale();
    EXPECT_LT(pressed, 1);
    stage->onTouch("mouseUp", 100, 100);
    EXPECT_EQ(clicks(), 1) << "no action given: the click still sounds";
    frames(1);
    EXPECT_GT(b->scale(), pressed) << "the press tween no longer pulls it down";
    frames(11);
    EXPECT_EQ(b->scale(), 1);
    // The press began 4 frames before the release, so its own 12 frames would have ended 8 frames
    // after it. These extra frames show that nothing moves the scale once the release tween is
    // done.
    frames(5);
    EXPECT_EQ(b->scale(), 1);
}

TEST_F(GPUSpriteButtonTest, APressLeavesTheScreensOwnTweenOfTheButtonRunning) {
    GPUSpriteButton* b = button();
    using namespace platform::tween;
    // A screen sliding its button in, tweened on the button itself.
    host->tweens().to(b, 24,
                      {{TweenProperty{[b] { return b->x(); }, [b](double VALUE) { b->x(VALUE); }}, 104}},
                      {.useFrames = true});
    // The slide needs 24 frames and the test runs 2 + 12 + 12 = 26. If press or release stopped
    // the button's other tweens, x would stay short of 104. The slide moves it by 4 at most, so
    // touches at (100, 100) keep hitting.
    frames(2);
    stage->onTouch("mouseDown", 100, 100);
    frames(12);
    EXPECT_EQ(b->scale(), 0.9);
    stage->onTouch("mouseUp", 100, 100);
    frames(12);
    EXPECT_EQ(b->scale(), 1);
    EXPECT_EQ(b->x(), 104) << "the slide ran to its end";
}

TEST_F(GPUSpriteButtonTest, SlidingOffSpringsBackWithoutAClickOrASound) {
    int actions = 0;
    GPUSpriteButton* b = button([&](GPUSpriteButton*) { ++actions; });
    stage->onTouch("mouseDown", 100, 100);
    frames(12);
    // The point lies outside the button, which cancels the press and starts the spring back before
    // any release arrives.
    stage->onTouch("mouseMove", 300, 300);
    frames(12);
    EXPECT_EQ(b->scale(), 1);
    stage->onTouch("mouseUp", 300, 300);
    stage->onTouch("mouseUp", 100, 100); // back over it, but the press is gone
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(GPUSpriteButtonTest, AnActionWithoutParametersIsCalledToo) {
    int actions = 0;
    // Made directly, because button() would first turn the lambda into an OnClick and the button
    // would not receive a parameterless one.
    auto* b = GPUSprite::make<GPUSpriteButton>(box, [&] { ++actions; });
    b->x(100);
    b->y(100);
    layer->addChild(b);
    stage->onTouch("mouseDown", 100, 100);
    stage->onTouch("mouseUp", 100, 100);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(clicks(), 1);
}

TEST_F(GPUSpriteButtonTest, DestroyedMidTweenLeavesNoTweenAndNeverReturnsToThePool) {
    GPUSpriteButton* b = button();
    stage->onTouch("mouseDown", 100, 100);
    frames(3);
    ASSERT_TRUE(host->tweens().isTweening(b));
    // Three of the press tween's 12 frames have run here, so it is still active when the button is
    // destroyed, and the 12 frames at the end outlast what was left of it.
    const std::size_t pooled = GPUSprite::poolSize();
    layer->removeChild(b);
    b->destroy(true);
    EXPECT_FALSE(host->tweens().isTweening(b));
    EXPECT_EQ(GPUSprite::poolSize(), pooled);
    GPUSprite::freeReleased();
    frames(12); // a surviving tween would write to freed memory here
    EXPECT_EQ(GPUSprite::poolSize(), pooled);
}

// The action runs inside the button's own handling of the release, so after it returns the button
// has to notice that it was destroyed and skip the sound.
TEST_F(GPUSpriteButtonTest, AnActionThatDestroysItsButtonEndsWithoutTheSound) {
    button([&](GPUSpriteButton* CLICKED) {
        layer->removeChild(CLICKED);
        CLICKED->destroy();
    });
    stage->onTouch("mouseDown", 100, 100);
    stage->onTouch("mouseUp", 100, 100);
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(layer->numChildren, 0);
}

} // namespace
