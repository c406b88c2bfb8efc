#pragma once
// A rectangle of any size cut from one texture in nine slices along four margins: corners keep their size,
// edges stretch along one axis, the centre along both. The drawn panel reaches `padding` beyond its nominal
// rectangle on every side; the hit test uses the nominal rectangle, closed on all four edges and in the
// layer's coordinates (unlike a plain group's, which is relative and half-open).
//
// Members are exactly the nine slices: top-left, top-right, bottom-left, bottom-right, top, left, bottom,
// right, centre. Every panel of the game shares defaultMargin itself (not a copy), so changing it changes
// every panel laid out afterwards.
#include "core/GPUSpriteGroup.h"
#include "utils/Margin.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

class GPUPanel9 : public GPUSpriteGroup {
public:
    // 0 on all sides until the engine sets 8 x SCALE; defaultPadding 0 until it sets 4 x SCALE.
    static Margin defaultMargin;
    static int defaultPadding;

    // A pooled or new panel cut from TEX at WIDTH x HEIGHT (cut toward zero). No MARGIN: defaultMargin; a
    // PADDING that is not a number: defaultPadding. A given margin is copied into the panel.
    static GPUPanel9* getInstance(std::shared_ptr<GPUTexture> TEX, double WIDTH, double HEIGHT,
                                  const Margin* MARGIN = nullptr, double PADDING = NAN);
    static void resetPool();
    static std::size_t poolSize() { return _panelPool.size(); }

    GPUPanel9() = default;

    int width() const { return _width; }
    void width(double VALUE);
    int height() const { return _height; }
    void height(double VALUE);
    // Cuts the slices again from TEX with the same margins; positions and drawn sizes stay.
    void setTexture(const std::shared_ptr<GPUTexture>& TEX);
    const Margin& margin() const { return *_margin; }
    int padding() const { return _padding; }

    bool hitTest(double X, double Y) override;
    void dispose(bool POOL = true) override;

    double hitMarginTop = 0;
    double hitMarginLeft = 0;
    double hitMarginRight = 0;
    double hitMarginBottom = 0;

private:
    void cut(const GPUTexture& TEX, bool REUSE);

    std::int32_t _width = 0;
    std::int32_t _height = 0;
    const Margin* _margin = &defaultMargin;
    std::optional<Margin> _ownMargin;
    int _padding = 0;
    bool _inPanelPool = false;

    static std::vector<GPUPanel9*> _panelPool;
};
