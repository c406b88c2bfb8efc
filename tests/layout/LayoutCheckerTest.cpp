/*
 * Builds valid layouts from short piece words with LayoutPlacer, turns them into JSON and runs
 * LayoutChecker over them. Good layouts must give no failures, while broken ones, mostly made by
 * editing a single thing in a good one, must give a failure containing the expected text. The
 * remaining tests cover the word splitter, the size and nesting limits applied to layout text, and
 * the preview's handling of JSON with the wrong shape.
 */
#include "layout/LayoutChecker.h"
#include "layout/LayoutPlacer.h"
#include "layout/LayoutPreview.h"
#include "logic/LayoutJson.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A layout made from piece words, with a library entry for every id it uses.
nlohmann::json layoutOf(const std::string& WORDS, int START = 2) {
    std::vector<std::string> words;
    std::vector<PlacedPiece> pieces;
    std::string error;
    EXPECT_TRUE(LayoutPlacer::splitWords(WORDS, words, error)) << error;
    EXPECT_TRUE(LayoutPlacer::resolve(words, START, pieces, error)) << error;
    // Going through text yields a plain nlohmann::json that the cases can edit freely.
    nlohmann::json layout =
        nlohmann::json::parse(LayoutPlacer::roadLayout(pieces, LayoutPlacer::place(pieces, 2)).dump());
    // With every editor id in the library, a case that swaps a piece's id fails on the rule it is
    // aimed at and not on a missing library entry.
    for (const auto& id : LayoutChecker::editorIds())
        layout["library"].push_back({{"id", id}, {"x", 0}, {"y", 0}});
    // Lets the scenery case place a "tree" and fail only for its level. "rock" is left out because
    // another case needs an id with no entry.
    layout["library"].push_back({{"id", "tree"}, {"x", 0}, {"y", 0}});
    return layout;
}
// The road entry at a place in the lap.
nlohmann::json& entryAt(nlohmann::json& LAYOUT, int PLACE) {
    for (auto& cell : LAYOUT["tiles"])
        for (auto& o : cell)
            if (o.contains("track") && o["track"] == PLACE) return o;
    // ADD_FAILURE records the miss without stopping the test, so the caller still needs something
    // to write to.
    static nlohmann::json none;
    ADD_FAILURE() << "no place " << PLACE;
    return none;
}
std::string joined(const std::vector<std::string>& FAILURES) {
    std::string s;
    for (const auto& f : FAILURES)
        s += f + "\n";
    return s;
}
// Ten pieces, with places counted from 1: F is 1, the only lane change X is 7 and the closing R2
// is 10. The cases below rely on these numbers.
const char* OVAL = "F S S R2 R2 S X S R2 R2";
} // namespace

TEST(LayoutChecker, GoodLayoutsPassFromEveryStartDirection) {
    // The last layout crosses over itself, which passes because U and D lift one stretch. The
    // crossing case in the next test has pairs of straights in place of U and D, and there the
    // overlap is reported.
    for (const char* words :
         {OVAL, "F S S R3 U R3 X S S R3 D R3", "F S X S R2 R2 J O P S R2 R2",
          "F S J o l r o P X R3 R4 L4 R4 R2 L4 R4 R2", "F S U R3 R3 S R3 S S D L3 L3 X S L2"})
        for (int start = 0; start < 4; ++start) {
            const auto failures = LayoutChecker::check(layoutOf(words, start));
            EXPECT_TRUE(failures.empty()) << words << " from " << start << ":\n" << joined(failures);
        }
}

TEST(LayoutChecker, EachBrokenRuleIsNamed) {
    struct Case {
        const char* name;
        const char* words;
        std::function<void(nlohmann::json&)> breakIt;
        const char* reason;
    } cases[] = {
        {"open chain", OVAL,
         [](nlohmann::json& L) {
             // Removes the final curve, leaving a gap between place 9 and the start.
             for (auto& cell : L["tiles"])
                 for (size_t k = 0; k < cell.size(); ++k)
                     if (cell[k]["track"] == 10) cell.erase(k);
         },
         "the chain does not close"},
        {"moved entry", OVAL,
         [](nlohmann::json& L) {
             auto& tiles = L["tiles"];
             for (size_t i = 0; i < tiles.size(); ++i)
                 for (size_t k = 0; k < tiles[i].size(); ++k)
                     if (tiles[i][k]["track"] == 3) {
                         // The entry is copied into the next cell before it is erased from this
                         // one. The return is needed as well: without it the loop would meet the
                         // entry again in the next cell and carry it on from cell to cell.
                         tiles[i + 1].push_back(tiles[i][k]);
                         tiles[i].erase(k);
                         return;
                     }
         },
         "piece 3 ($02): placed in the wrong editor cell"},
        {"mirror", OVAL, [](nlohmann::json& L) { entryAt(L, 2)["f"] = 1; },
         "piece 2 ($02): mirror flag should be 0"},
        {"two lane changes", OVAL, [](nlohmann::json& L) { entryAt(L, 2)["id"] = "$09"; },
         "must be an odd number"},
        {"lap from 2", OVAL,
         [](nlohmann::json& L) {
             // Shifts the places from 1..10 to 2..11, keeping their order, so only the numbering
             // is wrong.
             for (auto& cell : L["tiles"])
                 for (auto& o : cell)
                     o["track"] = o["track"].get<int>() + 1;
         },
         "places in the lap must run 1..10"},
        {"cells", OVAL, [](nlohmann::json& L) { L["tiles"].erase(L["tiles"].size() - 1); },
         "width × height is"},
        {"unknown id", OVAL, [](nlohmann::json& L) { entryAt(L, 2)["id"] = "$19"; },
         "unknown editor id \"$19\""},
        {"single lane without join", OVAL, [](nlohmann::json& L) { entryAt(L, 2)["id"] = "$22"; },
         "a single-lane stretch must begin with a join"},
        {"raised piece on the ground", "F S S R3 U R3 X S S R3 D R3",
         [](nlohmann::json& L) { entryAt(L, 7)["y"] = 0; },
         "piece 7 ($09): lifted by 0 but lies at height 80"},
        {"curve after the start", "F R2 R2 S X R2 R2 S", [](nlohmann::json&) {},
         "the piece after the start must be straight"},
        {"boost backwards", "F B S R4 R4 B X S R4 R4", [](nlohmann::json& L) { entryAt(L, 2)["id"] = "$07"; },
         "boost arrows point against"},
        {"no library entry", OVAL,
         [](nlohmann::json& L) {
             // Level 2 keeps the rock off the road level, which is 1, so that the missing library
             // entry is what gets reported.
             L["tiles"][0].push_back({{"id", "rock"}, {"l", 2}});
         },
         "\"rock\" has no library entry"},
        {"scenery on the road level", OVAL,
         [](nlohmann::json& L) {
             L["tiles"][0].push_back({{"id", "tree"}, {"l", 1}});
         },
         "on the road level without a place in the lap"},
        {"crossing at one height", "F S S S R3 R3 S R3 S S S S L3 L3 X S L2", [](nlohmann::json&) {},
         "overlaps"},
        {"start lane change", OVAL, [](nlohmann::json& L) { entryAt(L, 1)["id"] = "$09"; },
         "the start piece cannot change lanes"},
    };
    for (auto& c : cases) {
        // A fresh layout for each case, since breakIt edits it in place.
        nlohmann::json layout = layoutOf(c.words);
        c.breakIt(layout);
        const std::string failures = joined(LayoutChecker::check(layout));
        // A substring search over all the failures, because one edit may break several rules at
        // once. Only the named reason has to be among them.
        EXPECT_NE(failures.find(c.reason), std::string::npos) << c.name << ":\n" << failures;
    }
}

TEST(LayoutPlacer, WordsRepeatAndUnknownWordsAreRefused) {
    std::vector<std::string> words;
    std::string error;
    ASSERT_TRUE(LayoutPlacer::splitWords(" F S*3\tR2 ", words, error));
    EXPECT_EQ(words, (std::vector<std::string>{"F", "S", "S", "S", "R2"}));
    EXPECT_FALSE(LayoutPlacer::splitWords("S*x", words, error));
    std::vector<PlacedPiece> pieces;
    EXPECT_FALSE(LayoutPlacer::resolve({"F", "Q"}, 2, pieces, error));
    // The placer counts words from 0, so "Q", the second word, is piece 1. The checker's messages
    // use places counted from 1.
    EXPECT_NE(error.find("piece 1: unknown word \"Q\""), std::string::npos) << error;
}

// Layouts no editor could write are refused before anything parses, copies or expands them.
TEST(LayoutLimits, HostileLayoutsAreRefusedBeforeAnyWork) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // 65536 × 65536 is 2^32, which wraps to 0 in 32 bits and would then agree with the empty tiles
    // list.
    const std::string wide = R"({"width":65536,"height":65536,"tiles":[]})";
    // Each side of 300 is accepted by itself; it is the product, 90000 cells, that goes over the
    // limit.
    const std::string many = R"({"width":300,"height":300,"tiles":[]})";
    std::string cells = R"({"width":1,"height":1,"tiles":[)";
    // The header claims a single cell, so the limit has to count the cells really present.
    for (int i = 0; i < 70000; ++i)
        cells += i ? ",[]" : "[]";
    cells += "]}";
    const std::string huge = "{\"width\":1,\"pad\":\"" + std::string(LayoutLimits::MAX_BYTES, 'x') + "\"}";
    // Brackets inside a string are not nesting. This layout must be accepted, and its two cells
    // match 2 × 1.
    const std::string inString =
        R"({"width":2,"height":1,"note":")" + std::string(200, '[') + R"(","tiles":[[],[]]})";
    struct Case {
        const std::string* text;
        const char* says;
    };
    // An empty says marks the text that must parse. Searching for an empty string always succeeds,
    // so for that case the is_discarded check is the one that decides.
    const Case cases[] = {{&deep, "nested more than"},  {&wide, "wider than"}, {&many, "holds more than"},
                          {&cells, "cells, more than"}, {&huge, "bytes"},      {&inString, ""}};
    for (const Case& c : cases) {
        std::string why;
        const auto layout = parseLayout(*c.text, &why);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_EQ(layout.is_discarded(), *c.says != '\0') << why;
    }
    // The checker refuses a parsed one as well, without multiplying past its integers.
    const auto failures = LayoutChecker::check(nlohmann::json::parse(wide));
    // Exactly one failure: the checker stops at the refusal and does not go on to report cell
    // counts or pieces. ASSERT guards the index below.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("refused"), std::string::npos);
}

// A layout of the wrong shape still gets a picture of what parsed, and never ends the tool.
TEST(LayoutPreview, WronglyShapedLayoutsNeverCrash) {
    for (const char* text :
         {R"([])", R"([1,2])", R"({"width":2,"height":1,"tiles":{"a":1}})",
          R"({"width":2,"height":1,"tiles":[1,"x",null]})", R"({"tiles":[[1],[{"l":"a"}]]})", R"("text")"}) {
        // Every text is valid JSON, so parse succeeds and the wrong shape reaches render, which
        // must return a picture with some width even when nothing in it can be drawn.
        const platform::Bitmap picture = LayoutPreview::render(nlohmann::json::parse(text));
        EXPECT_GT(picture.width(), 0) << text;
    }
}
