/*
 * Checks the generated clips by measurement, not against stored reference audio: length, peak,
 * loudness and how smoothly a loop wraps. The effects are driven by the ids SoundManager reports,
 * so an id without a generator fails here. The ambience cases then read fixture XML and check
 * which output files it leads to, including what survives when some tracks are rejected.
 */
#include "sounds/SoundAmbience.h"
#include "sounds/SoundEffects.h"
#include "sounds/ToolSounds.h"

#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tools::sound;

namespace {

// How far the jump from the last sample back to the first stands out from the clip's own steps.
double seamRatio(const Mono& CLIP) {
    // Needs a clip with at least two different samples: front and back must exist, and a flat clip
    // leaves the divisor at zero.
    double steps = 0;
    for (size_t i = 1; i < CLIP.size(); i++)
        steps = std::max(steps, double(std::fabs(CLIP[i] - CLIP[i - 1])));
    // For 0, 0.2, 0.1 the largest step is 0.2 and the seam 0.1, giving 0.5; below 1 the wrap is no
    // sharper than the clip's own steepest step.
    return std::fabs(CLIP.front() - CLIP.back()) / steps;
}

} // namespace

TEST(SoundGenerator, EveryEffectIsAudibleAndUnclipped) {
    for (const std::string& id : SoundManager::effectIds()) {
        SCOPED_TRACE(id);
        Mono clip = makeEffect(id);
        ASSERT_FALSE(clip.empty());
        EXPECT_LE(clip.size(), size_t(3 * RATE)) << "effects stay short";
        EXPECT_NEAR(peak(clip), 0.85, 1e-3);
        EXPECT_GT(rms(clip), 0.02);
    }
    EXPECT_TRUE(makeEffect("nope").empty());
}

TEST(SoundGenerator, LoopsJoinWithoutAClick) {
    Mono skid = makeEffect("carskid");
    EXPECT_LT(seamRatio(skid), 1.0);
    for (const std::string& name : ambienceNames()) {
        SCOPED_TRACE(name);
        Mono loop = makeAmbience(name);
        ASSERT_GE(loop.size(), size_t(10 * AMBIENCE_RATE));
        EXPECT_LT(seamRatio(loop), 1.0);
        EXPECT_GT(rms(loop), 0.03);
    }
}

TEST(SoundGenerator, AmbienceFilesFollowTheTracksThatNameThem) {
    std::vector<AmbienceTarget> targets;
    ASSERT_TRUE(ambienceTargets(std::string(SKIDLOOP_FIXTURES) + "/sounds/data.xml", targets));
    ASSERT_EQ(targets.size(), 3u); // the second wind track of pack 0 shares the first one's file
    EXPECT_EQ(targets[0].path, "packs/p0/ambience/wind.ogg");
    EXPECT_EQ(targets[0].name, "wind");
    EXPECT_EQ(targets[1].path, "packs/p4/ambience/waves.ogg");
    EXPECT_EQ(targets[2].path, "packs/p4/ambience/night.ogg");
    EXPECT_EQ(targets[2].name, "crickets");
}

TEST(SoundGenerator, AmbienceWeCannotMakeFailsTheStep) {
    testing::internal::CaptureStderr();
    std::vector<AmbienceTarget> targets;
    EXPECT_FALSE(ambienceTargets(std::string(SKIDLOOP_FIXTURES) + "/sounds/bad.xml", targets));
    std::string log = testing::internal::GetCapturedStderr();
    // One bad track must not discard the good ones: the call returns false yet still fills in the
    // city target.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].path, "packs/p3/ambience/city.ogg");
    for (const char* track : {"track 301", "track 302", "track 303", "track 900"})
        EXPECT_NE(log.find(track), std::string::npos) << track;
    EXPECT_FALSE(ambienceTargets(std::string(SKIDLOOP_FIXTURES) + "/sounds/missing.xml", targets));
}
