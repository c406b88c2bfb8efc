#pragma once
// Base of every GPU handle. A handle belongs to one context: once that context is lost or the handle is
// disposed, its operations are logged no-ops, and disposing again is always safe.
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class GPUWorker;
class MainThreadQueue;

// What a context shares with the handles it made.
struct ContextShared {
    std::uint32_t generation = 0;
    bool lost = false;
    bool errorChecking = false;
    MainThreadQueue* queue = nullptr;
    std::shared_ptr<GPUWorker> worker;
};

class GPUResource {
public:
    virtual ~GPUResource() = default;
    GPUResource(const GPUResource&) = delete;
    GPUResource& operator=(const GPUResource&) = delete;

    // Releases the GPU object; safe on a lost context and when called again.
    void dispose();
    bool disposed() const { return _disposed; }
    std::uint32_t generation() const { return _shared->generation; }
    // The handle can still act: not disposed, and its context lives.
    bool usable() const { return !_disposed && !_shared->lost; }
    bool belongsTo(const ContextShared* SHARED) const { return _shared.get() == SHARED; }

protected:
    explicit GPUResource(std::shared_ptr<ContextShared> SHARED) : _shared(std::move(SHARED)) {}
    // Answers usable(), logging the refused OPERATION when not.
    bool check(std::string_view OPERATION) const;
    // Frees the GPU object; called once, by dispose(), and only while the context lives.
    virtual void release() = 0;

    std::shared_ptr<ContextShared> _shared;
    bool _disposed = false;
};

} // namespace platform
