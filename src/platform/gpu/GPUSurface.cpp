/*
 * Turns a list of profile names into a live GPU context and replaces it after a loss. A request is
 * posted to the main-thread queue; create() then tries the profiles in order and gives the first
 * success to adopt(), which disposes of the previous context and signals the new one. A disposal
 * that asks for re-creation comes back through the same queue into create() with that one profile.
 * Posted jobs hold a weak pointer to _alive, so they do nothing once the surface is gone.
 */
#include "platform/gpu/GPUSurface.h"

#include "platform/Platform.h"
#include "platform/gpu/GPULog.h"

namespace platform {

GPUSurface::GPUSurface(MainThreadQueue& QUEUE)
    : _queue(QUEUE), _worker(std::make_shared<GPUWorker>()), _alive(std::make_shared<bool>(true)) {}

GPUSurface::~GPUSurface() {
    *_alive = false;
    shutdown();
}

void GPUSurface::shutdown() {
    if (_context) {
        // Detached first, so this disposal cannot queue a replacement.
        _context->_onDispose = nullptr;
        _context->dispose(false);
    }
}

GPUSurface* GPUSurface::of(const Platform& PLATFORM) {
    return PLATFORM.gpu.get<GPUSurface>();
}

void GPUSurface::requestContext(std::vector<std::string> PROFILES) {
    if (_pending) {
        gpuLog("requestContext ignored: a request is under way");
        return;
    }
    _pending = true;
    std::weak_ptr<bool> alive = _alive;
    _queue.post([this, alive, PROFILES = std::move(PROFILES)]() mutable {
        if (alive.expired()) return;
        create(std::move(PROFILES));
    });
}

void GPUSurface::create(std::vector<std::string> PROFILES) {
    // Cleared before the attempts, so a handler of either signal below can already request again.
    _pending = false;
    std::string why;
    for (const std::string& profile : PROFILES) {
        auto shared = std::make_shared<ContextShared>();
        // A failed profile does not use up a number: with _generation at 3, each attempt carries 4
        // until one succeeds.
        shared->generation = _generation + 1;
        shared->queue = &_queue;
        shared->worker = _worker;
        std::string reason;
        std::shared_ptr<GPUContext> context = createContext(profile, shared, reason);
        if (context) {
            ++_generation;
            adopt(std::move(context));
            return;
        }
        why += (why.empty() ? "" : "; ") + profile + ": " + reason;
    }
    signalError.dispatch("no GPU context could be created (" + (why.empty() ? "no profile given" : why) +
                         ")");
}

void GPUSurface::adopt(std::shared_ptr<GPUContext> CONTEXT) {
    if (_context) {
        _context->_onDispose = nullptr;
        _context->dispose(false);
    }
    _context = std::move(CONTEXT);
    std::weak_ptr<bool> alive = _alive;
    std::string profile = _context->profile();
    MainThreadQueue* queue = &_queue;
    _context->_onDispose = [this, queue, alive, profile](bool RECREATE) {
        if (!RECREATE || alive.expired()) return;
        // Queued rather than called, so _context is not replaced in the middle of its own
        // dispose().
        queue->post([this, alive, profile] {
            if (alive.expired()) return;
            create({profile});
        });
    };
    signalContextCreated.dispatch();
}

void GPUSurface::loseContext() {
    if (_context) _context->dispose(true);
}

} // namespace platform
