#pragma once
#include "platform/gpu/GPUResource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Triangle indices, 32 bits wide, so a layer's sprite count is not bounded by the index type.
class IndexBuffer : public GPUResource {
public:
    int numIndices() const { return _numIndices; }
    // The largest index uploaded so far (-1 before any), which draws check against the bound streams.
    std::int64_t maxIndex() const { return _maxIndex; }

    // Writes COUNT indices from the start of DATA at START_OFFSET; out-of-range calls are logged and change
    // nothing.
    void uploadFromVector(std::span<const std::uint32_t> DATA, int START_OFFSET, int COUNT);

protected:
    IndexBuffer(std::shared_ptr<ContextShared> SHARED, int NUM_INDICES)
        : GPUResource(std::move(SHARED)), _numIndices(NUM_INDICES), _shadow(NUM_INDICES, 0) {}
    virtual void upload(const std::uint32_t* DATA, int START_OFFSET, int COUNT) = 0;

private:
    int _numIndices;
    std::vector<std::uint32_t> _shadow;
    std::int64_t _maxIndex = -1;
};

} // namespace platform
