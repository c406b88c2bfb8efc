/*
 * Measures what one frame of a moving sprite scene costs when drawn through the GPU stage. A
 * hidden window gets a GL context, two layers share the sprites out by tint, and each frame moves
 * the movers, copies their positions into the sprites and draws the stage. The first frames warm
 * up untimed, then a FrameClock runs to the last one and prints its figures. The result is 0 after
 * a full run and 1 when video, window or context cannot be had.
 */
#include "Measure.h"

#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/MainThreadQueue.h"
#include "platform/gpu/GLSurface.h"
#include "platform/raster/Bitmap.h"

#include <SDL2/SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bench {
namespace {

// The tints of one layer: the register file holds 29 colour matrices beside the camera and the text colours,
// so the scene's 32 tints take two layers of 16.
constexpr int LAYER_TINTS = 16;

// The colour-list layer fills its matrices as the opponent's car layer does: tint FIRST_TINT + m in vc9+4m.
class TintLayer : public GPULayer {
public:
    TintLayer(std::shared_ptr<GPUAtlas> ATLAS, unsigned PROGRAM, int FIRST_TINT) : GPULayer(ATLAS, PROGRAM) {
        // Writes the diagonals alone, since the zero-initialised array already holds the rest.
        // Entry m * 16 + row * 4 + row is the diagonal of matrix m, and the fourth row gets 1, so
        // a tint leaves alpha as it is.
        for (int m = 0; m < LAYER_TINTS; ++m) {
            const std::array<float, 3> tint = spriteTint(FIRST_TINT + m);
            for (int row = 0; row < 4; ++row)
                _matrices[m * 16 + row * 4 + row] = row < 3 ? tint[row] : 1;
        }
    }
    void draw() override {
        if (programId0 == GPUManager::PROG_COLOR_LIST && _gpuContext) {
            // A sprite's variable is 4 * (1 + m), and adding 5 to 8 gives 9 + 4m to 12 + 4m, the
            // four rows of matrix m. For m = 4 that is 20, so rows 25 to 28. With 64 vectors from
            // vc9 the matrices reach vc72.
            const float base[4] = {5, 6, 7, 8};
            _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 8, base, 1);
            _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 9, _matrices,
                                                       4 * LAYER_TINTS);
        }
        GPULayer::draw();
    }

private:
    std::array<float, 16 * LAYER_TINTS> _matrices{};
};

} // namespace

int spriteFrame(int COUNT, bool COLOR_LIST, Ending ENDING, std::uint64_t SEED) {
    // The last argument 0 leaves a driver already set in the environment in force.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
    platform::GLSurface::prepareWindowAttributes();
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, SCENE_WIDTH, SCENE_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return 1;
    platform::MainThreadQueue queue;
    // Stays 1 unless the whole run is reached, so a missing context is reported as a failure.
    int status = 1;
    {
        // The inner block makes the stage, the layers and the surface go before the window they
        // draw to is destroyed.
        platform::GLSurface surface(window, queue);
        surface.requestContext({"baselineExtended"});
        // The surface works through this queue, so it is drained before the context is looked for.
        queue.drain();
        if (surface.context()) {
            // Without this a present could wait for the display's refresh, and the wall time would
            // measure that wait.
            SDL_GL_SetSwapInterval(0);
            auto glFinish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
            GPUStage stage(nullptr, &surface, Utils::Rect{0, 0, SCENE_WIDTH, SCENE_HEIGHT});
            GPUManager manager(stage);
            auto bitmap = std::make_shared<platform::Bitmap>(SPRITE_SIZE, SPRITE_SIZE);
            const std::vector<std::uint8_t> pixels = spritePixels();
            std::memcpy(bitmap->pixels(), pixels.data(), pixels.size());
            auto atlas = std::make_shared<GPUAtlas>("bench", nullptr, bitmap);
            atlas->load();
            atlas->addTexture("blob", 0, 0, SPRITE_SIZE, SPRITE_SIZE, NAN, NAN, NAN, NAN);
            const unsigned program = COLOR_LIST ? GPUManager::PROG_COLOR_LIST : GPUManager::PROG_ALPHA;
            // Both programs draw the same two layers, the alpha program without the tints.
            std::array<std::shared_ptr<TintLayer>, TINTS / LAYER_TINTS> layers;
            for (std::size_t l = 0; l < layers.size(); ++l)
                layers[l] = std::make_shared<TintLayer>(atlas, program, static_cast<int>(l) * LAYER_TINTS);
            std::vector<Mover> movers = makeMovers(COUNT, SEED);
            std::vector<GPUSprite*> sprites;
            for (int i = 0; i < COUNT; ++i) {
                const int tint = i % TINTS;
                // Tint 20 goes to layer 1 as its matrix 4, for example, and tint 3 to layer 0 as
                // its matrix 3.
                GPUSprite* s = layers[static_cast<std::size_t>(tint / LAYER_TINTS)]->addChild(
                    GPUSprite::getInstance(atlas->getTexture("blob")));
                s->alpha(movers[static_cast<std::size_t>(i)].tint[3] / 255.0);
                if (COLOR_LIST) s->variable(4 * (1 + tint % LAYER_TINTS));
                sprites.push_back(s);
            }
            for (const auto& layer : layers)
                stage.addLayer(layer);
            FrameClock clock;
            for (int frame = 1; frame <= LAST_FRAME; ++frame) {
                moveAll(movers);
                for (int i = 0; i < COUNT; ++i) {
                    sprites[static_cast<std::size_t>(i)]->x(movers[static_cast<std::size_t>(i)].x);
                    sprites[static_cast<std::size_t>(i)]->y(movers[static_cast<std::size_t>(i)].y);
                }
                stage.draw();
                if (ENDING == Ending::FINISHED) glFinish();
                // The warm-up frames are finished before the clock starts, so none of their queued
                // work is counted. Frames 31 to 300 are then timed, 270 in all.
                if (frame == FIRST_FRAME) {
                    glFinish();
                    clock.start();
                }
            }
            // Overlapped frames may still be in the driver here, and their work belongs inside the
            // timing.
            glFinish();
            clock.print(LAST_FRAME - FIRST_FRAME);
            for (const auto& layer : layers) {
                stage.removeLayer(layer);
                layer->destroy();
            }
            status = 0;
        }
    }
    SDL_DestroyWindow(window);
    return status;
}

} // namespace bench
