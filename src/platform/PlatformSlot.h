#pragma once
#include "debug.h"

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace platform {

// A place in Platform for one platform piece (GPU context, audio, ...). The piece's own code fills it with
// the interface type it is reached through, so Platform need not know that type:
//   platform.audio.fill<audio::AudioBackend>(std::make_unique<audio::SdlMixerBackend>());
//   if (auto* audio = platform.audio.get<audio::AudioBackend>()) ...
class PlatformSlot {
public:
    PlatformSlot() = default;
    PlatformSlot(const PlatformSlot&) = delete;
    PlatformSlot& operator=(const PlatformSlot&) = delete;

    // Replaces what the slot held (the old piece is destroyed first) and returns the new one.
    template <class T> T& fill(std::unique_ptr<T> PIECE) {
        clear();
        T& piece = *PIECE;
        _piece = std::shared_ptr<void>(std::move(PIECE));
        _type = typeid(T);
        return piece;
    }

    // The piece as the type it was filled with; none when empty, and none (logged) when asked for another
    // type.
    template <class T> T* get() const {
        if (!_piece) return nullptr;
        if (_type != std::type_index(typeid(T))) {
            debug(std::string("PlatformSlot: holds ") + _type.name() + ", asked for " + typeid(T).name());
            return nullptr;
        }
        return static_cast<T*>(_piece.get());
    }

    bool empty() const { return !_piece; }
    void clear() {
        _piece.reset();
        _type = typeid(void);
    }

private:
    std::shared_ptr<void> _piece;
    std::type_index _type = typeid(void);
};

} // namespace platform
