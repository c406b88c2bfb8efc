#pragma once
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenOptions.h"
#include "platform/tween/TweenProperty.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::tween {

// The frame-driven tweening facility: numeric tweens and delayed calls, all advanced by update(), which the
// application's frame handler calls once per frame. Nothing here reads a clock, so while the handler is not
// registered (application inactive or paused) every tween waits.
//
// Targets are identified by an opaque pointer (the object the properties belong to): it keys overwrites and
// killTweensOf(). An owner must kill its tweens in destroy(), or pass TweenOptions::alive.
class Tweens {
public:
    static constexpr double FRAMES_PER_SECOND = 60.0;

    Tweens() = default;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Tweens the properties from their values at the start (when the delay ends) to VALUES.
    // A tween of zero length and no delay applies, and completes, before the call returns.
    TweenHandle to(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                   TweenOptions OPTIONS = {});
    // Sets the properties to VALUES at once, holds them through the delay, then tweens them back to the
    // values they had when the call was made.
    TweenHandle from(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                     TweenOptions OPTIONS = {});
    // Calls CALL once after DELAY (seconds, or frames with USE_FRAMES); never inside this call, even for 0.
    // OWNER, when given, lets killDelayedCallsTo() cancel it.
    TweenHandle delayedCall(double DELAY, std::function<void()> CALL, bool USE_FRAMES = false,
                            const void* OWNER = nullptr);

    // Ends a tween or delayed call without completing it; a stale or empty handle does nothing.
    void kill(TweenHandle HANDLE);
    // Ends every tween of TARGET without completing them (delayed calls are not tweens of an object).
    void killTweensOf(const void* TARGET);
    void killDelayedCallsTo(const void* OWNER);

    bool isActive(TweenHandle HANDLE) const;
    bool isTweening(const void* TARGET) const;

    // Advances everything by one frame, in creation order. What is created during the update starts with the
    // next one.
    void update();

    // Drops everything without callbacks (test reset).
    void clear();

private:
    struct Track {
        TweenProperty property;
        double start = 0.0;
        double end = 0.0;
    };
    struct Entry {
        std::uint64_t id = 0;
        const void* target = nullptr;
        bool isCall = false;
        bool isFrom = false;
        double delay = 0.0;    // frames
        double duration = 0.0; // frames
        double elapsed = 0.0;  // frames since creation
        bool started = false;  // start values taken
        bool rendered = false; // onStart has run
        bool dead = false;
        bool guarded = false;
        std::vector<Track> tracks;
        EaseFunction ease = Ease::DEFAULT;
        std::function<void()> onStart, onUpdate, onComplete;
        std::weak_ptr<const void> alive;
    };

    TweenHandle create(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                       TweenOptions OPTIONS, bool FROM);
    // Sets the properties for the entry's current time and runs its callbacks; completes it at the end.
    void render(const std::shared_ptr<Entry>& ENTRY);
    bool expired(const Entry& ENTRY) const;
    void sweep();

    std::vector<std::shared_ptr<Entry>> _entries;
    std::uint64_t _nextId = 1;
    int _updating = 0;
};

} // namespace platform::tween
