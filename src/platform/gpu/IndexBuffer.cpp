/*
 * Checks an index upload, mirrors it in _shadow and passes it on to the backend's upload().
 */
#include "platform/gpu/IndexBuffer.h"

#include "platform/gpu/GPULog.h"

#include <algorithm>
#include <string>

namespace platform {

void IndexBuffer::uploadFromVector(std::span<const std::uint32_t> DATA, int START_OFFSET, int COUNT) {
    if (!check("IndexBuffer.uploadFromVector")) return;
    if (START_OFFSET < 0 || COUNT < 0 || START_OFFSET + COUNT > _numIndices ||
        DATA.size() < static_cast<size_t>(COUNT)) {
        gpuLog("IndexBuffer.uploadFromVector: " + std::to_string(COUNT) + " indices at " +
               std::to_string(START_OFFSET) + " from " + std::to_string(DATA.size()) +
               " do not fit a buffer of " + std::to_string(_numIndices));
        return;
    }
    if (COUNT == 0) return;
    // The mirror lets the maximum be taken over the whole buffer, so it can also fall: overwriting
    // the 9 in {0, 9, 2} with 1 brings it down to 2.
    std::copy_n(DATA.begin(), COUNT, _shadow.begin() + START_OFFSET);
    // Untouched entries hold 0, which every stream has once anything is drawn.
    _maxIndex = *std::max_element(_shadow.begin(), _shadow.end());
    upload(DATA.data(), START_OFFSET, COUNT);
}

} // namespace platform
