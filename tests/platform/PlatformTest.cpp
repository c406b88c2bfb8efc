/*
 * Checks that one Platform object gives access to the runtime, tweens, stores and service slots,
 * and that destroying it releases what it was given. The platform lives in an inner block, so the
 * checks after the block see the state it leaves behind.
 */
#include "platform/Platform.h"
#include "platform/FakeRuntime.h"

#include <gtest/gtest.h>

using platform::FakeRuntime;
using platform::Platform;

namespace {

struct Audio {
    virtual ~Audio() = default;
    virtual int channels() const = 0;
};
// Reports its destruction through a flag it does not own; the flag must outlive the object.
struct RecordingAudio : Audio {
    explicit RecordingAudio(bool* DESTROYED) : destroyed(DESTROYED) {}
    ~RecordingAudio() override { *destroyed = true; }
    int channels() const override { return 2; }
    bool* destroyed;
};

} // namespace

TEST(Platform, OneObjectReachesRuntimeTweensStoreAndSlots) {
    // The process id keeps test runs at the same time out of each other's store, and the first
    // remove_all clears leftovers of an earlier run with the same id.
    auto folder =
        std::filesystem::temp_directory_path() / ("skidloop-platform-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    platform::Folders folders;
    folders.storage = folder;
    bool audioDestroyed = false;
    {
        auto fake = std::make_unique<FakeRuntime>();
        // Taken before the move, since fake is empty afterwards. The platform owns the runtime, so
        // this pointer is valid until the block ends.
        FakeRuntime* runtime = fake.get();
        Platform platform(std::move(fake), folders);
        EXPECT_EQ(Platform::instance(), &platform);
        EXPECT_EQ(&platform.runtime(), runtime);

        // The application's frame handler advances the tweens.
        double x = 0;
        // With useFrames the duration 2 counts updates, not seconds, so x arrives at 1.0 after two
        // frames.
        platform.tweens().to(&x, 2, {{platform::tween::TweenProperty::of(x), 1.0}}, {.useFrames = true});
        runtime->signalEnterFrame.add([&] { platform.tweens().update(); });
        runtime->runFrames(2);
        EXPECT_EQ(x, 1.0);

        platform.openStore("skid-loop")->setInt("firstRun", 1);
        EXPECT_EQ(platform.openStore("skid-loop")->getInt("firstRun"), 1);

        EXPECT_EQ(platform.audio.get<Audio>(), nullptr);
        platform.audio.fill<Audio>(std::make_unique<RecordingAudio>(&audioDestroyed));
        ASSERT_NE(platform.audio.get<Audio>(), nullptr);
        EXPECT_EQ(platform.audio.get<Audio>()->channels(), 2);
        EXPECT_EQ(platform.audio.get<RecordingAudio>(), nullptr); // reached by the type it was filled with
        EXPECT_TRUE(platform.gpu.empty());
    }
    EXPECT_TRUE(audioDestroyed);
    EXPECT_EQ(Platform::instance(), nullptr);
    std::filesystem::remove_all(folder);
}
