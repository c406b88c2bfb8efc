#pragma once
// Where GPU contexts come from: one drawing surface (the game window's, or a fake). A context is requested
// with profile names in order of preference; the first one the device supports is created and announced
// through signalContextCreated, on the main-thread queue, never inside the request. After a loss the surface
// makes a new context for the same profile and announces it again.
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GPUContext.h"
#include "platform/gpu/GPUWorker.h"
#include "utils/Signal.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Platform;

class GPUSurface {
public:
    // "baselineExtended" (OpenGL 3.3 core) and "baseline" (OpenGL ES 3.0) are the names surfaces know.
    static constexpr std::string_view PROFILE_EXTENDED = "baselineExtended";
    static constexpr std::string_view PROFILE_BASELINE = "baseline";

    Signal<> signalContextCreated;
    // Surface errors as text, for the owner to log (for example: no profile could be created).
    Signal<std::string> signalError;
    // Where the surface sits on the screen, in native pixels.
    float x = 0;
    float y = 0;

    explicit GPUSurface(MainThreadQueue& QUEUE = MainThreadQueue::instance());
    virtual ~GPUSurface();
    GPUSurface(const GPUSurface&) = delete;
    GPUSurface& operator=(const GPUSurface&) = delete;

    // The surface in PLATFORM's gpu slot (put there by GLSurface::install or FakeGPUSurface::install); none
    // when the slot is empty.
    static GPUSurface* of(const Platform& PLATFORM);

    void requestContext(std::vector<std::string> PROFILES);
    // The current context; null before the first creation. After a loss, the lost one until the new one
    // is announced.
    const std::shared_ptr<GPUContext>& context() const { return _context; }
    // Drops the current context as a device would: handles go stale, and a new context follows.
    void loseContext();

protected:
    // A context for PROFILE, or null when this surface cannot make one; WHY says why.
    virtual std::shared_ptr<GPUContext>
    createContext(const std::string& PROFILE, std::shared_ptr<ContextShared> SHARED, std::string& WHY) = 0;
    // Drops the current context without re-creating it (the owner goes away; the destructor does it too).
    void shutdown();

    MainThreadQueue& _queue;

private:
    void create(std::vector<std::string> PROFILES);
    void adopt(std::shared_ptr<GPUContext> CONTEXT);

    std::shared_ptr<GPUContext> _context;
    std::shared_ptr<GPUWorker> _worker;
    std::shared_ptr<bool> _alive;
    std::uint32_t _generation = 0;
    bool _pending = false;
};

} // namespace platform
