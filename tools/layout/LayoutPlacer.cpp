/*
 * Turns a shape written in short words into road pieces on a level editor grid. Text is split into
 * words, each word is resolved against the heading and position the piece before it leaves behind,
 * and the placed pieces are shifted onto a grid with a margin and written out as layout JSON. The
 * steps must run in that order, on the same piece list, because the grid's cells are matched to
 * the pieces by index. Whether the lap closes is not tested here; LayoutChecker does that.
 */
#include "layout/LayoutPlacer.h"

#include "logic/Tile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <set>

namespace {

// Step of one cell for each heading: 0 is -x, 1 is -y, 2 is +x and 3 is +y. Headings index these
// arrays directly, so they must stay within 0 to 3.
const int STEP_X[4] = {-1, 0, 1, 0};
const int STEP_Y[4] = {0, -1, 0, 1};

bool alongY(int W) {
    return W == 1 || W == 3;
}

// The editor id (and mirror flag) that a word takes when entered in direction W.
bool editorIdFor(const std::string& WORD, int W, std::string& ID, bool& MIRROR) {
    // The answer for straight pieces; the curve branch below overwrites it.
    MIRROR = alongY(W);
    static const std::map<std::string, std::string> plain = {
        {"F", "$06"}, {"S", "$02"}, {"s", "$01"}, {"t", "$10"}, {"X", "$09"}, {"o", "$21"}, {"O", "$22"}};
    if (auto it = plain.find(WORD); it != plain.end()) return ID = it->second, true;
    // The ids of these words depend on the heading, because a picture keeps its slope or arrows on
    // screen: U entered in 2 takes $17, the id that D takes in 0.
    const bool forward = W == 2 || W == 3;
    if (WORD == "B") return ID = forward ? "$08" : "$07", true;
    if (WORD == "U") return ID = forward ? "$17" : "$18", true;
    if (WORD == "D") return ID = forward ? "$18" : "$17", true;
    if (WORD == "J") return ID = forward ? "$27" : "$26", true;
    if (WORD == "P") return ID = forward ? "$26" : "$27", true;
    // Curves: group A is the side bend, B the top bend, C the bottom bend (left rule of the editor ids).
    static const std::map<std::string, std::array<const char*, 3>> groups = {{"2", {"$03", "$04", "$05"}},
                                                                             {"3", {"$13", "$12", "$11"}},
                                                                             {"4", {"$16", "$15", "$14"}},
                                                                             {"s", {"$23", "$25", "$24"}}};
    std::string size, turn;
    if (WORD == "r" || WORD == "l") {
        // The small bend shares the table under the size "s", while "R3" splits into size "3" and
        // turn "R". Other sizes are refused below, so the lookup in groups always finds its key.
        size = "s";
        turn = WORD == "r" ? "R" : "L";
    } else if (WORD.size() == 2 && (WORD[0] == 'R' || WORD[0] == 'L') && WORD[1] >= '2' && WORD[1] <= '4') {
        size = WORD.substr(1);
        turn = WORD.substr(0, 1);
    } else {
        return false;
    }
    const auto& g = groups.at(size);
    const bool left = turn == "L";
    // Entered in 0: left is the top bend, right the side bend "(" (mirrored); in 1: left ")", right top;
    // in 2: left bottom, right ")"; in 3: left "(" (mirrored), right bottom.
    int group;
    // R3 entered in 0 gives group 0, so $13 mirrored; L3 entered in 2 gives group 2, so $11
    // unmirrored.
    switch (W) {
    case 0:
        group = left ? 1 : 0;
        MIRROR = !left;
        break;
    case 1:
        group = left ? 0 : 1;
        MIRROR = false;
        break;
    case 2:
        group = left ? 2 : 0;
        MIRROR = false;
        break;
    default:
        group = left ? 0 : 2;
        MIRROR = left;
        break;
    }
    if (group != 0) MIRROR = false;
    ID = g[group];
    return true;
}

} // namespace

std::vector<std::pair<int, int>> LayoutPlacer::footprintOf(const std::string& TYPE, int X, int Y,
                                                           int DIRECTION, int EXIT) {
    std::vector<std::pair<int, int>> cells;
    const int n = Tile::cellsOf(TYPE);
    const int w = DIRECTION, e = EXIT;
    // A curve claims a full square of n × n cells, with i counting along the entry heading and j
    // along the exit heading. With n = 2, entered in 2 and left in 3, that is (0, 0), (0, 1), (1,
    // 0) and (1, 1) from X, Y.
    if (Tile::isCurve(TYPE)) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                cells.push_back({X + STEP_X[w] * i + STEP_X[e] * j, Y + STEP_Y[w] * i + STEP_Y[e] * j});
    } else {
        // The cells follow the direction of travel. LayoutChecker relies on this when it gives the
        // first half of a ramp its start height.
        for (int i = 0; i < n; ++i)
            cells.push_back({X + STEP_X[w] * i, Y + STEP_Y[w] * i});
    }
    return cells;
}

std::pair<int, int> LayoutPlacer::ownCellOf(const std::vector<std::pair<int, int>>& FOOTPRINT) {
    // The greatest x + y is the cell lowest on screen, since editorCell's screen y grows with that
    // sum. FOOTPRINT must not be empty.
    return *std::max_element(FOOTPRINT.begin(), FOOTPRINT.end(), [](const auto& A, const auto& B) {
        return A.first + A.second < B.first + B.second;
    });
}

bool LayoutPlacer::splitWords(const std::string& TEXT, std::vector<std::string>& WORDS, std::string& ERROR) {
    WORDS.clear();
    size_t i = 0;
    while (i < TEXT.size()) {
        if (TEXT[i] == ' ' || TEXT[i] == '\t' || TEXT[i] == '\n') {
            ++i;
            continue;
        }
        size_t j = TEXT.find_first_of(" \t\n", i);
        if (j == std::string::npos) j = TEXT.size();
        std::string word = TEXT.substr(i, j - i);
        int repeat = 1;
        // "F*3" adds F three times. A count that stoi cannot read becomes 0 and is refused
        // together with counts below 1. Whether the word itself is known is left to resolve.
        if (auto star = word.find('*'); star != std::string::npos) {
            try {
                repeat = std::stoi(word.substr(star + 1));
            } catch (...) {
                repeat = 0;
            }
            word = word.substr(0, star);
            if (repeat < 1) return ERROR = "bad repeat in \"" + TEXT.substr(i, j - i) + "\"", false;
        }
        for (int k = 0; k < repeat; ++k)
            WORDS.push_back(word);
        i = j;
    }
    return true;
}

bool LayoutPlacer::resolve(const std::vector<std::string>& WORDS, int START_DIRECTION,
                           std::vector<PlacedPiece>& OUT, std::string& ERROR) {
    OUT.clear();
    // Serves as a cursor: only its output is used, as the cell, height and heading where the next
    // piece begins. The first piece thus starts at cell (0, 0) and height 0.
    Tile previous;
    previous.output->set(0, 0, 0, START_DIRECTION);
    for (size_t k = 0; k < WORDS.size(); ++k) {
        PlacedPiece p;
        p.word = WORDS[k];
        p.direction = static_cast<int>(previous.output->w);
        if (!editorIdFor(p.word, p.direction, p.editorId, p.mirror))
            return ERROR = "piece " + std::to_string(k) + ": unknown word \"" + p.word + "\"", false;
        nlohmann::json entry = {{"id", p.editorId}};
        Tile tile(entry, previous);
        p.type = tile.id;
        p.x = tile.x;
        p.y = tile.y;
        // The entry height comes from the piece before and the exit height from the new tile; they
        // differ on a ramp.
        p.z = previous.output->z;
        p.zEnd = tile.z;
        p.footprint = footprintOf(tile.id, p.x, p.y, p.direction, static_cast<int>(tile.output->w));
        p.ownCell = ownCellOf(p.footprint);
        // Copies the values out, because tile ends with this pass of the loop.
        previous.output->set(tile.output->x, tile.output->y, tile.output->z, tile.output->w);
        OUT.push_back(std::move(p));
    }
    return true;
}

std::pair<int, int> LayoutPlacer::editorCell(const Grid& GRID, int X, int Y) {
    // Left vertex of the cell's diamond on screen; an editor cell's origin is that vertex.
    const int lx = 80 * (X - Y - 1) + GRID.tx, ly = 40 * (X + Y + 1) + GRID.ty;
    // Rows lie 40 apart and odd rows start 80 further right. The division by 160 is exact only if
    // lx / 80 and row are both even or both odd, which place arranges through tx.
    const int row = ly / 40;
    return {(lx - 80 * (row % 2)) / 160, row};
}

// Needs at least one piece, because the minima start at INT_MAX. One cell at (0, 0) with MARGIN 3
// gives tx = 560 and ty = 280, and so lands in column 3, row 8.
LayoutPlacer::Grid LayoutPlacer::place(const std::vector<PlacedPiece>& PIECES, int MARGIN) {
    int minD = INT_MAX, minS = INT_MAX;
    for (const auto& p : PIECES)
        for (const auto& [x, y] : p.footprint) {
            minD = std::min(minD, x - y);
            minS = std::min(minS, x + y);
        }
    Grid g;
    g.tx = 80 * (1 - minD) + 160 * MARGIN;
    // Leave room above for raised pieces, whose pictures stand 80 higher.
    g.ty = 40 * (2 * MARGIN + 2 - 1 - minS);
    // Both offsets must be odd or even together for editorCell. Cells (0, 0) and (0, 1) with
    // MARGIN 3 give 640 and 280, that is 8 and 7, so tx moves on to 720.
    if ((g.tx / 80) % 2 != (g.ty / 40) % 2) g.tx += 80;
    // A set, because a bridge and the road below it cover the same cell.
    std::set<std::pair<int, int>> covered;
    int maxCol = 0, maxRow = 0;
    for (const auto& p : PIECES) {
        for (const auto& [x, y] : p.footprint) {
            auto c = editorCell(g, x, y);
            covered.insert(c);
            maxCol = std::max(maxCol, c.first);
            maxRow = std::max(maxRow, c.second);
        }
        g.cells.push_back(editorCell(g, p.ownCell.first, p.ownCell.second));
    }
    g.width = maxCol + 1 + MARGIN;
    // Rows are half a cell high, so the margin counts double here.
    g.height = maxRow + 1 + 2 * MARGIN;
    g.covered.assign(covered.begin(), covered.end());
    return g;
}

nlohmann::ordered_json LayoutPlacer::roadLayout(const std::vector<PlacedPiece>& PIECES, const Grid& GRID) {
    nlohmann::ordered_json layout;
    layout["width"] = GRID.width;
    layout["height"] = GRID.height;
    layout["library"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json tiles = nlohmann::ordered_json::array();
    // One list for each cell, row by row, including the empty ones: LayoutChecker wants exactly
    // width × height of them.
    for (int i = 0; i < GRID.width * GRID.height; ++i)
        tiles.push_back(nlohmann::ordered_json::array());
    for (size_t k = 0; k < PIECES.size(); ++k) {
        const PlacedPiece& p = PIECES[k];
        const auto [col, row] = GRID.cells[k];
        nlohmann::ordered_json entry;
        entry["id"] = p.editorId;
        entry["l"] = 1;
        entry["track"] = static_cast<int>(k + 1);
        entry["f"] = p.mirror ? 1 : 0;
        entry["x"] = 0;
        // The lift is the height of the lower end, so a ramp between 0 and 80 gets 0 in either
        // direction.
        entry["y"] = static_cast<int>(std::min(p.z, p.zEnd));
        // The first entry of a cell is drawn on top: a raised piece goes before what lies below it.
        auto& cell = tiles[row * GRID.width + col];
        if (entry["y"].get<int>() > 0)
            cell.insert(cell.begin(), entry);
        else
            cell.push_back(entry);
    }
    layout["tiles"] = tiles;
    return layout;
}
