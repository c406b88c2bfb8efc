// Races one after another through the race page: the player by a press pattern, the opponent by the
// computer driver, each ended by the page's endRace after about 300 frames, over every quality and the
// shipped tracks. The sanitised suite runs 50 (leaks by LeakSanitizer at exit); the soak label runs 1,000
// in a release build and checks that the heap in use does not grow.
#include "logic/SimCar.h"
#include "logic/Simulation.h"
#include "pages/game/PageGame.h"
#include "platform/gpu/FakeGPUContext.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>

namespace {

class RaceSoakTest : public SessionFixture {
protected:
    // Race NUMBER: its track and quality walk through every pair, its press pattern changes with it.
    void race(int NUMBER) {
        const auto all = tracks();
        ASSERT_FALSE(all.empty());
        const int quality = NUMBER % 5;
        TrackData* track = all[(NUMBER / 5) % all.size()];
        SCOPED_TRACE("race " + std::to_string(NUMBER) + ", track " + std::to_string(track->id) +
                     ", quality " + std::to_string(quality));
        engine->setQuality(quality);
        auto* page = dynamic_cast<PageGame*>(open(PageGame::ID, track, NUMBER % 2 == 1));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->_inited);
        // Without its start overlay the page picks its own target on its first frame: the test's comes after.
        for (int frame = 0; frame < 10 && page->targetCups() == 0 && NUMBER % 2 == 1; ++frame)
            runtime->stepFrame();
        const int target = 1 + NUMBER % 3;
        page->chooseTarget(target);
        ASSERT_EQ(page->targetCups(), target);
        ASSERT_NE(page->layerCarOpp, nullptr) << "a computer driver races";
        // Held for HOLD frames, let go for LIFT: from a careful driver to one who flies off the curves. The
        // presses go through the runtime, as a finger's do.
        const int hold = 20 + (NUMBER * 7) % 60, lift = 5 + (NUMBER * 3) % 25;
        for (int frame = 0; frame < 300; ++frame) {
            const int at = frame % (hold + lift);
            if (at == 0) runtime->touchBegin(500, 400);
            if (at == hold) runtime->touchEnd(500, 400);
            runtime->stepFrame();
        }
        runtime->touchEnd(500, 400);
        runtime->stepFrame();
        ASSERT_TRUE(page->sim && page->sim->running);
        EXPECT_FALSE(page->sim->car->ghostData.empty()) << "the presses reached the car";
        page->endRace(-1);
        EXPECT_TRUE(page->finishing());
        // The result is written and shown before the next race replaces the page.
        runtime->runFrames(30);
        // The recording context keeps every call; a soak does not look at them.
        if (auto context = surface->fakeContext()) {
            context->clearCalls();
            context->draws.clear();
        }
    }
};

// Five runs of ten, side by side under the sanitisers.
class RaceSoakShard : public RaceSoakTest, public testing::WithParamInterface<int> {};

TEST_P(RaceSoakShard, TenRacesEndCleanly) {
    const int count = static_cast<int>(tracks().size());
    for (int n = 0; n < 10; ++n) {
        // Fifty distinct tracks spread over every pack, each quality ten times.
        const int i = GetParam() * 10 + n;
        race((i * count / 50) * 5 + i % 5);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Fifty, RaceSoakShard, testing::Range(0, 5));

// Everything malloc has handed out: its arena and its own mapped blocks. Either alone jumps by megabytes
// whenever glibc's adaptive threshold moves big pixel buffers from one to the other.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The soak label's run (release build, `ctest --preset soak`); disabled in the ordinary suite.
TEST_F(RaceSoakTest, DISABLED_ThousandRacesKeepTheHeap) {
    // Layouts and driving data stay on their track records once read; 50 races see ten of the tracks, so
    // all are read first and what is measured is what races add.
    for (TrackData* track : tracks()) {
        bool read = false;
        engine->model->getTrackData(track->id, [&] { read = true; });
        ASSERT_TRUE(pumpUntil([&] { return read; }));
        ASSERT_TRUE(track->data.has_value()) << track->id;
        for (int trophies = 1; trophies <= 4; ++trophies)
            track->getAIDAtaForTrophy(trophies);
        track->getGhostData();
    }
    // Measured on the main menu: what the races leave behind, not what the race on screen holds (its
    // atlases and layout differ by track and quality).
    auto settled = [&] {
        EXPECT_NE(open("main"), nullptr);
        runtime->runFrames(10);
        return heapInUse();
    };
    const int perPass = 5 * int(tracks().size());
    std::size_t after50 = 0;
    for (int n = 0; n < 1000; ++n) {
        race(n);
        if (HasFatalFailure()) return;
        if (n + 1 == 50) after50 = settled();
        if (n + 1 == perPass)
            std::printf("heap in use after race %d (every track at every quality): %zu bytes\n", perPass,
                        settled());
    }
    const std::size_t after1000 = settled();
    std::printf("heap in use after race 50: %zu bytes, after race 1000: %zu bytes\n", after50, after1000);
    const double change = (double(after1000) - double(after50)) / double(after50);
    EXPECT_LE(std::abs(change), 0.10) << change * 100 << " %";
}

} // namespace
