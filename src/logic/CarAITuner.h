#pragma once
#include "logic/CarAI.h"

#include <optional>

class Simulation;

// The race page's developer tuner loop without a screen: races the opponent alone, one race after another
// with the same computer driver, until the tuner ends or a wall-clock budget runs out.
class CarAITuner {
public:
    struct Outcome {
        std::optional<CarAI::Result> result;
        bool found = false;
        int races = 0;
    };

    // TARGET: the trophy target tuned (its time comes from the track's lap times; none: the fastest race).
    // SECONDS <= 0: no budget, the tuner's own end only.
    static Outcome run(Simulation& SIM, int TARGET, double SECONDS);

    // One race of the opponent alone, from beginRace until its car stops running. A race still going after
    // MAX_FRAMES steps is ended there (its lap list stays short). False when it was cut off.
    static bool raceOpponent(Simulation& SIM, int MAX_FRAMES);
};
