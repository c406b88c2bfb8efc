#pragma once
// The track's car, small and turning on the spot, with its police lights, antenna, light bar or sail: the
// start overlay shows one per opponent row and tints each body through its shader variable. The layer that
// shows it adds the sprites to one of its channels.
//
// Made with its own constructor and owned by its maker: it never goes into the group pool.
#include "core/GPUAtlas.h"
#include "core/GPUSpriteGroup.h"
#include "model/CarData.h"
#include "pages/game/CarFrames.h"

#include <memory>
#include <string>

class CarIcon : public GPUSpriteGroup {
public:
    // The icon's own look per car (offsets in design pixels); not the race layers' values.
    struct Values {
        enum class Extra { NONE, DECOR, ANTENNA };
        double scale = 0.75;
        double carX = 22;
        double carY = 0;
        Extra extra = Extra::NONE;
        std::string prefix;
        double extraX = 0;
        double extraY = 0;
        double step = 0;

        static const Values& forCar(int ID);
    };

    // The extras always take the third tint, whatever row the icon is on.
    static constexpr double EXTRA_VARIABLE = 12;

    CarIcon(std::shared_ptr<GPUAtlas> ATLAS, double VARIABLE, const CarData& CAR);
    ~CarIcon() override = default;

    // Two degrees further round, and the antenna's next entry. Nothing on an empty icon.
    void step();

    double angle() const { return _angle; }
    void angle(double A);

    // Members in their order: the body first, then the extra (if any).
    GPUSprite* body() const { return _body; }
    GPUSprite* extra() const { return _extra; }

    void destroy(bool POOL = true) override;
    void dispose(bool POOL = true) override;

private:
    Values _values;
    CarFrames::Set _bodyFrames;
    CarFrames::Set _extraFrames;
    GPUSprite* _body = nullptr;
    GPUSprite* _extra = nullptr;
    double _angle = 0;
    double _counter = 0;
};
