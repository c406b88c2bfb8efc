#pragma once
#include <optional>
#include <string>
#include <vector>

// A scripted finger for headless races: whether the throttle is held in the step with a given frame count.
// Texts: "hold" (all race), "off" (never), "ON/OFF" (held ON frames, released OFF frames, repeated, e.g.
// "50/12"), or frames at which the throttle toggles, starting released, as a ghost lists them
// ("0,100,160").
class ThrottlePattern {
public:
    // None (logged) for a text that is none of these.
    static std::optional<ThrottlePattern> parse(const std::string& TEXT);
    static ThrottlePattern toggles(std::vector<int> FRAMES);

    // Whether the throttle is held for the step whose frame count before counting is FRAME.
    bool at(int FRAME) const;

private:
    enum class Kind { hold, off, cycle, toggles };
    Kind _kind = Kind::hold;
    int _on = 0, _off = 0;
    std::vector<int> _frames;
};
