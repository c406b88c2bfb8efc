// One layer of moving sprites per frame: every sprite moves and turns, the layer recomputes and uploads its
// quads, and the stage draws it. On the recording fake context (the renderer's own CPU cost) and on
// llvmpipe (with the GL upload and the draw).
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/MainThreadQueue.h"
#include "platform/gpu/FakeGPUContext.h"
#include "platform/gpu/GLSurface.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Shared by both benchmarks, which differ in the context behind the stage. STAGE must have its
// context before the call, since the atlas is loaded and the layer drawn here.
void runFrames(benchmark::State& state, GPUStage& STAGE) {
    GPUManager manager(STAGE);
    auto bitmap = std::make_shared<platform::Bitmap>(64, 64);
    auto atlas = std::make_shared<GPUAtlas>("bench", nullptr, bitmap);
    atlas->load();
    atlas->addTexture("car", 0, 0, 24, 12, NAN, NAN, NAN, NAN);
    auto layer = std::make_shared<GPULayer>(atlas, GPUManager::PROG_ALPHA);
    const int sprites = static_cast<int>(state.range(0));
    for (int i = 0; i < sprites; ++i) {
        GPUSprite* s = layer->addChild(GPUSprite::getInstance(atlas->getTexture("car")));
        s->pivot(0.5);
        // Columns are 8 apart and rows 10 apart, 100 sprites to a row: sprite 1234 starts at x
        // 272, y 120. After 60 rows the grid starts over at the top, so sprite 6000 lies on sprite
        // 0.
        s->x(i % 100 * 8);
        s->y(i / 100 % 60 * 10);
    }
    STAGE.addLayer(layer);
    // One draw before the loop keeps first-frame work out of the timing.
    STAGE.draw();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Every sprite changes before every draw, so no frame can reuse the quads of the one
        // before.
        for (GPUSprite* s : layer->children()) {
            s->x(s->x() + 1);
            s->rotation(frame * 0.01);
        }
        STAGE.draw();
    }
    state.SetLabel("per frame");
    // The layer leaves the stage before it is destroyed, so the stage never holds a destroyed
    // layer.
    STAGE.removeLayer(layer);
    layer->destroy();
}

void BM_LayerMovingSpritesFake(benchmark::State& state) {
    GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, 800, 600});
    // The stage is built with no surface, so the recording context is put in by hand and
    // recreateContext is called before anything is drawn.
    stage.gpuContext = platform::FakeGPUContext::create();
    stage.recreateContext();
    runFrames(state, stage);
}

void BM_LayerMovingSpritesGL(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    platform::GLSurface::prepareWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    platform::MainThreadQueue queue;
    {
        platform::GLSurface surface(window, queue);
        surface.requestContext({"baselineExtended"});
        queue.drain();
        // A missing context takes a branch instead of returning, so the window below is destroyed
        // either way.
        if (!surface.context()) {
            state.SkipWithError("no GL context");
        } else {
            // Declared after the surface, the stage is destroyed before the surface it points to.
            GPUStage stage(nullptr, &surface, Utils::Rect{0, 0, 800, 600});
            runFrames(state, stage);
        }
    }
    SDL_DestroyWindow(window);
}

} // namespace

BENCHMARK(BM_LayerMovingSpritesFake)
    ->Arg(1000)
    ->Arg(10000)
    ->ArgName("sprites")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerMovingSpritesGL)->Arg(1000)->Arg(10000)->ArgName("sprites")->Unit(benchmark::kMicrosecond);
