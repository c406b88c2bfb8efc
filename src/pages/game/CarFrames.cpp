/*
 * Turns headings into direction frames and gathers a car atlas's numbered textures into sets for
 * lookup by index. The set readers build on readSet, which stops at the first gap in the
 * numbering; readLoop and readBoost then arrange its frames for playback, and advanceLoop picks
 * the entry to show. Short sets do not stop drawing: checkSize collects the shortfalls and report
 * logs them together.
 */
#include "pages/game/CarFrames.h"

#include "debug.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

CarFrames::Direction CarFrames::fromHeading(double W) {
    // The remainder lies between -360 and 360, so subtracting it from 405 (45 plus a full turn)
    // stays positive and theta falls in 0 to 360. Heading 0 gives theta 45 and frame 22; 3π/4
    // gives theta 270, f 135 and so frame 45 mirrored.
    const double d = std::fmod(W, 2 * std::numbers::pi) * 180 / std::numbers::pi;
    const double theta = std::fmod(405 - d, 360.0);
    // Exact frame edges (3π/4 gives 270) must not fall a frame short through the conversion's last bit.
    int f = static_cast<int>(std::floor(theta / 2 + 1e-9));
    // The added 1e-9 can lift a theta just below 360 to 180, which is frame 0 again.
    if (f >= 180) f = 0;
    if (f > 90) return {180 - f, true};
    return {f, false};
}

std::string CarFrames::textureName(const std::string& PREFIX, int N) {
    return PREFIX + (N < 10 ? "0" : "") + std::to_string(N);
}

std::shared_ptr<GPUTexture> CarFrames::Set::at(int INDEX) const {
    if (_frames.empty()) return nullptr;
    if (INDEX < 0) return _frames.front();
    if (INDEX >= size()) return _frames.back();
    return _frames[static_cast<std::size_t>(INDEX)];
}

CarFrames::Set CarFrames::readSet(const GPUAtlas* ATLAS, const std::string& PREFIX) {
    std::vector<std::shared_ptr<GPUTexture>> frames;
    if (!ATLAS) return Set{};
    for (int n = 0; n < ATLAS->texturesCount; ++n) {
        const std::string name = textureName(PREFIX, n);
        if (!ATLAS->hasTexture(name)) break;
        frames.push_back(ATLAS->getTexture(name));
    }
    return Set{std::move(frames)};
}

CarFrames::Set CarFrames::readLoop(const GPUAtlas* ATLAS, const std::string& PREFIX) {
    const Set once = readSet(ATLAS, PREFIX);
    std::vector<std::shared_ptr<GPUTexture>> frames;
    for (int i = 0; i < once.size(); ++i)
        frames.push_back(once.at(i));
    // Starts at the last frame again, so three frames play 0 1 2 2 1 0 and both end frames show
    // twice in a row, frame 0 across the wrap.
    for (int i = once.size() - 1; i >= 0; --i)
        frames.push_back(once.at(i));
    return Set{std::move(frames)};
}

CarFrames::Set CarFrames::readBoost(const GPUAtlas* ATLAS, const std::string& SMALL, const std::string& BIG) {
    const Set small = readSet(ATLAS, SMALL), big = readSet(ATLAS, BIG);
    std::vector<std::shared_ptr<GPUTexture>> frames;
    for (int f = 0; f < std::min(small.size(), big.size()); ++f) {
        frames.push_back(small.at(f));
        frames.push_back(big.at(f));
    }
    return Set{std::move(frames)};
}

int CarFrames::advanceLoop(double& COUNTER, double STEP, int ENTRIES) {
    if (ENTRIES <= 0) return 0;
    // The fraction stays in COUNTER between calls: with 6 entries, 5.8 plus 0.4 wraps to 0.2 and
    // shows entry 0.
    COUNTER = std::fmod(COUNTER + STEP, ENTRIES);
    // Steps such as 0.4 reach whole entries a bit short in binary: do not hold an entry a step too long.
    const int i = static_cast<int>(std::floor(COUNTER + 1e-9));
    // A counter within 1e-9 of ENTRIES rounds up to one past the end, which is the first entry
    // again.
    return i >= ENTRIES ? 0 : i;
}

void CarFrames::checkSize(const Set& SET, int WANTED, const std::string& NAME,
                          std::vector<std::string>& PROBLEMS) {
    if (SET.size() >= WANTED) return;
    PROBLEMS.push_back("\"" + NAME + "\" has " + std::to_string(SET.size()) + " of " +
                       std::to_string(WANTED));
}

void CarFrames::report(const std::string& WHO, int CAR_ID, const std::vector<std::string>& PROBLEMS) {
    if (PROBLEMS.empty()) return;
    std::string line = WHO + ": car " + std::to_string(CAR_ID) + " is short of frames (";
    for (std::size_t i = 0; i < PROBLEMS.size(); ++i)
        line += (i ? "; " : "") + PROBLEMS[i];
    debug(line + "); its last frame stands in for the missing ones");
}

// The reference points into a static table, so it stays valid for callers to keep; an id without a
// row gets the shared default of kind NONE.
const CarExtras& CarExtras::forCar(int ID) {
    using K = CarExtras::Kind;
    static const std::map<int, CarExtras> table = {
        {4, {K::DECOR, "lights/lights_000", "", 0, 0, 0, false, false}},
        {13, {K::LOOP, "antena_000", "", 26, -18, 1, false, false}},
        {14, {K::BOOST, "boost0_000", "boost1_000", 0, 0, 0, false, false}},
        {17, {K::BOOST, "fire_000", "fire_big_000", 0, 0, 0, false, false}},
        {18, {K::LOOP, "luc_000", "", 20, -30, 2, false, false}},
        {19, {K::DECOR, "jadro/jadro_000", "", 12, -13, 0, true, false}},
        {20, {K::LOOP, "wake/wake_000", "", 60, 0, 0.4, false, true}},
        {21, {K::LOOP, "wake/wake_000", "", 40, 0, 0.4, false, true}},
    };
    static const CarExtras none;
    const auto it = table.find(ID);
    return it == table.end() ? none : it->second;
}
