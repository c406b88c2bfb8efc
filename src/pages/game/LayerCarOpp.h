#pragma once
// The opponent's car: its body tinted by the chosen trophy target through the colour-list program (channel
// 0), its extras and brake lights faded but untinted (channel 1); the whole car faded in at the start and
// down near the player.
#include "pages/game/LayerCarBase.h"

#include <array>

class LayerCarOpp : public LayerCarBase {
public:
    // The body's shader variable: register 8's numbers plus 4 name registers 9 to 12, the tint.
    static constexpr double BODY_VARIABLE = 4;
    static constexpr int REGISTER_BASE = 8;
    static constexpr int REGISTER_MATRIX = 9;

    LayerCarOpp(const CarData& DATA, std::shared_ptr<GPUAtlas> ATLAS,
                ScreenRandom::Source RANDOM = ScreenRandom::shared());

    // 1 to 4; 3 and 4 share the third tint. A car without that tint stays untinted.
    void trophyTarget(int TARGET);
    // Fade-in factor, 0 to 1.
    double alpha() const { return _alpha; }
    void alpha(double VALUE);
    // Nearness fade, 0 to 1; the same value again changes nothing.
    void distance(double VALUE);
    double distance() const { return _distance; }

    void draw() override;
    void destroy() override;

    const std::array<float, 16>& matrix() const { return _matrix; }

private:
    void applyAlpha();

    std::vector<std::optional<CarData::ColorMatrix>> _colors;
    std::array<float, 16> _matrix{};
    std::array<float, 4> _registers{5, 6, 7, 8};
    double _alpha = 1;
    double _distance = 0;
};
