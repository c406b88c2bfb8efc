#pragma once
// Clouds and rain over the race world: two screen-sized sprites showing one repeating picture at two scales
// and drift speeds, their texture coordinates following the camera point and the zoom each frame.
#include "core/GPULayer.h"
#include "utils/ScreenRandom.h"

class Vect;

class LayerWeather : public GPULayer {
public:
    struct Drift {
        double x;
        double y;
    };
    struct Kind {
        Drift drift;
        Drift drift0;
        // Zoom factor of the first sprite, and the further one of the second.
        double zoom;
        double zoom0;
        // Picture repeats per picture size.
        double repeat;
        double repeat0;
    };

    // POSITION: the camera point in world design pixels; ZOOM: the page's zoom.
    void step(const Vect& POSITION, double ZOOM);
    void destroy() override;

    const Kind& kind() const { return _kind; }
    // The drift offsets, kept to their fraction: the picture repeats.
    double scrollX() const { return _scrollX; }
    double scrollY() const { return _scrollY; }
    double scroll0X() const { return _scroll0X; }
    double scroll0Y() const { return _scroll0Y; }

    GPUSprite* cloud = nullptr;
    GPUSprite* cloud0 = nullptr;

protected:
    LayerWeather(std::shared_ptr<GPUAtlas> ATLAS, const Kind& KIND, ScreenRandom::Source RANDOM);

private:
    Kind _kind;
    double _scrollX = 0;
    double _scrollY = 0;
    double _scroll0X = 0;
    double _scroll0Y = 0;
};

class LayerCloud : public LayerWeather {
public:
    static constexpr Kind KIND{{-0.001, 0.0004}, {-0.0015, 0.0007}, 1.4, 1.6, 1, 0.5};
    explicit LayerCloud(std::shared_ptr<GPUAtlas> ATLAS,
                        ScreenRandom::Source RANDOM = ScreenRandom::shared());
};

class LayerRain : public LayerWeather {
public:
    static constexpr Kind KIND{{-0.002, -0.04}, {0.002, -0.04}, 1.1, 1.3, 1.3, 0.7};
    explicit LayerRain(std::shared_ptr<GPUAtlas> ATLAS, ScreenRandom::Source RANDOM = ScreenRandom::shared());
};
