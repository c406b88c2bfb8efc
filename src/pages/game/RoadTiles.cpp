/*
 * Turns a layout's road entries into sprites on a layer and runs the light along the arrows of
 * road 1's boost tiles. Adding walks level 1 through TilePlacement, which supplies both position
 * and draw order. The arrow sets it hands out hold plain pointers to sprites of that layer, so a
 * set may be stepped only while those sprites live.
 */
#include "pages/game/RoadTiles.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "core/GPUSprite.h"
#include "logic/LayoutJson.h"
#include "model/RoadData.h"
#include "model/TrackData.h"

#include <cmath>
#include <numbers>

namespace {

// Must equal the size of AnimSpeed::sprites, which is indexed with it.
constexpr int ARROWS = 4;

} // namespace

bool RoadTiles::hasArrows(const TrackData* TRACK) {
    return TRACK && TRACK->road && TRACK->road->id == 1;
}

int RoadTiles::add(TilePlacement& PLACEMENT, const TrackData* TRACK, GPUAtlas& ATLAS, GPULayer& LAYER,
                   std::vector<AnimSpeed>& ARROWS_OUT, int CHANNEL) {
    const bool arrows = hasArrows(TRACK);
    const double s = Engine::SCALE;
    int added = 0;
    PLACEMENT.visit(
        1, [&](const nlohmann::json& ENTRY, const nlohmann::json& LIB, TilePlacement::Point ORIGIN) {
            const std::string id = layoutText(LIB, "id");
            GPUSprite* tile = TilePlacement::tile(ATLAS, id, LIB, ENTRY, ORIGIN);
            LAYER.addChild(tile, CHANNEL);
            ++added;
            if (arrows && (id == "$08" || id == "$07")) {
                const bool mirrored = layoutFlag(ENTRY, "f");
                const double d = 13.3 * s, dir = mirrored ? -1 : 1;
                const bool back = id == "$07";
                AnimSpeed set;
                set.textureOff = ATLAS.getTexture("speed0");
                set.textureOn = ATLAS.getTexture("speed1");
                for (int k = 0; k < ARROWS; ++k) {
                    GPUSprite* arrow = GPUSprite::getInstance(set.textureOff);
                    arrow->pivot(0.5);
                    arrow->scale(1);
                    arrow->flipX(mirrored);
                    // At scale 1, along is 6.65, -19.95, -46.55 and -73.15 for k from 0 to 3. The
                    // y position takes half of it, which keeps the arrows on the grid's 2:1 slope,
                    // and adding the library's y cancels the anchor that place() subtracted.
                    const double along = (0.5 - 2 * k) * d;
                    arrow->x(tile->x() + along * dir);
                    arrow->y(tile->y() + layoutNumber(LIB, "y") * s - 2 * s + along / 2);
                    if (back) arrow->rotation(std::numbers::pi);
                    // The light runs with the boost: from the last arrow on "$08", from the first on "$07"
                    // (turned round).
                    set.sprites[back ? k : ARROWS - 1 - k] = arrow;
                    LAYER.addChild(arrow, CHANNEL);
                    ++added;
                }
                ARROWS_OUT.push_back(std::move(set));
            }
            // The companion shares the ramp's entry and origin, so it is mirrored and raised alike
            // but uses its own anchor.
            if (id == "$17" || id == "$18") {
                const std::string fix = id + "_fix";
                if (const nlohmann::json* fixLib = PLACEMENT.library(fix)) {
                    LAYER.addChild(TilePlacement::tile(ATLAS, fix, *fixLib, ENTRY, ORIGIN), CHANNEL);
                    ++added;
                }
            }
        });
    return added;
}

void RoadTiles::step(AnimSpeed& SET) {
    // The position runs from 0 to 8 but the arrows sit at 0 to 3, so after 3.5 all stay dark until
    // the wrap: about 41 of a round's 73 steps.
    SET.position = std::fmod(SET.position + ARROW_SPEED, 2.0 * ARROWS);
    for (int j = 0; j < ARROWS; ++j)
        if (SET.sprites[j])
            SET.sprites[j]->setTexture(std::abs(SET.position - j) < 0.5 ? SET.textureOn : SET.textureOff);
}
