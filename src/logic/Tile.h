#pragma once
#include "logic/Vect.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

// One road piece of a race in lap order: its piece type, the grid cell where it begins, its direction of
// travel and height, and the Bézier control points of both rails in the track plane (a cell is 100 × 100).
// Directions: 0 is −x, 1 is −y, 2 is +x, 3 is +y.
class Tile {
public:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 80;
    static constexpr int RAIL_OFFSET = 27;

    static inline const std::string STRAIGHT_1 = "s1";
    static inline const std::string STRAIGHT_2 = "s2";
    static inline const std::string RAMP_4 = "r4";
    static inline const std::string CURVE_RIGHT_2 = "cr2";
    static inline const std::string CURVE_RIGHT_3 = "cr3";
    static inline const std::string CURVE_RIGHT_4 = "cr4";
    static inline const std::string CURVE_LEFT_2 = "cl2";
    static inline const std::string CURVE_LEFT_3 = "cl3";
    static inline const std::string CURVE_LEFT_4 = "cl4";
    static inline const std::string SPLIT_2 = "sp2";
    static inline const std::string JOIN_2 = "jo2";
    static inline const std::string STRAIGHT_1S = "ss1";
    static inline const std::string STRAIGHT_2S = "ss2";
    static inline const std::string CURVE_LEFT_2S = "cl2s";
    static inline const std::string CURVE_RIGHT_2S = "cr2s";
    static inline const std::string SWITCH = "switch";
    static inline const std::string START = "start";

    std::string dataId;
    std::string id;
    int x = 0, y = 0;
    double z = 0;
    double pX = 0, pY = 0;
    int offX = 0, offY = 0;
    int rotation = 0;
    Vect* output; // owned: next piece's cell (x, y), height (z) and entry direction (w)
    bool changeRail = false;
    int rail = 0;
    bool isSingle = false;
    std::array<Vect*, 8> points; // owned: rail 0's P0..P3, then rail 1's P0..P3

    // An empty piece: the seed before piece 0.
    Tile();
    // Maps ENTRY at once; valid() tells whether its editor id was known.
    Tile(const nlohmann::json& ENTRY, const Tile& PREVIOUS);
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;
    ~Tile();

    // Fills every field from a road entry of the parse and PREVIOUS's output; false for an unknown editor id,
    // which leaves the piece without a type.
    bool mapFromEditor(const nlohmann::json& ENTRY, const Tile& PREVIOUS);
    bool valid() const { return !id.empty(); }
    void destroy();
    std::string toString() const;

    // Whether a level editor id makes a road piece.
    static bool isEditorId(const std::string& DATA_ID);
    // Length of a piece type in cells (0 for an unknown type).
    static int cellsOf(const std::string& TYPE);
    static bool isCurve(const std::string& TYPE);

private:
    bool _destroyed = false;
};
