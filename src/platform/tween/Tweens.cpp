/*
 * Runs tweens and delayed calls as entries in one list, with time counted in frames. to(), from()
 * and delayedCall() append an entry; each update() ages the live entries by one frame and, once
 * the delay has passed, makes the delayed call or hands the tween to render(), which writes the
 * properties and runs the callbacks. Ending an entry only marks it dead. sweep() erases dead
 * entries, but only while _updating is 0, because callbacks may call back into these methods
 * during the loop.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace platform::tween {

namespace {

// Seconds become frames at 60 a second; 0.2 s must be exactly 12 frames, not 12.000000000000002.
double toFrames(double VALUE, bool USE_FRAMES) {
    double frames = USE_FRAMES ? VALUE : VALUE * Tweens::FRAMES_PER_SECOND;
    if (!(frames > 0.0)) return 0.0; // negative or NaN: no wait
    double whole = std::round(frames);
    if (std::fabs(frames - whole) < 1e-9) return whole;
    return frames;
}

// Tells a weak_ptr that was never given an owner from one whose owner is gone; expired() is true
// for both, so without this test a tween with no alive option would be dropped at once.
bool weakIsUnset(const std::weak_ptr<const void>& WEAK) {
    std::weak_ptr<const void> none;
    return !WEAK.owner_before(none) && !none.owner_before(WEAK);
}

} // namespace

TweenHandle Tweens::to(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                       TweenOptions OPTIONS) {
    return create(TARGET, DURATION, std::move(VALUES), std::move(OPTIONS), false);
}

TweenHandle Tweens::from(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                         TweenOptions OPTIONS) {
    return create(TARGET, DURATION, std::move(VALUES), std::move(OPTIONS), true);
}

TweenHandle Tweens::create(const void* TARGET, double DURATION, std::vector<TweenValue> VALUES,
                           TweenOptions OPTIONS, bool FROM) {
    // Ends the old tweens before any value is read, so a from-tween records the properties where
    // those tweens left them. A tween with a null target is never overwritten.
    if (OPTIONS.overwrite && TARGET != nullptr) killTweensOf(TARGET);

    auto entry = std::make_shared<Entry>();
    entry->id = _nextId++;
    entry->target = TARGET;
    entry->isFrom = FROM;
    entry->delay = toFrames(OPTIONS.delay, OPTIONS.useFrames);
    entry->duration = toFrames(DURATION, OPTIONS.useFrames);
    entry->ease = OPTIONS.ease != nullptr ? OPTIONS.ease : Ease::DEFAULT;
    entry->onStart = std::move(OPTIONS.onStart);
    entry->onUpdate = std::move(OPTIONS.onUpdate);
    entry->onComplete = std::move(OPTIONS.onComplete);
    entry->guarded = !weakIsUnset(OPTIONS.alive);
    entry->alive = std::move(OPTIONS.alive);
    if (expired(*entry)) return {};

    for (TweenValue& value : VALUES) {
        if (!value.property.get || !value.property.set) continue;
        Track track{std::move(value.property), 0.0, value.value};
        if (FROM) {
            // The start values show at once and hold through the delay.
            track.start = value.value;
            // Read before the setter runs, or the end would equal the start.
            track.end = track.property.get();
            track.property.set(track.start);
        }
        entry->tracks.push_back(std::move(track));
    }
    // Keeps update() from replacing these start values with the current ones when the delay ends.
    if (FROM) entry->started = true;

    TweenHandle handle(entry->id);
    // Listed before render() so that kills and isTweening() called from its callbacks find the
    // entry; the local pointer keeps it alive if such a call sweeps it out of the list.
    _entries.push_back(entry);
    if (entry->delay == 0.0) {
        if (!entry->started) {
            for (Track& track : entry->tracks)
                track.start = track.property.get();
            entry->started = true;
        }
        // A tween with length waits for update(): a 12-frame one is at 1/12 of its progress after
        // the first update and ends on the twelfth.
        if (entry->duration == 0.0) render(entry);
    }
    if (_updating == 0) sweep();
    return handle;
}

TweenHandle Tweens::delayedCall(double DELAY, std::function<void()> CALL, bool USE_FRAMES,
                                const void* OWNER) {
    if (!CALL) return {};
    auto entry = std::make_shared<Entry>();
    entry->id = _nextId++;
    entry->target = OWNER;
    entry->isCall = true;
    entry->delay = toFrames(DELAY, USE_FRAMES);
    entry->onComplete = std::move(CALL);
    _entries.push_back(entry);
    return TweenHandle(entry->id);
}

bool Tweens::expired(const Entry& ENTRY) const {
    return ENTRY.guarded && ENTRY.alive.expired();
}

void Tweens::render(const std::shared_ptr<Entry>& ENTRY) {
    Entry& e = *ENTRY;
    // Zero length counts as finished, which also avoids dividing by zero. With a delay of 6 and a
    // duration of 12, the sixth update gives t = 0 and the eighteenth t = 1.
    double t = e.duration > 0.0 ? (e.elapsed - e.delay) / e.duration : 1.0;
    bool last = t >= 1.0;
    if (!e.rendered) {
        e.rendered = true;
        if (e.onStart) e.onStart();
        if (e.dead) return;
    }
    // The last step writes the end value itself, so rounding or a curve that misses 1 leaves no
    // remainder.
    if (last) {
        for (Track& track : e.tracks)
            track.property.set(track.end);
    } else {
        double eased = e.ease(std::max(0.0, t));
        for (Track& track : e.tracks)
            track.property.set(track.start + (track.end - track.start) * eased);
    }
    if (e.dead) return;
    if (e.onUpdate) e.onUpdate();
    // A kill or an overwrite from inside the update ends the tween without its completion.
    if (e.dead || !last) return;
    e.dead = true;
    if (e.onComplete) e.onComplete();
}

void Tweens::update() {
    ++_updating;
    // Fixing the count leaves out entries that callbacks append. Nothing is erased while _updating
    // is above 0, so these indexes stay valid even when an append reallocates the vector.
    const std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The copy keeps the entry alive while its own callbacks kill it or clear the list.
        std::shared_ptr<Entry> entry = _entries[i];
        if (entry->dead) continue;
        if (expired(*entry)) {
            entry->dead = true;
            continue;
        }
        entry->elapsed += 1.0;
        if (entry->elapsed < entry->delay) continue;
        if (entry->isCall) {
            entry->dead = true;
            entry->onComplete();
            continue;
        }
        if (!entry->started) {
            for (Track& track : entry->tracks)
                track.start = track.property.get();
            entry->started = true;
        }
        render(entry);
    }
    --_updating;
    if (_updating == 0) sweep();
}

void Tweens::kill(TweenHandle HANDLE) {
    if (HANDLE.empty()) return;
    for (auto& entry : _entries) {
        if (entry->id == HANDLE._id) entry->dead = true;
    }
    if (_updating == 0) sweep();
}

void Tweens::killTweensOf(const void* TARGET) {
    if (TARGET == nullptr) return;
    for (auto& entry : _entries) {
        // Delayed calls keep their owner in the same target field, so isCall has to separate the
        // two kinds.
        if (!entry->isCall && entry->target == TARGET) entry->dead = true;
    }
    if (_updating == 0) sweep();
}

void Tweens::killDelayedCallsTo(const void* OWNER) {
    if (OWNER == nullptr) return;
    for (auto& entry : _entries) {
        if (entry->isCall && entry->target == OWNER) entry->dead = true;
    }
    if (_updating == 0) sweep();
}

bool Tweens::isActive(TweenHandle HANDLE) const {
    if (HANDLE.empty()) return false;
    return std::any_of(_entries.begin(), _entries.end(),
                       [&](const auto& ENTRY) { return ENTRY->id == HANDLE._id && !ENTRY->dead; });
}

bool Tweens::isTweening(const void* TARGET) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const auto& ENTRY) {
        return !ENTRY->isCall && !ENTRY->dead && ENTRY->target == TARGET;
    });
}

void Tweens::clear() {
    for (auto& entry : _entries)
        entry->dead = true;
    if (_updating == 0) sweep();
}

void Tweens::sweep() {
    std::erase_if(_entries, [](const auto& ENTRY) { return ENTRY->dead; });
}

} // namespace platform::tween
