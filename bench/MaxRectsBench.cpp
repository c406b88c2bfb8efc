// MaxRects against stb_rect_pack on the same mixed rectangles: time per full packing, and how much of the
// bin each fills (counters "occupancy", the placed area over the bin's, and "placed").
#include "debug.h"
#include "model/Model.h"
#include "utils/MaxRects.h"

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Box {
    int width, height;
};

// Mostly small glyph-like boxes, some wide text strips and a few big panels, always the same.
std::vector<Box> mixedBoxes(int COUNT) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> kind(0, 9), small(4, 32), wide(40, 160), strip(12, 30), big(48, 120);
    std::vector<Box> boxes;
    for (int i = 0; i < COUNT; ++i) {
        int k = kind(random);
        if (k < 6)
            boxes.push_back({small(random), small(random)});
        else if (k < 9)
            boxes.push_back({wide(random), strip(random)});
        else
            boxes.push_back({big(random), big(random)});
    }
    return boxes;
}

// A square bin a little smaller than the boxes' total area, so that each packer fills what it can.
int binSide(const std::vector<Box>& BOXES) {
    double area = 0;
    for (const auto& b : BOXES)
        area += double(b.width) * b.height;
    return int(std::ceil(std::sqrt(area * 0.95)));
}

void report(benchmark::State& STATE, double PLACED_AREA, int PLACED, int SIDE) {
    STATE.counters["occupancy"] = PLACED_AREA / (double(SIDE) * SIDE);
    STATE.counters["placed"] = PLACED;
    STATE.counters["side"] = SIDE;
}

void BM_MaxRects(benchmark::State& state) {
    Model::DEBUG = false; // the failures' log lines would be timed too
    const auto boxes = mixedBoxes(int(state.range(0)));
    const int side = binSide(boxes);
    double area = 0;
    int placed = 0;
    for (auto _ : state) {
        MaxRects bin(side, side);
        area = 0;
        placed = 0;
        for (const auto& b : boxes)
            if (bin.insert(std::make_shared<MaxRectsNode>("n", b.width, b.height))) {
                area += double(b.width) * b.height;
                ++placed;
            }
        benchmark::DoNotOptimize(bin.nodes.data());
    }
    report(state, area, placed, side);
}
BENCHMARK(BM_MaxRects)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StbRectPack(benchmark::State& state) {
    const auto boxes = mixedBoxes(int(state.range(0)));
    const int side = binSide(boxes);
    std::vector<stbrp_node> nodes(side);
    std::vector<stbrp_rect> rects(boxes.size());
    double area = 0;
    int placed = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            rects[i] = stbrp_rect{int(i), boxes[i].width, boxes[i].height, 0, 0, 0};
        stbrp_context context;
        stbrp_init_target(&context, side, side, nodes.data(), int(nodes.size()));
        stbrp_pack_rects(&context, rects.data(), int(rects.size()));
        area = 0;
        placed = 0;
        for (const auto& r : rects)
            if (r.was_packed) {
                area += double(r.w) * r.h;
                ++placed;
            }
        benchmark::DoNotOptimize(rects.data());
    }
    report(state, area, placed, side);
}
BENCHMARK(BM_StbRectPack)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
