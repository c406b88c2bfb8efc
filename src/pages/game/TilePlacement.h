#pragma once
// Where a race layout's tiles stand: the cell grid and the one placement rule of every tile layer (ground,
// objects, road and the single ground layer), the draw order of the cells and stacks, and the background
// quad under the whole level.
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class GPUAtlas;
class GPUSprite;

class TilePlacement {
public:
    struct Point {
        double x = 0;
        double y = 0;
    };
    using Visit =
        std::function<void(const nlohmann::json& ENTRY, const nlohmann::json& LIBRARY, Point ORIGIN)>;

    // Design sizes of a cell, multiplied by Engine::SCALE and cut to whole units.
    static int cellWidth();
    static int rowStep();
    // The cell's origin (the left vertex of its diamond): odd rows shift right by half a cell.
    static Point cellOrigin(int INDEX, int WIDTH);

    // Indexes RACE's library (keyed by id, or the editor's list) by id. RACE must outlive this.
    explicit TilePlacement(const nlohmann::json& RACE);

    int width() const { return _width; }
    int height() const { return _height; }
    // The library entry of ID, or null: logged once per id, and the entry is to be skipped.
    const nlohmann::json* library(const std::string& ID);
    // Every entry of LEVEL in draw order: cells by index, each stack from its last entry to its first, so the
    // first entry of a stack is drawn on top. Entries without a library entry are skipped.
    void visit(int LEVEL, const Visit& VISIT);

    // Places SPRITE, whose texture is set, for ENTRY with the anchor of LIBRARY in the cell at ORIGIN:
    // pivot at the frame's top centre, mirrored about it, rounded to whole units.
    static void place(GPUSprite& SPRITE, const nlohmann::json& LIBRARY, const nlohmann::json& ENTRY,
                      Point ORIGIN);
    // The tile's sprite from ATLAS by TEXTURE, placed.
    static GPUSprite* tile(GPUAtlas& ATLAS, const std::string& TEXTURE, const nlohmann::json& LIBRARY,
                           const nlohmann::json& ENTRY, Point ORIGIN);

    // The background quad: ATLAS's whole picture repeated once per 320 design pixels over the layout and
    // four cells beyond it on the left and right, eight rows above and below. Draw it with the repeating
    // program.
    GPUSprite* flat(GPUAtlas& ATLAS) const;

private:
    const nlohmann::json& _tiles;
    int _width = 0;
    int _height = 0;
    std::map<std::string, const nlohmann::json*> _library;
    std::set<std::string> _missing;
};
