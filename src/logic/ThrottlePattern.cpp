/*
 * Turns a text into a throttle script and answers, for a given frame, whether the throttle is
 * held. Parsing picks one of four kinds and fills only the numbers that kind needs; at() then
 * works from the frame alone and keeps no state, so frames may be asked in any order.
 */
#include "logic/ThrottlePattern.h"

#include "debug.h"
#include "logic/CarGhost.h"
#include "utils/UtilsString.h"

#include <algorithm>
#include <charconv>

namespace {
// The number must fill the trimmed text: "50" passes, while "50x", "-5" and a value too large for
// int fail. VALUE may be changed even on failure.
bool wholeNumber(const std::string& TEXT, int& VALUE) {
    const std::string t = UtilsString::trimWhitespaces(TEXT);
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), VALUE);
    return !t.empty() && error == std::errc() && end == t.data() + t.size() && VALUE >= 0;
}
} // namespace

std::optional<ThrottlePattern> ThrottlePattern::parse(const std::string& TEXT) {
    const std::string text = UtilsString::trimWhitespaces(TEXT);
    ThrottlePattern pattern;
    if (text == "hold") return pattern;
    if (text == "off") {
        pattern._kind = Kind::off;
        return pattern;
    }
    if (const size_t slash = text.find('/'); slash != std::string::npos) {
        // One side may be 0, but not both, since at() divides by their sum.
        if (!wholeNumber(text.substr(0, slash), pattern._on) ||
            !wholeNumber(text.substr(slash + 1), pattern._off) || pattern._on + pattern._off == 0) {
            debug("ThrottlePattern: \"" + TEXT + "\" is not ON/OFF frame counts");
            return std::nullopt;
        }
        pattern._kind = Kind::cycle;
        return pattern;
    }
    auto frames = CarGhost::parseFrames(text);
    if (!frames || frames->empty()) {
        debug("ThrottlePattern: \"" + TEXT + "\" is not hold, off, ON/OFF or a list of frames");
        return std::nullopt;
    }
    return toggles(std::move(*frames));
}

ThrottlePattern ThrottlePattern::toggles(std::vector<int> FRAMES) {
    ThrottlePattern pattern;
    pattern._kind = Kind::toggles;
    pattern._frames = std::move(FRAMES);
    return pattern;
}

bool ThrottlePattern::at(int FRAME) const {
    switch (_kind) {
    case Kind::hold:
        return true;
    case Kind::off:
        return false;
    case Kind::cycle:
        // With 50/12 the period is 62: frame 49 is held, 50 to 61 are released and 62 is held
        // again.
        return FRAME % (_on + _off) < _on;
    case Kind::toggles:
        break;
    }
    // Counts the toggles up to and including FRAME; odd means held. For {0, 100, 160}, frame 99
    // gives 1 (held) and frame 100 gives 2 (released). The binary search needs ascending frames.
    const auto passed = std::upper_bound(_frames.begin(), _frames.end(), FRAME) - _frames.begin();
    return passed % 2 == 1;
}
