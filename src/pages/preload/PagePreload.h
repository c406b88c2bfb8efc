#pragma once
// The start-up performance test (page "preload"): the stage filled with background tiles, steps counted in
// windows of 500 ms until the last five windows agree within 2 steps; the rate reported is steps per 500 ms
// doubled. A device whose rate never settles gives up after MAX_DURATION_MS and reports NO_RATE.
#include "pages/PageBase.h"
#include "utils/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LayerPreload;

class PagePreload : public PageBase {
public:
    static constexpr std::int32_t WINDOW_MS = 500;
    static constexpr std::int32_t MAX_DURATION_MS = 10000;
    // Reported when the test ran out of time without a stable rate.
    static constexpr int NO_RATE = -1;

    // DONE is added once to signalDone.
    explicit PagePreload(std::function<void(int)> DONE = nullptr);

    void init(std::function<void()> ON_COMPLETE = nullptr) override;
    void step() override;
    void destroy() override;

    // The measured rate, at most once.
    Signal<int> signalDone;
    std::shared_ptr<LayerPreload> layer;

private:
    void onLoaded();

    std::int32_t _testStart = -1;
    // Start of the current window; -1: none open.
    std::int32_t _windowStart = -1;
    int _count = 0;
    // Counts of the earlier windows, newest first.
    std::vector<int> _counts;
    bool _loaded = false;
    bool _done = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
