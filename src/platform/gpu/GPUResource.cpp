/*
 * Ends a handle's life once and turns away operations on a handle that is disposed or whose
 * context is lost.
 */
#include "platform/gpu/GPUResource.h"

#include "platform/gpu/GPULog.h"

#include <string>

namespace platform {

void GPUResource::dispose() {
    if (_disposed) return;
    // Set before release(), so a dispose() reached from inside it returns at once.
    _disposed = true;
    if (!_shared->lost) release();
}

bool GPUResource::check(std::string_view OPERATION) const {
    if (_disposed) {
        gpuLog(std::string(OPERATION) + " ignored: the handle was disposed");
        return false;
    }
    if (_shared->lost) {
        gpuLog(std::string(OPERATION) + " ignored: the handle belongs to a lost context (generation " +
               std::to_string(_shared->generation) + ")");
        return false;
    }
    return true;
}

} // namespace platform
