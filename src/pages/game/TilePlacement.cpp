/*
 * Converts a layout's cell indexes and design offsets into scaled sprite positions. The
 * constructor indexes the library once; visit() then pairs each entry of a level with its library
 * entry and cell origin, and tile() uses the three to make and place a sprite. Tiles and library
 * entries are held by reference into the layout's JSON, so changing that JSON afterwards can leave
 * them dangling.
 */
#include "pages/game/TilePlacement.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUSprite.h"
#include "debug.h"
#include "logic/LayoutJson.h"
#include "utils/Rounding.h"

namespace {

// Answers a static empty array when there are no tiles, because the constructor binds a reference
// to the result and a temporary would be gone.
const nlohmann::json& tilesOf(const nlohmann::json& RACE) {
    static const nlohmann::json none = nlohmann::json::array();
    if (!RACE.is_object()) return none;
    auto it = RACE.find("tiles");
    return it != RACE.end() && it->is_array() ? *it : none;
}

} // namespace

int TilePlacement::cellWidth() {
    return static_cast<int>(160 * Engine::SCALE);
}

// Twice the distance between neighbouring rows: cellOrigin() halves it, so rows lie 40 design
// pixels apart.
int TilePlacement::rowStep() {
    return static_cast<int>(80 * Engine::SCALE);
}

// At scale 1 and width 5, index 7 is column 2 of row 1: x is 320 + 80 = 400 and y is 40. A width
// of zero or less answers (0, 0) instead of dividing by it.
TilePlacement::Point TilePlacement::cellOrigin(int INDEX, int WIDTH) {
    if (WIDTH <= 0) return {};
    const int column = INDEX % WIDTH, row = INDEX / WIDTH;
    const int cw = cellWidth(), ch = rowStep();
    return {static_cast<double>(column * cw) + (row % 2) * cw / 2.0, row * ch / 2.0};
}

TilePlacement::TilePlacement(const nlohmann::json& RACE) : _tiles(tilesOf(RACE)) {
    _width = static_cast<int>(layoutNumber(RACE, "width"));
    _height = static_cast<int>(layoutNumber(RACE, "height"));
    if (!RACE.is_object() || !RACE.contains("library")) return;
    const nlohmann::json& library = RACE.at("library");
    if (library.is_object()) {
        for (auto it = library.begin(); it != library.end(); ++it)
            _library[it.key()] = &*it;
    } else if (library.is_array()) {
        // With duplicate ids in a list, the last entry wins.
        for (const nlohmann::json& entry : library)
            _library[layoutText(entry, "id")] = &entry;
    }
}

const nlohmann::json* TilePlacement::library(const std::string& ID) {
    auto it = _library.find(ID);
    if (it != _library.end()) return it->second;
    if (_missing.insert(ID).second) debug("TilePlacement: no library entry for tile id " + ID + "; skipped");
    return nullptr;
}

void TilePlacement::visit(int LEVEL, const Visit& VISIT) {
    if (_width <= 0) return;
    for (std::size_t i = 0; i < _tiles.size(); ++i) {
        const nlohmann::json& stack = _tiles[i];
        if (!stack.is_array()) continue;
        const Point origin = cellOrigin(static_cast<int>(i), _width);
        // Counts down with an unsigned index: the test comes before the decrement, so an empty
        // stack ends at once and entry 0 is still visited.
        for (std::size_t k = stack.size(); k-- > 0;) {
            const nlohmann::json& entry = stack[k];
            if (layoutNumber(entry, "l") != LEVEL) continue;
            if (const nlohmann::json* lib = library(layoutText(entry, "id"))) VISIT(entry, *lib, origin);
        }
    }
}

void TilePlacement::place(GPUSprite& SPRITE, const nlohmann::json& LIBRARY, const nlohmann::json& ENTRY,
                          Point ORIGIN) {
    const double s = Engine::SCALE;
    // Resetting the scale first keeps an earlier mirroring from being flipped back below.
    SPRITE.scale(1);
    SPRITE.pivotX(0.5);
    SPRITE.pivotY(0);
    if (layoutFlag(ENTRY, "f")) SPRITE.scaleX(-SPRITE.scaleX());
    // Adding half the frame makes up for the centred pivot, so the left edge stands at the origin
    // minus the library's x, mirrored or not. The entry's own y raises the tile.
    SPRITE.xR(ORIGIN.x + SPRITE.frame().width / 2 - layoutNumber(LIBRARY, "x") * s);
    SPRITE.yR(ORIGIN.y - layoutNumber(LIBRARY, "y") * s - layoutNumber(ENTRY, "y") * s);
}

GPUSprite* TilePlacement::tile(GPUAtlas& ATLAS, const std::string& TEXTURE, const nlohmann::json& LIBRARY,
                               const nlohmann::json& ENTRY, Point ORIGIN) {
    GPUSprite* sprite = GPUSprite::getInstance(ATLAS.getTexture(TEXTURE));
    place(*sprite, LIBRARY, ENTRY, ORIGIN);
    return sprite;
}

GPUSprite* TilePlacement::flat(GPUAtlas& ATLAS) const {
    const double s = Engine::SCALE;
    const double w = _width + 8, h = _height + 16;
    // A copy of the picture's texture, so the repeat stays this quad's own.
    std::shared_ptr<GPUTexture> texture = ATLAS.getTexture();
    if (texture) {
        texture = texture->clone();
        // One repeat spans two cells or eight rows, both 320 design pixels. A 12 by 24 layout
        // gives w 20 and h 40, so 10 repeats across 3200 pixels and 5 down 1600.
        texture->uv = {0, h / 8, 0, 0, w / 2, 0, w / 2, h / 8};
    }
    GPUSprite* sprite = GPUSprite::getInstance(texture);
    sprite->xR(-640 * s);
    sprite->yR(-320 * s);
    if (texture && texture->frame.width > 0 && texture->frame.height > 0) {
        sprite->width(w * 160 * s);
        sprite->height(h * 40 * s);
    }
    return sprite;
}
