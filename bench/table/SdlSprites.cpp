// The yardsticks: the sprite scene through SDL's batched OpenGL renderer, either one SDL_RenderGeometry call
// a frame with the tint in the vertex colours ("geometry"), or one SDL_RenderCopyF a sprite after its
// SDL_SetTextureColorMod and SDL_SetTextureAlphaMod ("copy", what most SDL games write). Prints the
// FrameClock's figures of the timed frames.
//   skidloop_bench_sdl SPRITES geometry|copy overlapped|finished [--seed N]
#include "SpriteScene.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Draws the moving sprites in a hidden window and times the later frames. After the arguments are
// checked, SDL is set up and the renderer verified, then the texture, indices and colours are
// prepared once, outside the timing. The frame loop moves the sprites, draws them in one of the
// two ways and presents. At FIRST_FRAME it drains the driver and starts the clock, which prints
// its figures after a last drain.
int main(int argc, char** argv) {
    std::uint64_t sprites = 0, seed = 1;
    bench::Ending ending = bench::Ending::OVERLAPPED;
    // The argc test comes first because the rest reads argv[1] to argv[3]. The limit of 1000000
    // sprites keeps the counts in int: at most 4000000 vertices and 6000000 indices.
    bool good = argc >= 4 && bench::parseCount(argv[1], sprites) && sprites <= 1000000 &&
                (std::strcmp(argv[2], "geometry") == 0 || std::strcmp(argv[2], "copy") == 0) &&
                bench::parseEnding(argv[3], ending);
    // Options come in pairs, so a --seed without a value or an unknown word ends in the usage
    // text.
    for (int i = 4; good && i < argc; i += 2)
        good = std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc && bench::parseCount(argv[i + 1], seed);
    if (!good) {
        std::fprintf(stderr,
                     "usage: skidloop_bench_sdl SPRITES geometry|copy overlapped|finished [--seed N]\n");
        return 2;
    }
    const bool copies = std::strcmp(argv[2], "copy") == 0;
    const int count = static_cast<int>(sprites);
    // The last argument 0 keeps a driver the caller has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // SDL turns batching off by default when a render driver is asked for by name, so it is
    // requested explicitly.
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
    // The driver hint is a preference and SDL may fall back to another renderer, whose figures
    // would not be comparable.
    if (std::strcmp(info.name, "opengl") != 0) {
        std::fprintf(stderr, "renderer is %s, not opengl\n", info.name);
        return 1;
    }
    // Keeps the present from waiting for the display's refresh, which would hide the cost of a
    // frame.
    SDL_GL_SetSwapInterval(0);
    auto glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    auto glFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));

    const std::vector<std::uint8_t> pixels = bench::spritePixels();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                             bench::SPRITE_SIZE, bench::SPRITE_SIZE);
    SDL_UpdateTexture(texture, nullptr, pixels.data(), bench::SPRITE_SIZE * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

    std::vector<bench::Mover> movers = bench::makeMovers(count, seed);
    std::vector<SDL_Vertex> vertices(static_cast<std::size_t>(count) * 4);
    std::vector<int> indices(static_cast<std::size_t>(count) * 6);
    // Two triangles a sprite share the diagonal from corner 0 to 2; sprite 1 gets 4, 5, 6, 4, 6,
    // 7. These stay the same while the vertices are rewritten each frame.
    for (int i = 0; i < count; ++i) {
        const int q[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
            indices[static_cast<std::size_t>(i) * 6 + k] = i * 4 + q[k];
    }
    // One table serves as position offset and texture coordinate, in the order bottom left, top
    // left, top right, bottom right.
    const float corners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    std::vector<SDL_Color> colors(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The tint our colour list gives sprite i, and the sprite's own alpha.
        const std::array<float, 3> tint = bench::spriteTint(i);
        colors[static_cast<std::size_t>(i)] = {
            static_cast<Uint8>(255 * tint[0]), static_cast<Uint8>(255 * tint[1]),
            static_cast<Uint8>(255 * tint[2]), movers[static_cast<std::size_t>(i)].tint[3]};
    }
    bench::FrameClock clock;
    for (int frame = 1; frame <= bench::LAST_FRAME; ++frame) {
        bench::moveAll(movers);
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; copies && i < count; ++i) {
            const bench::Mover& m = movers[static_cast<std::size_t>(i)];
            const SDL_Color& color = colors[static_cast<std::size_t>(i)];
            // The tint and alpha belong to the shared texture, so they have to be set before the
            // copy they are meant for.
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
            const SDL_FRect place{m.x, m.y, bench::SPRITE_SIZE, bench::SPRITE_SIZE};
            SDL_RenderCopyF(renderer, texture, nullptr, &place);
        }
        for (int i = 0; !copies && i < count; ++i) {
            const bench::Mover& m = movers[static_cast<std::size_t>(i)];
            const SDL_Color color = colors[static_cast<std::size_t>(i)];
            for (int c = 0; c < 4; ++c) {
                SDL_Vertex& v = vertices[static_cast<std::size_t>(i) * 4 + c];
                v.position = {m.x + corners[c][0] * bench::SPRITE_SIZE,
                              m.y + corners[c][1] * bench::SPRITE_SIZE};
                v.color = color;
                v.tex_coord = {corners[c][0], corners[c][1]};
            }
        }
        if (!copies)
            SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                               indices.data(), static_cast<int>(indices.size()));
        SDL_RenderPresent(renderer);
        // As a window's swap does (the offscreen one hands nothing over), and as our present does.
        glFlush();
        if (ending == bench::Ending::FINISHED) glFinish();
        // Drains the untimed frames so that their pending work is not charged to the timed ones,
        // which begin with the next frame.
        if (frame == bench::FIRST_FRAME) {
            glFinish();
            clock.start();
        }
    }
    // In the overlapped case drawing may still be queued, and it belongs to the timed frames.
    glFinish();
    clock.print(bench::LAST_FRAME - bench::FIRST_FRAME);
    // The texture goes before its renderer, which would free it as well and leave a dangling
    // pointer here.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
