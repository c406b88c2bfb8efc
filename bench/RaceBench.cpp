// Frames of the race simulation per second: one car, two cars, and a whole three-lap race.
#include "logic/GameData.h"
#include "logic/HeadlessRace.h"
#include "logic/Simulation.h"
#include "model/CarData.h"
#include "model/TrackData.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Fixed when the program is built, so the content and fixtures are found from any working
// directory.
const std::filesystem::path SOURCE = SKIDLOOP_SOURCE_DIR;

// A file that can't be opened gives an empty string, not an error.
std::string readText(const std::filesystem::path& FILE) {
    std::ifstream in(FILE, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything one simulation needs, kept alive together: track is given the address of car, and sim
// the address of track, so a Race should stay where it was made.
struct Race {
    CarData car{1, "ranger", 100, 0, "", "", "", "SKID|PITCH", ""};
    TrackData track{0, std::nullopt, "bench", 3, "", "", "", std::nullopt, nullptr, nullptr, &car, nullptr};
    std::unique_ptr<Simulation> sim;

    explicit Race(bool OPPONENT) {
        std::vector<SimCarData> records;
        GameData::parse(readText(SOURCE / "content/carData.csv"), records);
        // The car records are global state and have to be set before Simulation::make builds the
        // race.
        GameData::setData(records);
        track.data = readText(SOURCE / "tests/fixtures/race/golden.json");
        track.setGhostData("0,200,230,600,640,1100");
        sim = Simulation::make(&track);
        // sim stays null when the layout makes no race; users of Race check it before the first
        // step.
        if (!sim) return;
        sim->useAI(OPPONENT);
        if (OPPONENT) sim->targetCups(4);
    }
    ~Race() {
        // A member would be destroyed after this body, so sim is reset by hand to go before the
        // global car records do.
        sim.reset();
        GameData::reset();
    }
};

void stepFrames(benchmark::State& STATE, bool OPPONENT) {
    Race race(OPPONENT);
    if (!race.sim) {
        STATE.SkipWithError("the bench layout makes no race");
        return;
    }
    Simulation& sim = *race.sim;
    sim.beginRace();
    sim.car->acceleration(true);
    for (auto _ : STATE) {
        // Starting again after 1500 running frames keeps a long benchmark on the same stretch of
        // racing. The throttle is pressed again after each start, and the restart's cost is spread
        // over those frames.
        if (sim.car->runningFrames >= 1500) {
            sim.beginRace();
            sim.car->acceleration(true);
        }
        sim.step(false);
    }
    STATE.SetItemsProcessed(STATE.iterations());
}

void BM_RaceFramesOneCar(benchmark::State& STATE) {
    stepFrames(STATE, false);
}
BENCHMARK(BM_RaceFramesOneCar);

void BM_RaceFramesTwoCars(benchmark::State& STATE) {
    stepFrames(STATE, true);
}
BENCHMARK(BM_RaceFramesTwoCars);

void BM_WholeThreeLapRace(benchmark::State& STATE) {
    Race race(true);
    if (!race.sim) {
        STATE.SkipWithError("the bench layout makes no race");
        return;
    }
    const ThrottlePattern throttle = *ThrottlePattern::parse("50/12");
    int64_t frames = 0;
    for (auto _ : STATE) {
        const HeadlessRace::Result result = HeadlessRace::run(*race.sim, throttle);
        // The time shown is per race, while the items are simulated frames, so the rate can be set
        // beside the single-frame benchmarks.
        frames += result.frames;
        benchmark::DoNotOptimize(result.positionsHash);
    }
    STATE.SetItemsProcessed(frames);
}
BENCHMARK(BM_WholeThreeLapRace)->Unit(benchmark::kMillisecond);

} // namespace
