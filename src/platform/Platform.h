#pragma once
#include "platform/Folders.h"
#include "platform/MainThreadQueue.h"
#include "platform/PlatformSlot.h"
#include "platform/Runtime.h"
#include "platform/TimerService.h"
#include "platform/store/KeyValueStore.h"
#include "platform/tween/Tweens.h"

#include <memory>
#include <string>

namespace platform {

// The one object game code reaches the platform through. The main class builds it over the desktop runtime,
// a test over FakeRuntime; while it lives, instance() gives it. The other platform pieces are put into their
// slots by whoever sets the platform up (see PlatformSlot); the destructor empties the slots before the
// runtime goes, so a GPU context is gone before its window.
class Platform {
public:
    Platform(std::unique_ptr<Runtime> RUNTIME, Folders FOLDERS);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The platform built last, until it is destroyed.
    static Platform* instance();

    Runtime& runtime() const { return *_runtime; }
    tween::Tweens& tweens() { return _tweens; }
    const Folders& folders() const { return _folders; }
    MainThreadQueue& tasks() const { return MainThreadQueue::instance(); }
    TimerService& timers() const { return TimerService::instance(); }

    // The key-value store NAME ("skid-loop") in the storage folder.
    std::unique_ptr<store::KeyValueStore> openStore(const std::string& NAME) const;

    PlatformSlot gpu;
    PlatformSlot raster;
    PlatformSlot audio;
    PlatformSlot native;
    PlatformSlot net;

private:
    std::unique_ptr<Runtime> _runtime;
    Folders _folders;
    tween::Tweens _tweens;
};

} // namespace platform
