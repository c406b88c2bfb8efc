#pragma once
// A hidden SDL window with a live GL context for tests (offscreen driver: EGL on llvmpipe, no display).
// The video subsystem and the GL library stay loaded for the whole run: unloading the driver mid-run would
// turn its one-time allocations into leak reports.
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GLSurface.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct GLTestWindow {
    SDL_Window* window = nullptr;
    platform::MainThreadQueue queue;
    std::unique_ptr<platform::GLSurface> surface;

    explicit GLTestWindow(int WIDTH = 8, int HEIGHT = 8,
                          std::vector<std::string> PROFILES = {"baselineExtended"}) {
        static const bool ready = [] {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        }();
        if (!ready) return;
        platform::GLSurface::prepareWindowAttributes();
        window = SDL_CreateWindow("test", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        surface = std::make_unique<platform::GLSurface>(window, queue);
        surface->requestContext(std::move(PROFILES));
        queue.drain();
        if (context()) context()->configureBackBuffer(WIDTH, HEIGHT);
    }
    ~GLTestWindow() {
        surface.reset();
        if (window) SDL_DestroyWindow(window);
    }
    const std::shared_ptr<platform::GPUContext>& context() const {
        static const std::shared_ptr<platform::GPUContext> none;
        return surface ? surface->context() : none;
    }
};
