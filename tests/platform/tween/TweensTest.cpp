/*
 * Drives the tween engine one frame at a time through update() and checks values, callbacks and
 * cancellation. A tween is started on a target pointer with a list of properties, their end values
 * and options, and is known afterwards by its handle or by that pointer. Overwriting, isTweening
 * and killTweensOf go by the pointer, while delayed calls have an optional owner of their own.
 * Times in seconds count as 60 frames each. Many tests use linear easing so that the expected
 * values can be worked out by hand.
 */
#include "platform/tween/Tweens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::tween::Ease;
using platform::tween::EaseFunction;
using platform::tween::TweenHandle;
using platform::tween::TweenProperty;
using platform::tween::Tweens;

namespace {

// A target whose setter counts writes, like a sprite that marks itself dirty.
struct Target {
    double x = 0.0;
    double scale = 1.0;
    int writes = 0;
    double getScale() const { return scale; }
    // Counting the calls lets a test tell a setter that was never reached from one that wrote the
    // same value again.
    void setScale(double VALUE) {
        scale = VALUE;
        ++writes;
    }
};

// One point on a curve: ease(t) must give expected. The name only labels a failure.
struct EaseCase {
    const char* name;
    EaseFunction ease;
    double t;
    double expected;
};

} // namespace

TEST(Ease, ValuesAtFractions) {
    // quadOut at 0.25 is 1 - 0.75 * 0.75 = 0.4375. backIn dips below 0 at the middle and backOut
    // mirrors it above 1. The three bounceOut points lie on different arcs of the curve, so each
    // checks another branch.
    const EaseCase cases[] = {
        {"linear", Ease::linear, 0.25, 0.25},
        {"quadIn", Ease::quadIn, 0.25, 0.0625},
        {"quadIn", Ease::quadIn, 0.5, 0.25},
        {"quadOut", Ease::quadOut, 0.25, 0.4375},
        {"quadOut", Ease::quadOut, 0.5, 0.75},
        {"quadInOut", Ease::quadInOut, 0.25, 0.125},
        {"quadInOut", Ease::quadInOut, 0.5, 0.5},
        {"quadInOut", Ease::quadInOut, 0.75, 0.875},
        {"backIn", Ease::backIn, 0.5, -0.0876975},
        {"backOut", Ease::backOut, 0.5, 1.0876975},
        {"bounceOut", Ease::bounceOut, 0.25, 0.47265625},
        {"bounceOut", Ease::bounceOut, 0.5, 0.765625},
        {"bounceOut", Ease::bounceOut, 0.9, 0.988125},
    };
    for (const EaseCase& c : cases) {
        EXPECT_NEAR(c.ease(c.t), c.expected, 1e-9) << c.name << " at " << c.t;
    }
    for (EaseFunction ease : {Ease::linear, Ease::quadIn, Ease::quadOut, Ease::quadInOut, Ease::backIn,
                              Ease::backOut, Ease::bounceOut}) {
        // Even the curves that leave the range 0 to 1 on the way must start at 0 and end at 1; the
        // tolerance allows for rounding.
        EXPECT_NEAR(ease(0.0), 0.0, 1e-12);
        EXPECT_NEAR(ease(1.0), 1.0, 1e-12);
    }
    // Compares function pointers, so an equal-looking copy of the curve would not pass.
    EXPECT_EQ(Ease::DEFAULT, &Ease::quadOut);
}

TEST(Tweens, DurationInFramesOrSecondsEndsOnTheExactFrame) {
    struct Case {
        double duration;
        bool useFrames;
        int framesToEnd;
    };
    // A length that is not a whole number of frames ends on the next update: 0.03 s is 1.8 frames
    // and ends on the second, just like 1.5 frames.
    for (Case c : {Case{12, true, 12}, Case{0.2, false, 12}, Case{0.4, false, 24}, Case{0.03, false, 2},
                   Case{1.5, true, 2}, Case{1, false, 60}}) {
        Tweens tweens;
        Target target;
        bool done = false;
        tweens.to(&target, c.duration, {{TweenProperty::of(target.x), 10.0}},
                  {.useFrames = c.useFrames, .ease = Ease::linear, .onComplete = [&] { done = true; }});
        // Stops one update short of the end, to show that the tween does not finish early.
        for (int i = 1; i < c.framesToEnd; ++i)
            tweens.update();
        EXPECT_FALSE(done) << c.duration;
        EXPECT_LT(target.x, 10.0);
        tweens.update();
        EXPECT_TRUE(done) << c.duration;
        // Exact on purpose: the last frame has to land on the given end value, without a rounding
        // error from the interpolation.
        EXPECT_EQ(target.x, 10.0);
    }
}

TEST(Tweens, StepsFollowTheEasingAndDefaultToQuadOut) {
    Tweens tweens;
    Target target;
    tweens.to(&target, 4, {{TweenProperty::of(target.x), 1.0}}, {.useFrames = true});
    std::vector<double> seen;
    for (int i = 0; i < 4; ++i) {
        tweens.update();
        seen.push_back(target.x);
    }
    // After k of 4 frames quadOut gives 1 - (1 - k/4)², so 0.4375, 0.75, 0.9375 and then exactly
    // 1.
    EXPECT_DOUBLE_EQ(seen[0], 0.4375);
    EXPECT_DOUBLE_EQ(seen[1], 0.75);
    EXPECT_DOUBLE_EQ(seen[2], 0.9375);
    EXPECT_EQ(seen[3], 1.0);
}

TEST(Tweens, StartValuesAreReadWhenTheDelayEnds) {
    Tweens tweens;
    Target target;
    tweens.to(&target, 2, {{TweenProperty::of(target.x), 10.0}},
              {.delay = 3, .useFrames = true, .ease = Ease::linear});
    tweens.update();
    target.x = 4.0; // moved by someone else while the tween waits
    tweens.update();
    tweens.update(); // the delay ends here: the start is 4
    EXPECT_EQ(target.x, 4.0);
    tweens.update();
    // Halfway from 4 to 10. A start value read when the tween was created would give 5 here.
    EXPECT_DOUBLE_EQ(target.x, 7.0);
    tweens.update();
    EXPECT_EQ(target.x, 10.0);
}

TEST(Tweens, FromTweenShowsItsStartAtOnceAndHoldsItThroughTheDelay) {
    Tweens tweens;
    Target target;
    target.x = 100.0;
    // With from, the given 0 is the start and the current 100 becomes the end, so the current
    // value has to be read before the start is written over it.
    tweens.from(&target, 2, {{TweenProperty::of(target.x), 0.0}},
                {.delay = 10, .useFrames = true, .ease = Ease::linear});
    EXPECT_EQ(target.x, 0.0);
    for (int i = 0; i < 10; ++i) {
        tweens.update();
        EXPECT_EQ(target.x, 0.0) << "frame " << i + 1;
    }
    tweens.update();
    // The eleventh update is the first moving frame, one of two, hence half of the way from 0 to
    // 100.
    EXPECT_DOUBLE_EQ(target.x, 50.0);
    tweens.update();
    EXPECT_EQ(target.x, 100.0);
}

TEST(Tweens, FractionalDelayAndDurationInSeconds) {
    // 0.09 s is 5.4 frames: the tween starts within the sixth update, 0.6 frames in, and the 1.8-frame
    // (0.03 s) tween ends on the eighth.
    Tweens tweens;
    Target target;
    tweens.to(&target, 0.03, {{TweenProperty::of(target.x), 18.0}}, {.delay = 0.09, .ease = Ease::linear});
    for (int i = 0; i < 5; ++i)
        tweens.update();
    EXPECT_EQ(target.x, 0.0);
    tweens.update();
    // 0.6 of 1.8 frames is a third of 18, so 6. The next update is at 1.6 of 1.8, so 16, and the
    // eighth would be past the end and is held at 18.
    EXPECT_NEAR(target.x, 6.0, 1e-9);
    tweens.update();
    EXPECT_NEAR(target.x, 16.0, 1e-9);
    tweens.update();
    EXPECT_EQ(target.x, 18.0);
}

TEST(Tweens, ZeroLengthTweenAppliesAndCompletesInsideTheCall) {
    Tweens tweens;
    Target target;
    int completions = 0;
    tweens.to(&target, 0, {{TweenProperty::of(&target, &Target::getScale, &Target::setScale), 0.5}},
              {.onComplete = [&] { ++completions; }});
    // No update has run yet: the value is set, the completion called and the tween gone before the
    // call returns.
    EXPECT_EQ(target.scale, 0.5);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tweens.isTweening(&target));
    tweens.update();
    EXPECT_EQ(completions, 1);
}

TEST(Tweens, OverwriteEndsRunningTweensOfTheTargetWithoutCompletion) {
    // The button: press to 0.9 over 12 frames, released after 5 frames back to 1 with back-out.
    Tweens tweens;
    Target button;
    // Builds a new property for each tween; it reads and writes the scale through the getter and
    // setter.
    auto scale = [&] { return TweenProperty::of(&button, &Target::getScale, &Target::setScale); };
    bool pressDone = false;
    tweens.to(&button, 0.2, {{scale(), 0.9}},
              {.ease = Ease::backOut, .onComplete = [&] { pressDone = true; }});
    for (int i = 0; i < 5; ++i)
        tweens.update();
    // Overwriting is the default, so this ends the press tween and starts from whatever scale it
    // had reached.
    tweens.to(&button, 0.2, {{scale(), 1.0}}, {.ease = Ease::backOut});
    double highest = 0.0;
    for (int i = 0; i < 12; ++i) {
        tweens.update();
        highest = std::max(highest, button.scale);
    }
    EXPECT_FALSE(pressDone);
    // Back-out overshoots its end before settling, so coming up from below 1 it must pass above 1.
    EXPECT_GT(highest, 1.0);
    EXPECT_EQ(button.scale, 1.0);
    EXPECT_FALSE(tweens.isTweening(&button));
}

TEST(Tweens, BesideKeepsOthersRunningAndALaterDefaultTweenEndsThemAll) {
    Tweens tweens;
    Target target;
    std::vector<std::string> completed;
    tweens.to(&target, 10, {{TweenProperty::of(target.x), 1.0}},
              {.useFrames = true, .onComplete = [&] { completed.push_back("a"); }});
    // Without overwrite = false this would end "a", even though the two tweens move different
    // properties.
    tweens.to(&target, 10, {{TweenProperty::of(target.scale), 2.0}},
              {.useFrames = true, .overwrite = false, .onComplete = [&] { completed.push_back("b"); }});
    Target other;
    tweens.to(&other, 3, {{TweenProperty::of(other.x), 1.0}},
              {.useFrames = true, .onComplete = [&] { completed.push_back("other"); }});
    tweens.update();
    EXPECT_GT(target.x, 0.0);
    EXPECT_GT(target.scale, 1.0);
    // Ends both "a" and "b". It moves only x, but overwriting goes by target and not by property.
    tweens.to(&target, 2, {{TweenProperty::of(target.x), -1.0}},
              {.useFrames = true, .onComplete = [&] { completed.push_back("c"); }});
    // Taken after the overwrite, so any later write by "b" would show as a difference.
    double scaleNow = target.scale;
    for (int i = 0; i < 12; ++i)
        tweens.update();
    EXPECT_EQ(target.scale, scaleNow);
    EXPECT_EQ(target.x, -1.0);
    // Both finish on the third update: "other" runs 3 frames from the start, "c" runs 2 frames
    // from after the first update. The earlier one completes first.
    EXPECT_EQ(completed, (std::vector<std::string>{"other", "c"}));
}

TEST(Tweens, KillByObjectDuringItsOwnCompletion) {
    // A completion that kills its object's tweens and frees the object: the tween beside it never runs again
    // and nothing dangles.
    Tweens tweens;
    auto target = std::make_unique<Target>();
    Target* raw = target.get();
    int besideCompletions = 0;
    tweens.to(raw, 2, {{TweenProperty::of(raw->x), 1.0}}, {.useFrames = true, .onComplete = [&] {
                                                               // The kill has to come before the reset. The tween
                                                               // beside this one still holds a pointer to the
                                                               // object, and its turn comes later in the same
                                                               // update.
                                                               tweens.killTweensOf(raw);
                                                               target.reset();
                                                           }});
    tweens.to(raw, 5, {{TweenProperty::of(raw, &Target::getScale, &Target::setScale), 3.0}},
              {.useFrames = true, .overwrite = false, .onComplete = [&] { ++besideCompletions; }});
    for (int i = 0; i < 8; ++i)
        tweens.update();
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(besideCompletions, 0);
    // The object is gone by now, so the pointer may serve only as a key to look up, never to be
    // followed.
    EXPECT_FALSE(tweens.isTweening(raw));
}

TEST(Tweens, KillFromInsideAnotherTweensUpdateTakesEffectAtOnce) {
    Tweens tweens;
    Target a, b;
    // Declared ahead and captured by reference, because the callback on a is created before b has
    // a handle.
    TweenHandle bHandle;
    int bWrites = 0;
    tweens.to(&a, 10, {{TweenProperty::of(a.x), 1.0}},
              {.useFrames = true, .onUpdate = [&] { tweens.kill(bHandle); }});
    bHandle = tweens.to(&b, 10, {{TweenProperty::of(&b, &Target::getScale, &Target::setScale), 2.0}},
                        {.useFrames = true, .onUpdate = [&] { ++bWrites; }});
    tweens.update();
    EXPECT_EQ(bWrites, 0);
    // The tween on a was started first and so runs first. Its callback removes b's tween before
    // that one's turn in the same update, so the setter is never reached.
    EXPECT_EQ(b.writes, 0);
    EXPECT_FALSE(tweens.isActive(bHandle));
    tweens.kill(bHandle); // stale handle: harmless
}

TEST(Tweens, TweenKilledByItsOwnUpdateNeverCompletes) {
    Tweens tweens;
    Target target;
    TweenHandle self;
    bool done = false;
    // The handle is assigned when the call returns. That is early enough, since a tween with a
    // length first runs in update().
    self = tweens.to(
        &target, 1, {{TweenProperty::of(target.x), 1.0}},
        {.useFrames = true, .onUpdate = [&] { tweens.kill(self); }, .onComplete = [&] { done = true; }});
    tweens.update();
    // The value is written before onUpdate is called, so the end is reached even though the kill
    // then stops the completion.
    EXPECT_EQ(target.x, 1.0);
    EXPECT_FALSE(done);
}

TEST(Tweens, DelayedCallsCountFramesAndCanBeCancelled) {
    Tweens tweens;
    std::vector<int> fired;
    // The callbacks read this when they fire, so each entry in fired tells the frame it came on.
    int frame = 0;
    int owner = 0;
    tweens.delayedCall(
        10, [&] { fired.push_back(frame); }, true);
    // A delay of zero still waits for the next update, so this records -1 and nothing is fired
    // inside the call.
    tweens.delayedCall(
        0, [&] { fired.push_back(-frame); }, true);
    tweens.delayedCall(
        5, [&] { fired.push_back(1000); }, true, &owner);
    // Without the frames flag the delay is in seconds: 0.1 s is 6 frames.
    TweenHandle cancelled = tweens.delayedCall(0.1, [&] { fired.push_back(2000); });
    tweens.kill(cancelled);
    tweens.killTweensOf(&owner); // tweens only: the call stays
    EXPECT_EQ(fired, std::vector<int>{});
    for (frame = 1; frame <= 4; ++frame)
        tweens.update();
    // Four updates have run and the owned call is due on the fifth, so this is the last moment to
    // cancel it.
    tweens.killDelayedCallsTo(&owner);
    for (; frame <= 12; ++frame)
        tweens.update();
    EXPECT_EQ(fired, (std::vector<int>{-1, 10}));
}

TEST(Tweens, WhatACallbackCreatesStartsOnTheNextUpdate) {
    Tweens tweens;
    std::vector<std::string> order;
    tweens.delayedCall(
        1,
        [&] {
            order.push_back("first");
            // Zero delay would make it due at once, but a running update does not take up what its
            // own callbacks add. That keeps a chain of such calls from looping within one frame.
            tweens.delayedCall(
                0, [&] { order.push_back("chained"); }, true);
        },
        true);
    tweens.delayedCall(
        1, [&] { order.push_back("second"); }, true);
    tweens.update();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    tweens.update();
    EXPECT_EQ(order.back(), "chained");
}

TEST(Tweens, ExpiredOwnerSilencesItsTween) {
    Tweens tweens;
    Target target;
    auto owner = std::make_shared<int>(0);
    bool done = false;
    // The alive option must not share ownership. If it did, owner.reset() below would leave the
    // object living and the tween running.
    tweens.to(&target, 3, {{TweenProperty::of(target.x), 1.0}},
              {.useFrames = true, .onComplete = [&] { done = true; }, .alive = owner});
    tweens.update();
    double reached = target.x;
    owner.reset();
    for (int i = 0; i < 5; ++i)
        tweens.update();
    // The tween stops where it was, a third of the way through its time, with no jump to the end
    // value.
    EXPECT_EQ(target.x, reached);
    EXPECT_FALSE(done);
    EXPECT_FALSE(tweens.isTweening(&target));
}
