/*
 * Times three processor-side raster jobs: a glow filter on a panel, large text drawn into a
 * bitmap, and PNG encoding. Inputs are prepared before each loop, and each pass works on a fresh
 * copy, a fresh mask or an unchanged source.
 */
#include "platform/raster/Bitmap.h"
#include "platform/raster/GlowFilter.h"
#include "platform/raster/Png.h"
#include "platform/raster/TextField.h"

#include <benchmark/benchmark.h>

using namespace platform;

// The race words' cut-out: a 464 x 134 panel with the shadow at scale 1.
static void BM_GlowCutout(benchmark::State& state) {
    Bitmap panel(464, 134, true, 0);
    panel.fillRect({8, 4, 448, 126}, 0xFF4080C0);
    GlowFilter shadow(0x000000, 1, 4, 4, 0.4, 3);
    for (auto _ : state) {
        // applyFilter changes the bitmap in place, so each pass needs an unfiltered copy; the copy
        // is part of the time.
        Bitmap b = panel;
        b.applyFilter(shadow);
        benchmark::DoNotOptimize(b.pixels());
    }
}
BENCHMARK(BM_GlowCutout);

static void BM_TextDraw80px(benchmark::State& state) {
    TextField t;
    t.format = TextFormat("_sans", 80, 0x000000, true);
    t.autoSize = TextFieldAutoSize::LEFT;
    t.setText(u"oops");
    for (auto _ : state) {
        Bitmap mask(448, 118, false, 0xFFFFFFFF);
        mask.draw(t, AffineMatrix::translation(20.5, 3.5));
        benchmark::DoNotOptimize(mask.pixels());
    }
}
BENCHMARK(BM_TextDraw80px);

// A text atlas canvas written to the cache.
static void BM_PngEncode512(benchmark::State& state) {
    Bitmap b(512, 512, true, 0);
    // Stripes of 8 translucent rows alternate with 8 clear ones, so the encoder gets both.
    for (int y = 0; y < 512; y += 16)
        b.fillRect({0, y, 512, 8}, 0xC0FF8040);
    for (auto _ : state)
        benchmark::DoNotOptimize(Png::encode(b).size());
}
BENCHMARK(BM_PngEncode512);
