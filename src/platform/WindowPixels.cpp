/*
 * Asks the X server for a window's size when SDL runs on X11, and otherwise, or when that query
 * fails, takes SDL's own figure.
 */
#include "platform/WindowPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {

PixelSize drawablePixels(SDL_Window* WINDOW) {
    PixelSize size;
    if (WINDOW == nullptr) return size;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version stored in the struct, so it has to be filled in
    // before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(WINDOW, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border,
                         &depth) != 0)
            return {static_cast<int>(width), static_cast<int>(height)};
    }
#endif
    SDL_GetWindowSizeInPixels(WINDOW, &size.width, &size.height);
    return size;
}

} // namespace platform
