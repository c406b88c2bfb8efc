#pragma once
// Checks a level editor race layout against the rules the race and its pictures rely on: the chain of pieces
// closes on piece 0 in position, direction and height; both rails meet at every joint (so single-lane pieces
// sit between a join and a split); heights and ramps agree with the entries' lifts; every id is known and has
// a library entry; an odd number of lane changes outside piece 0; places in the lap 1..N; piece 0 a two-cell
// straight and piece 1 a straight; `tiles` of width × height cells; each road entry in the editor cell its
// road runs through, mirrored as its direction needs; no two pieces in one cell at one height.
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

class LayoutChecker {
public:
    // Every failure, each naming the piece (place in the lap and editor id) or the cell, and the reason.
    static std::vector<std::string> check(const nlohmann::json& LAYOUT);
    // Editor ids of the road pieces of a layout that passes the parse.
    static std::set<std::string> roadIds(const nlohmann::json& LAYOUT);
    // Every editor id that makes a road piece.
    static const std::vector<std::string>& editorIds();
};
