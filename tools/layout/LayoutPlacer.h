#pragma once
// Places a track described as a sequence of piece words on the level editor's staggered grid, so that
// designers describe tracks instead of placing cells.
//
// Words (case matters): F start straight ("$06"), S straight 2 ("$02"), s straight 1 ("$01"), t straight 1
// ("$10"), B boost straight, X lane change, R2 R3 R4 L2 L3 L4 curves, U ramp up, D ramp down, J join, P
// split, o single-lane straight 1, O single-lane straight 2, r and l single-lane curves. "W*n" repeats a
// word. The editor id of a curve, boost, ramp, join or split follows from the direction it is entered in.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

struct PlacedPiece {
    std::string word;
    std::string editorId;
    std::string type;                           // piece type of the simulation
    bool mirror = false;                        // the editor's f
    int direction = 0;                          // entry direction
    int x = 0, y = 0;                           // track-plane cell where it begins
    double z = 0;                               // height at its start
    double zEnd = 0;                            // height at its end
    std::vector<std::pair<int, int>> footprint; // track-plane cells it covers
    std::pair<int, int> ownCell;                // the footprint cell lowest on screen: its editor cell
};

class LayoutPlacer {
public:
    // Track-plane cells a piece of TYPE covers when it begins at (X, Y) entered in DIRECTION and leaves in
    // EXIT.
    static std::vector<std::pair<int, int>> footprintOf(const std::string& TYPE, int X, int Y, int DIRECTION,
                                                        int EXIT);
    // The footprint cell lowest on screen (largest x + y): the editor cell of the piece.
    static std::pair<int, int> ownCellOf(const std::vector<std::pair<int, int>>& FOOTPRINT);

    static bool splitWords(const std::string& TEXT, std::vector<std::string>& WORDS, std::string& ERROR);
    // Walks the chain from cell (0, 0), height 0, START_DIRECTION; picks each word's editor id.
    static bool resolve(const std::vector<std::string>& WORDS, int START_DIRECTION,
                        std::vector<PlacedPiece>& OUT, std::string& ERROR);

    // The editor grid holding the pieces: width, height, and each piece's editor cell (column, row) and lift.
    struct Grid {
        int width = 0, height = 0;
        int tx = 0, ty = 0; // screen position of the track plane's origin
        std::vector<std::pair<int, int>> cells;
        // Editor cells any road covers, for keeping scenery off the road.
        std::vector<std::pair<int, int>> covered;
    };
    static Grid place(const std::vector<PlacedPiece>& PIECES, int MARGIN);
    // Editor cell (column, row) of a track-plane cell under the grid's origin.
    static std::pair<int, int> editorCell(const Grid& GRID, int X, int Y);

    // A race layout with only the road: width, height, empty library, tiles with the road entries.
    static nlohmann::ordered_json roadLayout(const std::vector<PlacedPiece>& PIECES, const Grid& GRID);
};
