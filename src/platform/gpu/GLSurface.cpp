#include "platform/gpu/GLSurface.h"

#include "platform/gpu/GLContext.h"

#include <SDL2/SDL.h>

namespace platform {

GLSurface::GLSurface(SDL_Window* WINDOW, MainThreadQueue& QUEUE) : GPUSurface(QUEUE), _window(WINDOW) {}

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
