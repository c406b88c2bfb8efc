#include "platform/gpu/GLSurface.h"

#include "platform/DesktopRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/GLContext.h"

#include <SDL2/SDL.h>

namespace platform {

GLSurface::GLSurface(SDL_Window* WINDOW, MainThreadQueue& QUEUE) : GPUSurface(QUEUE), _window(WINDOW) {
    // Keeps the GL driver loaded until the video subsystem stops, whatever windows come and go: Mesa frees
    // its start-up allocations only by unloading, which leak checkers would otherwise report.
    SDL_GL_LoadLibrary(nullptr);
}

GLSurface& GLSurface::install(Platform& PLATFORM, DesktopRuntime& RUNTIME) {
    auto surface = std::make_unique<GLSurface>(RUNTIME.window(), PLATFORM.tasks());
    GLSurface& made = *surface;
    PLATFORM.gpu.fill<GPUSurface>(std::move(surface));
    return made;
}

GLSurface::~GLSurface() {
    shutdown();
}

void GLSurface::prepareWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
}

std::shared_ptr<GPUContext> GLSurface::createContext(const std::string& PROFILE,
                                                     std::shared_ptr<ContextShared> SHARED,
                                                     std::string& WHY) {
    return GLContext::create(_window, PROFILE, std::move(SHARED), WHY);
}

} // namespace platform
