#pragma once
#include "logic/ICarControl.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

// Replays the throttle of the player's record: it starts with the throttle off and toggles it at each
// recorded frame, at most one frame per step.
class CarGhost : public ICarControl {
public:
    // DATA: the record's frames, copied; none gives the single frame 0 (full throttle all race).
    explicit CarGhost(const std::vector<int>* DATA);

    void targetCups(int /*TARGET*/) override {}
    double carAngleOffMod() const override { return 0; }
    double carPowerMod() const override { return 0; }
    bool oppositeLane() const override { return false; }
    void stop() override;
    void start() override;
    void step(int FRAME) override;
    void crash() override {}
    void destroy() override;

    // Reads a ghost text ("0,100,160") strictly: whole decimal numbers, not below 0, not falling, separated
    // by ","; blanks around them are allowed. None (logged) for anything else; the empty text is no frames.
    static std::optional<std::vector<int>> parseFrames(const std::string& TEXT);

private:
    bool _started = false;
    bool _throttle = false;
    std::deque<int> _frames;
};
