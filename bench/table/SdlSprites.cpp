// The yardstick: the sprite scene through SDL's batched OpenGL renderer, one SDL_RenderGeometry call a frame
// with the tint in the vertex colours. Prints the milliseconds per frame of the timed frames.
//   skidloop_bench_sdl SPRITES [--seed N]
#include "SpriteScene.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Runs the whole yardstick in one pass: it checks the arguments, opens a hidden window whose
// renderer has to be OpenGL, and builds one texture, one vertex array and one index array. The
// indices are computed once, since the way vertices join into quads stays the same; each frame
// moves the movers and rewrites four vertices per sprite before the single draw. Timing starts
// once FIRST_FRAME has finished on the GPU and ends after a last glFinish, so it covers whole
// frames. The exit status is 2 for bad arguments and 1 when video or the OpenGL renderer cannot be
// had.
int main(int argc, char** argv) {
    std::uint64_t sprites = 0, seed = 1;
    // The upper limit keeps the narrowing to int and the vertex indices in range: the largest
    // index is 999999 * 4 + 3 = 3999999.
    bool good = argc >= 2 && bench::parseCount(argv[1], sprites) && sprites <= 1000000;
    // Options come as name and value, hence the step of two; a last --seed without a value fails
    // before argv[i + 1] is read.
    for (int i = 2; good && i < argc; i += 2)
        good = std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc && bench::parseCount(argv[i + 1], seed);
    if (!good) {
        std::fprintf(stderr, "usage: skidloop_bench_sdl SPRITES [--seed N]\n");
        return 2;
    }
    const int count = static_cast<int>(sprites);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Naming a driver turns SDL's batching off by default, so it has to be asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, bench::SCENE_WIDTH, bench::SCENE_HEIGHT,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // The driver hint is only a preference: SDL may fall back to another renderer, whose figure
    // would not compare.
    if (std::strcmp(info.name, "opengl") != 0) {
        std::fprintf(stderr, "renderer is %s, not opengl\n", info.name);
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    // The entry points come from the current GL context, so the renderer has to exist first.
    auto glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    auto glFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));

    const std::vector<std::uint8_t> pixels = bench::spritePixels();
    // ABGR8888 names a packed 32-bit value; on a little-endian machine its bytes lie as r, g, b,
    // a, the order spritePixels() writes.
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                             bench::SPRITE_SIZE, bench::SPRITE_SIZE);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), bench::SPRITE_SIZE * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

    std::vector<bench::Mover> movers = bench::makeMovers(count, seed);
    std::vector<SDL_Vertex> vertices(static_cast<std::size_t>(count) * 4);
    std::vector<int> indices(static_cast<std::size_t>(count) * 6);
    for (int i = 0; i < count; ++i) {
        // Two triangles share the diagonal from 0 to 2; sprite 2 gets the indices 8, 9, 10, 8, 10,
        // 11.
        const int q[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            indices[static_cast<std::size_t>(i) * 6 + k] = i * 4 + q[k];
    }
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    bench::FrameClock clock;
    for (int frame = 1; frame <= bench::LAST_FRAME; ++frame) {
        bench::moveAll(movers);
        for (int i = 0; i < count; ++i) {
            const bench::Mover& m = movers[static_cast<std::size_t>(i)];
            // The tinted run's colours: matrix i % 4 and the sprite's own alpha.
            const float* tint = bench::SPRITE_TINTS[i % 4];
            // The casts cut the fraction: a tint of 0.5 gives 127.5 and is stored as 127.
            const SDL_Color color{static_cast<Uint8>(255 * tint[0]), static_cast<Uint8>(255 * tint[1]),
                                  static_cast<Uint8>(255 * tint[2]), m.tint[3]};
            for (int c = 0; c < 4; ++c) {
                SDL_Vertex& v = vertices[static_cast<std::size_t>(i) * 4 + c];
                v.position = {m.x + corners[c][0] * bench::SPRITE_SIZE,
                              m.y + corners[c][1] * bench::SPRITE_SIZE};
                v.color = color;
                v.tex_coord = {corners[c][0], corners[c][1]};
            }
        }
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                           indices.data(), static_cast<int>(indices.size()));
        SDL_RenderPresent(renderer);
        // As a window's swap does (the offscreen one hands nothing over), and as our present does.
        glFlush();
        if (frame == bench::FIRST_FRAME) {
            glFinish();
            clock.start();
        }
    }
    // Work still queued belongs to the timed frames, so it is waited for before the clock is read.
    glFinish();
    clock.print(bench::LAST_FRAME - bench::FIRST_FRAME);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
