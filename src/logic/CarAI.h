#pragma once
#include "logic/ICarControl.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Tile;

// The computer driver: it alternates the throttle between on and off phases whose lengths (in steps) belong
// to the pair of road pieces under the car. With Simulation::USE_FAST_SIM on it is also the developer tuner,
// which races the opponent alone again and again and evolves the phase lengths toward the target's time.
class CarAI : public ICarControl {
public:
    // One throttle pattern: the on and off lengths of one piece-pair key.
    struct Params {
        Params(const std::string& ID, int TROPHY_TARGET);
        std::string id;
        int on = 1;
        int off = 0;
        std::string dump() const;
        void evolveCopy(const Params& FROM);
        // A fresh uniform draw above F mutates the lengths.
        void evolveRandom(const Params& FROM, double F);
    };

    // One set of driving data, and what a tuning race made of it.
    struct Result {
        Result(int TRACK_ID, int TROPHY_TARGET, int TROPHY_TIME);
        int trackId;
        int trophyTarget;
        int trophyTime;
        double carAngleOffMod = -0.06;
        double carPowerMod = -30;
        std::vector<Params> params;
        int crash = 0;
        int time = 0;
        std::vector<int> lapTimes;
        int generation = 0;

        // One entry per distinct piece-pair key of the simulation's road pieces, in track order.
        void init(const Simulation& SIM);
        // Applies a parsed driving-data object; null changes nothing. Keys the track lacks and entries
        // that are not numbers are logged and skipped.
        void build(const nlohmann::json* OBJ);
        void parse(const std::string& TEXT);
        const Params* getParam(const std::string& ID) const;
        std::string dump() const;
        void evolveCopy(const Result& FROM);
        void evolveRandom(const Result& FROM, double F);
        // How far the race time lies from the target's.
        int distance() const;

    private:
        void evolveFrom(const Result& FROM, std::optional<double> F);
    };

    // Uniform numbers in [0, 1). One source for every draw of the drivers and the tuner; tests seed it.
    using RandomSource = std::function<double()>;
    static void setRandom(RandomSource SOURCE);
    // The source in use, to put back after a seeded run.
    static RandomSource randomSource();
    // A seeded generator of our own, identical on every platform.
    static void seedRandom(std::uint64_t SEED);
    static double random();

    static constexpr int GENERATIONS = 100;
    static constexpr int PROMOTE = 4;
    static constexpr int CLONES = 15;
    static constexpr int FOUND_MS = 100;
    static constexpr double MUTATE_ABOVE = 0.8;
    static bool RUNNING;
    // The car modifiers the tuner's drivers race with (the defaults of new driving data unless set).
    static double TUNER_POWER_MOD;
    static double TUNER_ANGLE_OFF_MOD;
    // Where the tuner's "AI_best_" and "AI_done_" files go; empty: the platform's desktop folder.
    static std::filesystem::path OUTPUT_FOLDER;
    // Drawn once per run, 0 to 9999.
    static int fileNumber();
    // Test hook: a new file number is drawn on the next use.
    static void resetFileNumber();

    CarAI();
    ~CarAI() override;

    void targetCups(int TARGET) override { _trophyTarget = TARGET; }
    double carAngleOffMod() const override { return data ? data->carAngleOffMod : 0; }
    double carPowerMod() const override { return data ? data->carPowerMod : 0; }
    bool oppositeLane() const override { return true; }
    void stop() override;
    void start() override;
    void step(int FRAME) override;
    void crash() override;
    void destroy() override;
    void reset() override {}

    // The piece-pair key of a road piece and the one after it.
    static std::string key(const Tile& TILE, const Tile& NEXT);

    std::unique_ptr<Result> data;

    // Tuner state, readable for the headless tuning loop and tests.
    int generation() const { return _generation; }
    int iteration() const { return _iteration; }
    // The result the tuning ended with (found or best); none while it works.
    const std::optional<Result>& tuned() const { return _tuned; }
    bool found() const { return _found; }
    // Ends the tuning now with the best result raced so far (a time budget ran out).
    void finishTuning();
    // Whether a tuner result may be accepted: a whole race of the track's laps.
    bool complete(const Result& R) const;

private:
    void startTuner();
    void stopTuner();
    void nextGeneration();
    void done(const Result& BEST, bool FOUND);
    void sortByDistance(std::vector<Result>& LIST) const;
    static void append(const std::string& FILE, const std::string& LINE);

    int _trophyTarget = 0;
    bool _started = false;
    int _throttle = 0;
    int _generation = 0;
    int _iteration = 0;
    std::vector<Result> _population;
    std::vector<Result> _seeds;
    std::optional<Result> _tuned;
    bool _found = false;
    bool _missingPairLogged = false;
};
