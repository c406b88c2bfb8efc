/*
 * Checks a vertex range against the buffer's size and the supplied floats before the concrete
 * buffer's upload() sees it.
 */
#include "platform/gpu/VertexBuffer.h"

#include "platform/gpu/GPULog.h"

#include <string>

namespace platform {

void VertexBuffer::uploadFromVector(std::span<const float> DATA, int START_VERTEX, int NUM_VERTICES) {
    if (!check("VertexBuffer.uploadFromVector")) return;
    // With 100 vertices of 5 floats, 4 vertices at 96 need 20 floats and just fit; at 97 they are
    // refused.
    if (START_VERTEX < 0 || NUM_VERTICES < 0 || START_VERTEX + NUM_VERTICES > _numVertices ||
        DATA.size() < static_cast<size_t>(NUM_VERTICES) * _dataPerVertex) {
        gpuLog("VertexBuffer.uploadFromVector: " + std::to_string(NUM_VERTICES) + " vertices at " +
               std::to_string(START_VERTEX) + " from " + std::to_string(DATA.size()) +
               " floats do not fit a buffer of " + std::to_string(_numVertices) + " x " +
               std::to_string(_dataPerVertex));
        return;
    }
    if (NUM_VERTICES > 0) upload(DATA.data(), START_VERTEX, NUM_VERTICES);
}

} // namespace platform
