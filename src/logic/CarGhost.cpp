/*
 * Plays back a recorded throttle as the opponent's driver. Construction copies the toggle frames
 * into a queue, start() arms it with the throttle off, and each due step() uses up one frame and
 * flips the throttle. start() does not refill the queue, so replaying a record from its beginning
 * takes a new ghost.
 */
#include "logic/CarGhost.h"

#include "debug.h"
#include "logic/SimCar.h"
#include "utils/UtilsString.h"

#include <charconv>

namespace {
std::string joined(const std::deque<int>& FRAMES) {
    std::string text;
    for (size_t i = 0; i < FRAMES.size(); ++i)
        text += (i ? "," : "") + std::to_string(FRAMES[i]);
    return text;
}
} // namespace

CarGhost::CarGhost(const std::vector<int>* DATA) {
    if (DATA) {
        _frames.assign(DATA->begin(), DATA->end());
        debug("LOADED DATA FROM VECTOR: " + joined(_frames));
    } else {
        _frames.assign(1, 0);
        debug("NO DATA: " + joined(_frames));
    }
}

void CarGhost::start() {
    _throttle = false;
    _started = true;
    if (car) car->acceleration(false);
}

void CarGhost::stop() {
    _started = false;
    if (car) car->acceleration(false);
}

void CarGhost::step(int FRAME) {
    if (!_started || _frames.empty() || FRAME < _frames.front()) return;
    // One frame goes per call, so the frames 5,5 switch on at 5 and off at 6.
    _throttle = !_throttle;
    _frames.pop_front();
    if (car) car->acceleration(_throttle);
}

void CarGhost::destroy() {
    car = nullptr;
    sim = nullptr;
    _frames.clear();
}

std::optional<std::vector<int>> CarGhost::parseFrames(const std::string& TEXT) {
    std::vector<int> frames;
    const std::string all = UtilsString::trimWhitespaces(TEXT);
    if (all.empty()) return frames;
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(',', start);
        const std::string item = UtilsString::trimWhitespaces(
            all.substr(start, comma == std::string::npos ? comma : comma - start));
        int value = 0;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
        // An item must be used up to its end, so "12a" and the empty item after a closing comma
        // are refused; equal neighbours such as 5,5 pass.
        if (item.empty() || error != std::errc() || end != item.data() + item.size() || value < 0 ||
            (!frames.empty() && value < frames.back())) {
            debug("CarGhost.parseFrames(): \"" + item + "\" is not a ghost frame in \"" + TEXT + "\"");
            return std::nullopt;
        }
        frames.push_back(value);
        if (comma == std::string::npos) return frames;
        start = comma + 1;
    }
}
