#pragma once
// The pixels a window really draws on. SDL keeps its own record of a window's size and, asked for full
// screen, records the screen's size even where nobody carries the change out (an X server without a window
// manager): the X window, and with it the GL drawable, keep their size. So the window system is asked.
struct SDL_Window;

namespace platform {

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The X window's own size under X11; SDL's size in pixels elsewhere. Zero for no window.
PixelSize drawablePixels(SDL_Window* WINDOW);

} // namespace platform
