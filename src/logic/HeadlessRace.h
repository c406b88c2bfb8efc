#pragma once
#include "logic/ThrottlePattern.h"

#include <cstdint>
#include <functional>
#include <vector>

class Simulation;
class SimCar;

// Runs one race without a screen as the race page does: the first press begins it, laps are counted by the
// lap signal (cumulative milliseconds), a car with a driver stops at the track's laps, and the race ends when
// the player's car has run them. A race that has not ended after MAX_FRAMES steps is ended there.
class HeadlessRace {
public:
    struct CarResult {
        std::vector<int> lapTimes;
        int crashes = 0;
        // Steps raced until its last lap (or until the race was cut off).
        int frames = 0;
        bool finished = false;
    };
    struct Result {
        CarResult player;
        CarResult opponent;
        bool opponentRaced = false;
        std::vector<int> ghost;
        int frames = 0;
        // FNV-1a over the bits of both cars' positions after every step: equal races give equal hashes.
        std::uint64_t positionsHash = 14695981039346656037ull;
    };

    static constexpr int MAX_FRAMES = 60 * 60 * 10;

    // AFTER_STEP, when given, sees the simulation after every step.
    static Result run(Simulation& SIM, const ThrottlePattern& PLAYER,
                      int MAX_FRAMES = HeadlessRace::MAX_FRAMES,
                      const std::function<void(const Simulation&)>& AFTER_STEP = nullptr);

    // The race page's lap handler: counts the lap and its time, and ends the car's race at the track's laps.
    static void onLap(Simulation& SIM, SimCar* CAR);
};
