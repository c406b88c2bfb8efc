/*
 * Takes an upload through assembly and then the backend's link(), keeping the outcome in _ready
 * and _error.
 */
#include "platform/gpu/Program.h"

#include "platform/gpu/GPULog.h"

namespace platform {

bool Program::upload(std::string_view VERTEX, std::string_view FRAGMENT) {
    if (!check("Program.upload")) return false;
    // Reset before the attempt, so a failed upload also disables a program that was ready.
    _ready = false;
    _error.clear();
    _assembled = ShaderAssembler::assemble(VERTEX, FRAGMENT);
    if (!_assembled.ok) {
        _error = _assembled.error;
    } else if (!link(_assembled, _error)) {
        if (_error.empty()) _error = "link failed";
    } else {
        _ready = true;
        return true;
    }
    gpuLog("Program.upload: " + _error);
    return false;
}

} // namespace platform
