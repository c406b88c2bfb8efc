#pragma once
// The game window's GPU surface: OpenGL contexts on an SDL window made with SDL_WINDOW_OPENGL.
#include "platform/gpu/GPUSurface.h"

struct SDL_Window;

namespace platform {

class DesktopRuntime;

class GLSurface : public GPUSurface {
public:
    // Puts a surface on RUNTIME's window into PLATFORM's gpu slot (completions go through PLATFORM's task
    // queue). The runtime's window must have been made with SDL_WINDOW_OPENGL, after prepareWindowAttributes
    // (DesktopRuntime::Options::beforeWindow).
    static GLSurface& install(Platform& PLATFORM, DesktopRuntime& RUNTIME);

    explicit GLSurface(SDL_Window* WINDOW, MainThreadQueue& QUEUE = MainThreadQueue::instance());
    ~GLSurface() override;

    // Call before creating the window: an RGBA8 double-buffered colour buffer, no depth, stencil or
    // multisampling (the renderer uses none).
    static void prepareWindowAttributes();

protected:
    std::shared_ptr<GPUContext> createContext(const std::string& PROFILE,
                                              std::shared_ptr<ContextShared> SHARED,
                                              std::string& WHY) override;

private:
    SDL_Window* _window;
};

} // namespace platform
