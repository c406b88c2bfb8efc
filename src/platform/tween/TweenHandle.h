#pragma once
#include <cstdint>

namespace platform::tween {

// Names one tween or delayed call for kill(); a default handle names nothing. Stale handles are harmless.
class TweenHandle {
public:
    TweenHandle() = default;
    bool empty() const { return _id == 0; }
    bool operator==(const TweenHandle&) const = default;

private:
    friend class Tweens;
    explicit TweenHandle(std::uint64_t ID) : _id(ID) {}
    std::uint64_t _id = 0;
};

} // namespace platform::tween
