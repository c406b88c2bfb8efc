#pragma once
// The sprite scene both renderers draw: N 32 x 32 sprites of one texture bouncing around a 1136 x 640 window,
// each with its own tint. Plain C++ so the SDL_Renderer yardstick shares it without the game's library.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

constexpr int SCENE_WIDTH = 1136;
constexpr int SCENE_HEIGHT = 640;
constexpr int SPRITE_SIZE = 32;
// Frames timed: from the end of FIRST_FRAME to the end of LAST_FRAME.
constexpr int FIRST_FRAME = 30;
constexpr int LAST_FRAME = 300;

// The tints (r, g, b, the diagonal of a colour matrix) of the scene: sprite i takes tint i % TINTS, so the
// tint changes from one sprite to the next, as a renderer that groups by colour cannot hide.
constexpr int TINTS = 32;
inline std::array<float, 3> spriteTint(int I) {
    const int k = I % TINTS;
    // Every channel within 0.4-1, spread so that no two tints agree.
    std::array<float, 3> tint{};
    for (int c = 0; c < 3; ++c) {
        const int step = (k * (5 + 2 * c) + 7 * c) % TINTS;
        tint[c] = 0.4f + 0.6f * static_cast<float>(step) / (TINTS - 1);
    }
    return tint;
}

// How a timed frame ends: "overlapped" with the present alone (which flushes, as a window's swap does: the
// next frame's main-thread work may run while the rasteriser draws this one), "finished" with glFinish after
// it (the whole frame rasterised inside the timing).
enum class Ending { OVERLAPPED, FINISHED };
inline bool parseEnding(const char* TEXT, Ending& ENDING) {
    const std::string text = TEXT ? TEXT : "";
    if (text == "overlapped" || text == "finished") {
        ENDING = text == "finished" ? Ending::FINISHED : Ending::OVERLAPPED;
        return true;
    }
    return false;
}

// A whole non-negative number, nothing else: the benches' arguments go into command lines.
inline bool parseCount(const char* TEXT, std::uint64_t& VALUE) {
    if (!TEXT || !*TEXT) return false;
    std::uint64_t v = 0;
    for (const char* c = TEXT; *c; ++c) {
        if (*c < '0' || *c > '9' || v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    VALUE = v;
    return true;
}

struct Mover {
    float x, y, dx, dy;
    std::array<std::uint8_t, 4> tint; // r, g, b, a
};

// The same movers for the same seed on every run and in both programs.
inline std::vector<Mover> makeMovers(int COUNT, std::uint64_t SEED) {
    std::uint64_t state = SEED * 6364136223846793005ull + 1442695040888963407ull;
    auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
    };
    std::vector<Mover> movers(static_cast<std::size_t>(COUNT));
    for (Mover& m : movers) {
        m.x = next() * (SCENE_WIDTH - SPRITE_SIZE);
        m.y = next() * (SCENE_HEIGHT - SPRITE_SIZE);
        m.dx = (next() - 0.5f) * 6;
        m.dy = (next() - 0.5f) * 6;
        for (int c = 0; c < 3; ++c)
            m.tint[c] = static_cast<std::uint8_t>(96 + next() * 159);
        m.tint[3] = static_cast<std::uint8_t>(160 + next() * 95);
    }
    return movers;
}

// Wall and processor time (every thread of the process, the rasteriser's too) over the timed frames. The
// processor time tells the work apart from the waiting when the machine is busy. Made and read on the main
// thread, which also gives its own time asleep: neither running nor waiting for a core, which in these
// loops is only ever inside the driver (a wait for the rasteriser).
class FrameClock {
public:
    void start() {
        _wall = std::chrono::steady_clock::now();
        _cpu = cpuSeconds();
        _thread = threadTimes();
    }
    // Prints milliseconds per frame: wall, processor of all threads, the main thread's time asleep (in the
    // driver), the main thread's processor time.
    void print(int FRAMES) const {
        const double wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _wall).count();
        const ThreadTimes now = threadTimes();
        const double running = (now.runNs - _thread.runNs) * 1e-6,
                     queued = (now.queueNs - _thread.queueNs) * 1e-6;
        const double asleep = now.known && _thread.known ? std::max(0.0, wall - running - queued) : -1;
        std::printf("%.4f\n%.4f\n%.4f\n%.4f\n", wall / FRAMES, (cpuSeconds() - _cpu) * 1000 / FRAMES,
                    asleep < 0 ? -1.0 : asleep / FRAMES, running / FRAMES);
    }
    static double cpuSeconds() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }

private:
    struct ThreadTimes {
        double runNs = 0, queueNs = 0;
        bool known = false;
    };
    // The kernel's count for this thread: nanoseconds on a core, and runnable but waiting for one.
    static ThreadTimes threadTimes() {
        ThreadTimes times;
        std::ifstream file("/proc/thread-self/schedstat");
        if (file >> times.runNs >> times.queueNs) times.known = true;
        return times;
    }

    std::chrono::steady_clock::time_point _wall;
    double _cpu = 0;
    ThreadTimes _thread;
};

inline void moveAll(std::vector<Mover>& MOVERS) {
    for (Mover& m : MOVERS) {
        m.x += m.dx;
        m.y += m.dy;
        if (m.x < 0 || m.x > SCENE_WIDTH - SPRITE_SIZE) m.dx = -m.dx;
        if (m.y < 0 || m.y > SCENE_HEIGHT - SPRITE_SIZE) m.dy = -m.dy;
    }
}

// A soft round blob, straight (not premultiplied) RGBA.
inline std::vector<std::uint8_t> spritePixels() {
    std::vector<std::uint8_t> pixels(SPRITE_SIZE * SPRITE_SIZE * 4);
    for (int y = 0; y < SPRITE_SIZE; ++y)
        for (int x = 0; x < SPRITE_SIZE; ++x) {
            const float dx = (x + 0.5f - SPRITE_SIZE / 2.0f) / (SPRITE_SIZE / 2.0f);
            const float dy = (y + 0.5f - SPRITE_SIZE / 2.0f) / (SPRITE_SIZE / 2.0f);
            const float d = dx * dx + dy * dy;
            std::uint8_t* p = &pixels[(y * SPRITE_SIZE + x) * 4];
            p[0] = static_cast<std::uint8_t>(255 - 100 * d);
            p[1] = 255;
            p[2] = static_cast<std::uint8_t>(200 + 55 * dy * dy);
            p[3] = d >= 1 ? 0 : static_cast<std::uint8_t>(255 * (1 - d * d));
        }
    return pixels;
}

} // namespace bench
