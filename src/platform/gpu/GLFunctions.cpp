/*
 * Looks up each listed OpenGL function by name in the current SDL context and stores its address,
 * giving up at the first one that is missing.
 */
#include "platform/gpu/GLFunctions.h"

#include <SDL2/SDL.h>

namespace platform {

bool GLFunctions::load(std::string& MISSING) {
// For the GetIntegerv row, "gl" #NAME joins into "glGetIntegerv", used for both lookup and error.
#define SKIDLOOP_GL_LOAD(TYPE, NAME)                                                                         \
    NAME = reinterpret_cast<TYPE>(SDL_GL_GetProcAddress("gl" #NAME));                                        \
    if (!NAME) {                                                                                             \
        MISSING = "gl" #NAME;                                                                                \
        return false;                                                                                        \
    }
    SKIDLOOP_GL_FUNCTIONS(SKIDLOOP_GL_LOAD)
#undef SKIDLOOP_GL_LOAD
    return true;
}

} // namespace platform
