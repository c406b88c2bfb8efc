#pragma once
// What the race's car layers and the start overlay's car icon share: the direction frame of a heading, the
// texture sets of a car atlas (body, brake lights, decor, looping animation, boost flames) and the per-car
// extras of the race layers.
//
// A car is drawn from 91 frames over half a turn in 2-degree steps; the other half is the same frames
// mirrored. Frame 0 has the nose down the screen, 45 to the left, 90 up.
#include "core/GPUAtlas.h"
#include "core/GPUTexture.h"

#include <memory>
#include <string>
#include <vector>

class CarFrames {
public:
    static constexpr int FRAMES = 91;

    struct Direction {
        int frame = 0;
        bool mirrored = false;
        bool operator==(const Direction&) const = default;
    };

    // The frame angle is 45 degrees minus the heading, in 2-degree frames; frames 0 and 90 are never
    // mirrored. W in radians, any sign and size.
    static Direction fromHeading(double W);

    // PREFIX followed by N with at least two digits: "car_000" and 7 give "car_00007".
    static std::string textureName(const std::string& PREFIX, int N);

    // A list of frames looked up by index. A short list answers its last frame for any index past its end,
    // and an empty one answers null.
    class Set {
    public:
        Set() = default;
        explicit Set(std::vector<std::shared_ptr<GPUTexture>> FRAMES) : _frames(std::move(FRAMES)) {}
        std::shared_ptr<GPUTexture> at(int INDEX) const;
        int size() const { return static_cast<int>(_frames.size()); }
        bool empty() const { return _frames.empty(); }
        void clear() { _frames.clear(); }

    private:
        std::vector<std::shared_ptr<GPUTexture>> _frames;
    };

    // PREFIX + 0, PREFIX + 1, ... up to the first missing name (and never past the atlas's texture count).
    static Set readSet(const GPUAtlas* ATLAS, const std::string& PREFIX);
    // The frames, then the same frames backwards: 2m entries for m frames.
    static Set readLoop(const GPUAtlas* ATLAS, const std::string& PREFIX);
    // Small and big flame interleaved per frame: entry 2f is frame f's small flame, 2f + 1 its big one. Stops
    // at the first frame number that lacks either.
    static Set readBoost(const GPUAtlas* ATLAS, const std::string& SMALL, const std::string& BIG);

    // Advances a looping animation's COUNTER by STEP, round ENTRIES, and answers the entry to show.
    static int advanceLoop(double& COUNTER, double STEP, int ENTRIES);

    // Appends to PROBLEMS a note when SET has fewer than WANTED entries.
    static void checkSize(const Set& SET, int WANTED, const std::string& NAME,
                          std::vector<std::string>& PROBLEMS);
    // One log line for a car whose sets fall short, naming each; nothing when PROBLEMS is empty.
    static void report(const std::string& WHO, int CAR_ID, const std::vector<std::string>& PROBLEMS);
};

// The race layers' extras by car id; offsets in design pixels (times Engine::SCALE when used).
struct CarExtras {
    enum class Kind { NONE, DECOR, LOOP, BOOST };
    Kind kind = Kind::NONE;
    std::string prefix;
    // The big flame's prefix (boost only).
    std::string prefixBig;
    double offsetX = 0;
    double offsetY = 0;
    // Loop entries per position update.
    double step = 0;
    // Decor drawn at the offset (the sail) rather than on the body.
    bool atOffset = false;
    // Loop drawn behind the body and shown only under throttle (the boats' wake).
    bool behind = false;

    static const CarExtras& forCar(int ID);
};
