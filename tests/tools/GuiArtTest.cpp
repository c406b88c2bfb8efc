/*
 * Checks the drawn GUI pictures twice: as the art code builds them in memory, and as the shipped
 * atlas folders hold them. The in-memory tests build whole sets of pictures at one scale and look
 * them up through pointer maps by name, so a set must outlive the maps made from it. Names, frame
 * sizes, unlock ids, race file names and icon spots are compared with fixed values or with what
 * data.xml says. Contact sheets and mock screens are only written as PNGs for a person to judge.
 * The last two tests read built assets from disk and stop if those cannot be loaded.
 */
#include "art/AtlasWriter.h"
#include "backtile/BackTile.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "gui/GuiAtlases.h"
#include "gui/PackArt.h"
#include "logic/Matrix.h"
#include "platform/raster/Png.h"
#include "utils/BitmapScale9.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

#include <unistd.h>

namespace fs = std::filesystem;
using art::Picture;

namespace {

const fs::path CONTENT = fs::path(SKIDLOOP_SOURCE_DIR) / "content";

// The map points into PICTURES and owns nothing, so the vector must stay alive and unchanged while
// the map is in use. If two pictures share a name, the later one wins.
std::map<std::string, const Picture*> byName(const std::vector<Picture>& PICTURES) {
    std::map<std::string, const Picture*> m;
    for (const Picture& p : PICTURES)
        m[p.name] = &p;
    return m;
}

// Owns the pictures of one scale; the maps from byName point into these vectors.
struct Atlases {
    std::vector<Picture> gui, back, main, selector;
};

// Draws the four sets at scale S. The checks are EXPECT because gtest's ASSERT can't be used in a
// function that returns a value; after a failure the selector is still drawn from whatever packs
// and thumbs hold. The unlocks list is filled by packInfos but not needed here.
Atlases atlasesAt(double S) {
    std::vector<art::gui::PackInfo> packs;
    std::vector<int> unlocks;
    std::vector<art::gui::ThumbnailSource> thumbs;
    std::string error;
    EXPECT_TRUE(art::gui::packInfos(CONTENT, packs, unlocks, error)) << error;
    EXPECT_TRUE(art::gui::thumbnailSources(CONTENT, thumbs, error)) << error;
    return {art::gui::guiPictures(S), art::gui::backPictures(S), art::gui::mainPictures(S),
            art::gui::selectorPictures(S, packs, thumbs)};
}

} // namespace

// Every name the race screen and the menus look up, with the frame it needs at 1x where the layout depends
// on it (0 = any).
TEST(GuiArt, EveryNamedPictureExistsAtEveryScaleWithScaledFrames) {
    // One required picture, with its size at 1x. A null name marks a pack picture, and then w
    // carries the pack id instead of a width.
    struct Need {
        const char* atlas;
        const char* name;
        int w, h;
    };
    std::vector<Need> needs = {
        {"gui", "btnRestart", 0, 0},      {"gui", "btnPause", 0, 0},       {"gui", "btnMenu", 0, 0},
        {"gui", "btnSound0", 72, 72},     {"gui", "btnSound1", 72, 72},    {"gui", "btnSound2", 72, 72},
        {"gui", "panelS", 32, 32},        {"gui", "panelD", 32, 32},       {"gui", "tapHere", 0, 0},
        {"gui", "finger", 0, 0},          {"gui", "shade", 0, 0},          {"gui", "btnPlayBig", 0, 0},
        {"gui", "btnForwardBig", 0, 0},   {"gui", "btnShareFB", 0, 0},     {"gui", "cup", 0, 0},
        {"gui", "cupEmpty", 0, 0},        {"gui", "timer", 0, 0},          {"gui", "cupBig", 120, 130},
        {"gui", "cupBigEmpty", 120, 130}, {"gui", "font_20_blue", 0, 0},   {"gui", "font_20_red", 0, 0},
        {"gui", "font_20_white", 0, 0},   {"back", "back0", 0, 0},         {"back", "back1", 0, 0},
        {"main", "shadow", 176, 88},      {"main", "logo0", 0, 0},         {"main", "logo1", 0, 0},
        {"main", "btnSound0", 160, 80},   {"main", "btnSound1", 160, 80},  {"main", "btnSound2", 160, 80},
        {"main", "btnSettings", 160, 80}, {"main", "btnGPlus", 0, 0},      {"main", "btnController", 0, 0},
        {"main", "btnLead", 0, 0},        {"main", "btnAch", 0, 0},        {"selector", "panelS", 32, 32},
        {"selector", "panelD", 32, 32},   {"selector", "panelDS", 32, 32}, {"selector", "panelDD", 32, 32},
        {"selector", "lock", 0, 0},       {"selector", "cup", 0, 0},       {"selector", "cupEmpty", 0, 0},
        {"selector", "facebook", 0, 0},   {"selector", "btnBack", 0, 0},   {"selector", "btnForward", 90, 90},
        {"selector", "play", 0, 0},
    };
    // Pack entries reuse the struct: {nullptr, 99, -1} is turned into the name "pack99" in the
    // loop below.
    for (int pack : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99})
        needs.push_back({"selector", nullptr, pack, -1});
    const std::vector<std::string> thumbs = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The three scales are built before the checks start, because the 2x pass compares against
    // at[1.0]. The double keys match exactly, as 0.5, 1 and 2 have exact binary forms.
    std::map<double, Atlases> at;
    for (double s : {0.5, 1.0, 2.0})
        at[s] = atlasesAt(s);
    for (double s : {0.5, 1.0, 2.0}) {
        std::map<std::string, std::map<std::string, const Picture*>> atlases = {
            {"gui", byName(at[s].gui)},
            {"back", byName(at[s].back)},
            {"main", byName(at[s].main)},
            {"selector", byName(at[s].selector)}};
        for (const Need& n : needs) {
            const std::string name = n.name ? n.name : "pack" + std::to_string(n.w);
            auto& atlas = atlases[n.atlas];
            // Has to stop the test here: operator[] on a missing name would add a null pointer,
            // and the next line dereferences it.
            ASSERT_TRUE(atlas.count(name)) << n.atlas << " lacks " << name << " at " << s;
            const platform::Bitmap& b = atlas[name]->bitmap;
            // The name test keeps a pack id from being taken for a width; without it pack 5 would
            // be asked to be five pixels wide.
            if (n.name && n.w > 0) {
                // The listed sizes are even, so the cast drops nothing at half scale: cupBig, 120
                // by 130, must be 60 by 65.
                EXPECT_EQ(b.width(), static_cast<int>(n.w * s)) << name << " at " << s;
                EXPECT_EQ(b.height(), static_cast<int>(n.h * s)) << name << " at " << s;
            }
        }
        // Three pictures per pack, such as "3_0", "3_1" and "3_2". Only their width is checked;
        // pack 99 has no thumbnails in this list.
        for (const std::string& p : thumbs)
            for (int i = 0; i < 3; ++i) {
                const std::string name = p + "_" + std::to_string(i);
                ASSERT_TRUE(atlases["selector"].count(name)) << "no thumbnail " << name << " at " << s;
                EXPECT_EQ(atlases["selector"][name]->bitmap.width(), static_cast<int>(art::gui::THUMB_W * s));
            }
        // The 2x pictures are the 1x ones doubled, so the layouts that read frame sizes agree.
        if (s == 2.0)
            for (const auto& [name, pic] : atlases["gui"]) {
                // The map is a temporary, but the pointer taken from it aims into at[1.0].gui and
                // so stays valid after this line.
                const Picture* base = byName(at[1.0].gui)[name];
                EXPECT_EQ(pic->bitmap.width(), 2 * base->bitmap.width()) << name;
                EXPECT_EQ(pic->bitmap.height(), 2 * base->bitmap.height()) << name;
            }
    }
}

TEST(GuiArt, UnlockPicturesCoverEveryPackTheResultCanOpen) {
    std::vector<art::gui::PackInfo> packs;
    std::vector<int> unlocks;
    std::string error;
    ASSERT_TRUE(art::gui::packInfos(CONTENT, packs, unlocks, error)) << error;
    // Every pack with tracks can open the pack whose id follows it, when there is one.
    std::set<int> ids;
    // Ids are collected in a first pass so that the second can look ahead whatever the order of
    // the packs. A pack 7 with tracks adds 8 only if a pack 8 exists.
    for (const auto& p : packs)
        ids.insert(p.id);
    std::set<int> expected;
    for (const auto& p : packs)
        if (p.hasTracks && ids.count(p.id + 1)) expected.insert(p.id + 1);
    // Compared as sets, so neither the order of unlocks nor a repeated id matters.
    EXPECT_EQ(std::set<int>(unlocks.begin(), unlocks.end()), expected);
    // Keeps the comparison above from passing on two empty sets, for instance if no pack were read
    // as having tracks.
    EXPECT_TRUE(expected.count(1) && expected.count(4));
    const platform::Bitmap poster = art::gui::unlockPicture(1, 1);
    EXPECT_EQ(poster.width(), 456);
    EXPECT_EQ(poster.height(), 256);
}

// A thumbnail's layout is a file of the race folder, named as the converter takes it: a name of the export
// that would lead elsewhere is refused, even where it leads to a file that exists.
TEST(GuiArt, ThumbnailLayoutsStayInTheRaceFolder) {
    // The process id keeps test runs at the same time out of each other's folder; a leftover
    // folder of the same name is removed first.
    const fs::path content = fs::temp_directory_path() / ("skidloop-gui-names-" + std::to_string(::getpid()));
    fs::remove_all(content);
    // The sub folder must exist so that "sub/../plain.json" leads to a real file. Its refusal then
    // comes from the form of the name and not from a missing file.
    fs::create_directories(content / "race" / "sub");
    std::ofstream(content / "race" / "plain.json") << "{}";
    std::ofstream(content / "elsewhere.json") << "{}";
    // Writes a fresh data.xml with one track and returns whether its layout name was accepted. The
    // stream is a temporary, so the file is closed before thumbnailSources reads it. DATA goes
    // into the attribute unescaped, so a name must not hold a double quote, an ampersand or a
    // less-than sign. Clearing ERROR keeps the message of an earlier call from satisfying a later
    // check.
    auto sources = [&](const std::string& DATA, std::string& ERROR) {
        std::ofstream(content / "data.xml")
            << "<data><packs><pack id=\"0\"><tracks><track id=\"1\" selectorTexture=\"0_0\" data=\"" << DATA
            << "\"/></tracks></pack></packs></data>";
        std::vector<art::gui::ThumbnailSource> thumbs;
        ERROR.clear();
        return art::gui::thumbnailSources(content, thumbs, ERROR);
    };
    std::string error;
    // The control case: it shows that the small data.xml is otherwise accepted, so the failures
    // below are due to the names.
    EXPECT_TRUE(sources("plain.json", error)) << error;
    // In turn: a step up, a step up hidden behind a real folder, an absolute path, a detour that
    // ends inside the race folder after all, and a backslash as separator.
    const std::string hostileNames[] = {"../elsewhere.json", "sub/../../elsewhere.json",
                                        (content / "elsewhere.json").string(), "sub/../plain.json",
                                        "..\\elsewhere.json"};
    for (const std::string& hostile : hostileNames) {
        SCOPED_TRACE(hostile);
        EXPECT_FALSE(sources(hostile, error));
        // The message must quote the name, so a failure for some other reason does not count as a
        // refusal.
        EXPECT_NE(error.find("refused race file name \"" + hostile + "\""), std::string::npos) << error;
    }
    // Reached even when a check above fails, since those checks are EXPECT and do not leave the
    // test.
    fs::remove_all(content);
}

TEST(GuiArt, ThumbnailsLeaveTheCarIconSpotWithoutProps) {
    // The spot's table is the grid's; every thumbnail name of the table has a spot inside the picture.
    for (int p = 0; p <= 9; ++p)
        for (int i = 0; i < 3; ++i) {
            art::gui::IconSpot spot;
            ASSERT_TRUE(art::gui::carIconSpot(std::to_string(p) + "_" + std::to_string(i), spot));
            // An icon may hang over the left edge by up to two pixels, but its left and top must
            // begin before the far edges of the picture.
            EXPECT_GE(spot.left, -2);
            EXPECT_LT(spot.left, art::gui::THUMB_W);
            EXPECT_LT(spot.top, art::gui::THUMB_H);
        }
    art::gui::IconSpot none;
    // A name without a spot gives false, so callers test the result before they read the spot, as
    // the mock screens do.
    EXPECT_FALSE(art::gui::carIconSpot("99_0", none));
}

// Contact sheets of every atlas as the game shows them after the 16-bit upload, to look at.
TEST(GuiArt, WritesContactSheets) {
    const fs::path out = fs::path(SKIDLOOP_BINARY_DIR) / "previews";
    fs::create_directories(out);
    const Atlases a = atlasesAt(1);
    const std::map<std::string, const std::vector<Picture>*> sheets = {
        {"gui", &a.gui}, {"back", &a.back}, {"main", &a.main}, {"selector", &a.selector}};
    for (const auto& [name, pictures] : sheets) {
        std::vector<Picture> shown;
        // Reduces a copy and leaves the atlas pictures as drawn; the name and trim go along
        // unchanged.
        for (const Picture& p : *pictures)
            shown.push_back({p.name, art::quantise16(p.bitmap), p.trim});
        const platform::Bitmap sheet = art::contactSheet(shown);
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_TRUE(platform::Png::writeFile((out / ("gui-art-" + name + ".png")).string(), sheet));
    }
    // A few thumbnails enlarged, one per look.
    std::vector<Picture> thumbs;
    const auto selector = byName(a.selector);
    // Uses at(), which throws on a missing name and so fails the test, instead of adding a null
    // entry.
    for (const char* name : {"0_0", "3_1", "5_2", "8_0", "9_1"})
        thumbs.push_back({name, art::quantise16(selector.at(name)->bitmap)});
    EXPECT_TRUE(
        platform::Png::writeFile((out / "gui-art-thumbs-x3.png").string(), art::contactSheet(thumbs, 5, 3)));
    // The small buttons at phone size, enlarged to judge their glyphs.
    std::vector<Picture> small;
    // rfind with position 0 tests for a prefix. Width 72 is still included, so btnSound0, 72 wide
    // at 1x, is on the sheet and wider buttons are not.
    for (const Picture& p : a.gui)
        if (p.name.rfind("btn", 0) == 0 && p.bitmap.width() <= 72)
            small.push_back({p.name, art::quantise16(p.bitmap)});
    EXPECT_TRUE(
        platform::Png::writeFile((out / "gui-art-buttons-x3.png").string(), art::contactSheet(small, 6, 3)));
    // The half-size folder, where thin lines would be lost first.
    const Atlases half = atlasesAt(0.5);
    // The temporary map lives until the loop ends, and its pointers aim into half, which outlives
    // it. The back atlas is not previewed at this scale.
    for (const auto& [name, pictures] : std::map<std::string, const std::vector<Picture>*>{
             {"gui", &half.gui}, {"main", &half.main}, {"selector", &half.selector}}) {
        std::vector<Picture> shown;
        // Only pictures narrower than 300 pixels at half scale go on the sheet.
        for (const Picture& p : *pictures)
            if (p.bitmap.width() < 300) shown.push_back({p.name, art::quantise16(p.bitmap), p.trim});
        EXPECT_TRUE(platform::Png::writeFile((out / ("gui-art-" + name + "-0x.png")).string(),
                                             art::contactSheet(shown, 0, 2)));
    }
    std::vector<Picture> posters;
    for (int id : {1, 4, 5, 8})
        posters.push_back({"unlock" + std::to_string(id), art::quantise16(art::gui::unlockPicture(id, 1))});
    EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-unlock.png").string(), art::contactSheet(posters)));
}

namespace {

// A screen put together from the pictures by the placement rules of the pages, to judge the art as the
// player meets it (texts left out: they come from the fonts).
struct MockScreen {
    // The canvas has the size of the 1x screen, 960 by 640, so positions below are plain screen
    // pixels. Draw order is depth: later pictures cover earlier ones.
    platform::Bitmap screen{960, 640, false, 0xFF3DAEE3};
    std::map<std::string, const Picture*> pics;

    // An unknown name gives null, and put and panel then draw nothing. A misspelt name therefore
    // shows as a gap in the preview and not as a failed test.
    const platform::Bitmap* get(const std::string& NAME) {
        auto it = pics.find(NAME);
        return it == pics.end() ? nullptr : &it->second->bitmap;
    }
    // The frame's top-left at (X, Y) for pivot 0; PIVOT moves the anchor inside the scaled frame.
    void put(const std::string& NAME, double X, double Y, double PIVOT_X = 0, double PIVOT_Y = 0,
             double SCALE_X = 1, double SCALE_Y = 1) {
        const platform::Bitmap* b = get(NAME);
        if (!b) return;
        const platform::Bitmap q = art::quantise16(*b);
        // The anchor is a fraction of the scaled frame. A 32 pixel panelS with pivot 0.5 and scale
        // 0.75 moves back by 0.5 * 32 * 0.75 = 12, so an anchor at (312, 195) puts its corner at
        // (300, 183).
        const double x = X - PIVOT_X * b->width() * SCALE_X, y = Y - PIVOT_Y * b->height() * SCALE_Y;
        screen.draw(q, platform::AffineMatrix(SCALE_X, 0, 0, SCALE_Y, x, y), std::nullopt, std::nullopt,
                    true);
    }
    // A nine-slice panel of the nominal box, margins 8 and padding 4 as the engine sets them at 1x.
    void panel(const std::string& NAME, double X, double Y, double W, double H) {
        const platform::Bitmap* b = get(NAME);
        if (!b) return;
        const platform::Bitmap q = art::quantise16(*b);
        // The stretchable middle is what remains after 8 pixels on each side: a 32 pixel panel
        // leaves 16 by 16. The picture has to be larger than 16 both ways to have a middle at all.
        const Utils::Rect grid{8, 8, static_cast<double>(q.width() - 16),
                               static_cast<double>(q.height() - 16)};
        // The padding lies outside the nominal box: a 180 by 50 panel is stretched to 188 by 58
        // and drawn 4 pixels further left and up.
        screen.draw(BitmapScale9::getBitmap(q, grid, W + 8, H + 8),
                    platform::AffineMatrix::translation(X - 4, Y - 4));
    }
    // A picture drawn through a sprite's whole transform (frame coordinates to the screen).
    void put(const platform::Bitmap& PICTURE, const Matrix& M) {
        screen.draw(art::quantise16(PICTURE), platform::AffineMatrix(M.a, M.b, M.c, M.d, M.tx, M.ty),
                    std::nullopt, std::nullopt, true);
    }
};

} // namespace

TEST(GuiArt, WritesMockScreens) {
    const fs::path out = fs::path(SKIDLOOP_BINARY_DIR) / "previews";
    fs::create_directories(out);
    const Atlases a = atlasesAt(1);
    // The track grid of pack 0: four tiles, three shifted by half a cell, four tiles.
    {
        MockScreen m;
        m.pics = byName(a.selector);
        const platform::Bitmap tile = backtile::draw(1);
        // Steps by the tile's own size from the top left; the last row and column may run over the
        // edge of the screen.
        for (int y = 0; y < 640; y += tile.height())
            for (int x = 0; x < 960; x += tile.width())
                m.screen.draw(tile, platform::AffineMatrix::translation(x, y));
        // The space left over is split into four gaps per direction: gapX = (960 - 20 - 520) / 4 =
        // 105 and gapY = (640 - 70 - 90 - 390) / 4 = 22.5.
        const double w = 130, gapX = (960 - 20 - 4 * w) / 4, gapY = (640 - 70 - 90 - 3 * w) / 4;
        const int cars[] = {1, 13, 1, 13, 1, 13, 1, 13, 1, 13, 1};
        for (int i = 0; i < 11; ++i) {
            // Skips cell 7, the fourth of the shifted row, which would start at 885 and end at
            // 1015, past the 960 pixel screen. So i = 6 is row 1, column 2, and i = 7 becomes cell
            // 8, the start of row 2.
            const int k = i <= 6 ? i : i + 1, r = k / 4, c = k % 4;
            // For i = 0 this gives 62.5 and 92.5, rounded to (63, 93). For i = 4, the first
            // shifted tile, it gives 62.5 + 117.5 = 180 and 92.5 + 152.5 = 245.
            const double x = std::round(10 + gapX / 2 + (c + (r % 2) * 0.5) * (w + gapX)),
                         y = std::round(70 + gapY + r * (w + gapY));
            const std::string thumb = "0_" + std::to_string(i % 3);
            m.put(thumb, x, y - 42);
            art::gui::IconSpot spot;
            if (art::gui::carIconSpot(thumb, spot))
                m.put("car_" + std::to_string(cars[i]), x + spot.left, y - 42 + spot.top);
            const bool open = i < 6;
            m.panel(open ? "panelDS" : "panelDD", x, y + w - 48, w, 48);
            // The open tiles show every cup count from three to one: i / 2 is 0, 1, 2 for the
            // pairs 0-1, 2-3 and 4-5, which leaves 3, 2 and 1 full cups.
            if (open)
                for (int j = 0; j < 3; ++j)
                    m.put(j < 3 - i / 2 ? "cup" : "cupEmpty", x + 25 + 40 * j, y + w - 24, 0.5, 0.5, 0.9,
                          0.9);
            else
                m.put("lock", x + w / 2, y + w - 24, 0.5, 0.5);
            // Pivot (1, 1) anchors the bottom right corner: it sits on the plate's top edge, two
            // pixels past the tile's right side.
            if (i == 2) m.put("play", x + w + 2, y + w - 48, 1, 1);
        }
        m.put("btnBack", 10, 640 - 10 - 80);
        m.panel("panelS", 960 - 10 - 140, 5, 140, 44);
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-tracks.png").string(), m.screen));
    }
    // The pack list at scroll 0: the first row with its connectors, the second row below.
    {
        MockScreen m;
        m.pics = byName(a.selector);
        const platform::Bitmap tile = backtile::draw(1);
        for (int y = 0; y < 640; y += tile.height())
            for (int x = 0; x < 960; x += tile.width())
                m.screen.draw(tile, platform::AffineMatrix::translation(x, y));
        double x = 100;
        const int first[] = {0, 1, 2, 3};
        for (int p : first) {
            if (p > 0) {
                // Two connector dots in the 50 pixel gap before a pack. For p = 1, x is 330 and
                // the gap runs from 280 to 330; the dots, 24 pixels wide, cover 300 to 324 and 286
                // to 310. They overlap a little and leave 6 pixels free at each end.
                m.put(p < 3 ? "panelS" : "panelD", x - 18, 30 + 165, 0.5, 0.5, 0.75, 0.75);
                m.put(p < 3 ? "panelS" : "panelD", x - 50 + 18, 30 + 165, 0.5, 0.5, 0.75, 0.75);
            }
            // Heights count from the row's top at 30. The plate starts at 140 and is 50 high, so
            // 165 is its middle, where the cup or lock is centred.
            m.put("pack" + std::to_string(p), x, 30 + 50);
            m.panel(p < 3 ? "panelDS" : "panelDD", x, 30 + 140, 180, 50);
            m.put(p < 3 ? "cup" : "lock", x + 10, 30 + 165, 0, 0.5);
            // 180 for the box plus the 50 pixel gap.
            x += 230;
        }
        m.put("pack9", 100, 270 + 50);
        m.panel("panelDS", 100, 270 + 170, 270, 50);
        m.put("cup", 114, 270 + 195, 0, 0.5);
        m.put("pack99", 420, 270 + 50);
        m.panel("panelDS", 420, 270 + 170, 270, 50);
        m.put("cup", 434, 270 + 195, 0, 0.5);
        m.put("btnBack", 10, 640 - 10 - 80);
        // Page dots at x = 450 and 480; the first, at full size, stands for the current page.
        for (int i = 0; i < 2; ++i)
            m.put("panelS", 480 - 30 + i * 30, 616, 0.5, 0.5, i == 0 ? 1 : 0.65, i == 0 ? 1 : 0.65);
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-packs.png").string(), m.screen));
    }
    // The race interface over a meadow, and the start overlay's rows over the shade.
    {
        MockScreen m;
        m.pics = byName(a.gui);
        m.screen.fill(0xFF7CCB4E);
        m.panel("panelS", 10, 10, 170, 70);
        m.put("btnPause", 210, 10);
        m.put("btnRestart", 960 - 10 - 72, 10);
        // The first track's tutorial: two cards above the hint spot, the finger pressing on it.
        const double hintY = 640 - 180, top = hintY - 55, left = 0.8 * 960 - 180 - 10;
        m.put("tapHere", 0.8 * 960, hintY, 0.5, 0.5);
        m.panel("panelS", left, top - 20 - 80 - 4 - 80, 360, 80);
        m.panel("panelS", left, top - 20 - 80, 360, 80);
        // The anchor is the middle of the width and an eighth of the height down, so the upper end
        // of the picture meets the hint spot.
        m.put("finger", 0.8 * 960, hintY, 0.5, 0.125, 1.25, 1.25);
        // The split panel under the "last lap" banner.
        m.panel("panelS", 480 - 90, 320 - 180 - 15, 180, 30);
        m.panel("panelS", 480 - 90, 320 - 140 - 20, 180, 40);
        m.put("font_20_blue", 30, 20);
        m.put("font_20_red", 30, 50);
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-hud.png").string(), m.screen));
    }
    {
        MockScreen m;
        m.pics = byName(a.gui);
        m.screen.fill(0xFF7CCB4E);
        const platform::Bitmap shade = art::quantise16(*m.get("shade"));
        // Stretches the shade from whatever size it has to the full screen. The 960.0 and 640.0
        // matter: integer operands would cut the fractions off.
        m.screen.draw(shade,
                      platform::AffineMatrix(960.0 / shade.width(), 0, 0, 640.0 / shade.height(), 0, 0));
        const double P = 440, h = 80, g = 4, tag = 104;
        // With P = 440 the row starts at x0 = 104 + 207 = 311, and y0 = (640 - 420 - 80) / 2 = 70.
        // The term 1.3 * h equals tag, the width of the column left of the rows.
        const double x0 = std::round(1.3 * h + (960 - P - 1.3 * h - 2) / 2),
                     y0 = std::round((640 - 5 * (h + g) - h) / 2);
        for (int k = 1; k <= 4; ++k) {
            const double y = y0 + h + (k - 1) * (h + g);
            // Rows 1 to 3 are light, with a tag panel at their left and k cups, the third one
            // empty. Row 4 is dark and has neither.
            m.panel(k == 4 ? "panelD" : "panelS", x0, y, P, h);
            if (k < 4) m.panel("panelS", x0 - g - tag, y, tag, h);
            for (int i = 0; i < k && k < 4; ++i)
                m.put(i < 2 ? "cup" : "cupEmpty", x0 + 16 + i * 40, y + h / 2, 0, 0.5);
        }
        // Centred where row 4 would have its tag: x = 311 - 4 - 52 = 255, y = 70 + 80 + 252 + 40 =
        // 442.
        m.put("timer", x0 - g - tag / 2, y0 + h + 3 * (h + g) + h / 2, 0.5, 0.5);
        m.put("btnPlayBig", 960 - 6 - 140, 640 - 6 - 140);
        m.put("btnMenu", 10, 640 - 10 - 72);
        // The result's trophy panel beside it.
        m.panel("panelS", 20, 20, 300, 150);
        for (int i = 0; i < 3; ++i) {
            // The full cup goes over the empty one, so both need the same anchor and scale. For i
            // = 0 the anchor is (88, 123.2); less 0.5 * 72 and 0.8 * 78 the corner is at (52,
            // 60.8).
            m.put("cupBigEmpty", 40 + i * 90 + 48, 20 + 20 + 0.8 * 130 * 0.8, 0.5, 0.8, 0.6, 0.6);
            if (i < 2) m.put("cupBig", 40 + i * 90 + 48, 20 + 20 + 0.8 * 130 * 0.8, 0.5, 0.8, 0.6, 0.6);
        }
        m.put("btnForwardBig", 20, 200);
        m.put("btnShareFB", 180, 220);
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-start.png").string(), m.screen));
    }
    // Every thumbnail as its tile shows it: the icon of the car its first track races, placed and mirrored
    // by the grid's table, and the plate below.
    {
        pugi::xml_document data;
        ASSERT_TRUE(data.load_file((CONTENT / "data.xml").c_str()));
        std::map<std::string, std::string> carOf;
        // emplace leaves an existing entry alone, so the first track that uses a thumbnail decides
        // the car; plain assignment would keep the last.
        for (pugi::xml_node pack : data.document_element().child("packs").children("pack"))
            for (pugi::xml_node track : pack.child("tracks").children("track"))
                carOf.emplace(track.attribute("selectorTexture").as_string(),
                              track.attribute("carId").as_string());
        std::vector<Picture> tiles;
        for (int p = 0; p <= 9; ++p)
            for (int i = 0; i < 3; ++i) {
                const std::string name = std::to_string(p) + "_" + std::to_string(i);
                MockScreen m;
                m.screen = platform::Bitmap(150, 176, false, 0xFF3DAEE3);
                m.pics = byName(a.selector);
                const double left = 8;
                m.put(name, left, 0);
                m.panel("panelDS", left, art::gui::THUMB_H, art::gui::THUMB_W, 48);
                art::gui::IconSpot spot;
                // Testing count first keeps carOf[name] from adding an empty entry for a thumbnail
                // that no track uses.
                if (art::gui::carIconSpot(name, spot) && carOf.count(name))
                    if (const platform::Bitmap* icon = m.get("car_" + carOf[name]))
                        m.put(*icon, spot.mirrored ? Matrix(-1, 0, 0, 1, left + spot.right, spot.top)
                                                   : Matrix(1, 0, 0, 1, left + spot.left, spot.top));
                tiles.push_back({name, m.screen});
            }
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-thumbnails.png").string(),
                                             art::contactSheet(tiles, 10, 2)));
    }
    // The main menu at rest, by its home positions: the backdrop, the round buttons, the shadows, the logo
    // words along the slope, the blocks, and the play button lying on the ground above them (a plain
    // stretched panel stands in for its "play" cut-out, which the game makes at run time).
    {
        MockScreen m;
        m.pics = byName(a.main);
        // The backdrop comes from another atlas than m.pics, hence the bitmap overload, and goes
        // first because it covers what is already drawn.
        m.put(byName(a.back).at("back0")->bitmap, Matrix());
        const double fw = 360, fh = 360;
        // Gives px = 220 and py = 185, and from them the logo at (130, 305) and the settings block
        // at (652, 195).
        const double px = std::round((960 - fw) / 2 - 80), py = std::round((640 - fh) / 2 + 45);
        const double lx = px - 90, ly = py + 120, sx = px + 532, sy = py + 60;
        m.put("btnGPlus", 960 - 20 - 80, 640 - 20 - 80);
        // Shadows are drawn before the blocks that cover them, each 10 pixels left of and 20 below
        // its block. The third, at 3.5 times, is 616 by 308 and lies under the play button.
        m.put("shadow", sx - 100 - 10, sy - 50 + 20);
        m.put("shadow", sx - 10, sy + 20);
        m.put("shadow", px - 10, py + 20, 0, 0, 3.5, 3.5);
        for (const auto& [name, x, y] :
             {std::tuple{"logo0", lx - 86, ly - 40}, std::tuple{"logo1", lx, ly}}) {
            Matrix t;
            // The angle's tangent is -0.5, so the words climb one pixel for two across, the slope
            // of the play button's edges. Turning comes first, about the frame's corner; after the
            // move it would swing the word around the screen's origin.
            t.rotate(-0.4636476090008061);
            t.translate(x, y);
            m.put(m.pics.at(name)->bitmap, t);
        }
        m.put("btnSound2", sx, sy);
        m.put("btnSettings", sx - 100, sy - 50);
        const platform::Bitmap panel = art::quantise16(art::gui::panelSPicture(1));
        const Utils::Rect grid{8, 8, static_cast<double>(panel.width() - 16),
                               static_cast<double>(panel.height() - 16)};
        // Order matters: the square is turned by 45 degrees and then halved in height, which makes
        // a diamond twice as wide as high. The first shift, by (-180, 180), makes the turned
        // square's bounding box begin at (0, 0), so the last one puts that box's corner at (px,
        // py). After the 1.2 scaling the diamond measures about 611 by 305.
        Matrix play;
        play.translate(-0.5 * fw, 0.5 * fh);
        play.rotate(-std::numbers::pi / 4);
        play.scale(1, 0.5);
        play.scale(1.2, 1.2);
        play.translate(px, py);
        m.put(BitmapScale9::getBitmap(panel, grid, fw, fh), play);
        EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-mock-main.png").string(), m.screen));
    }
}

// What the build ships: each atlas's table beside its page under the name the pages read, a fully
// transparent first entry, every picture name data.xml gives the menus, and the loose pictures.
TEST(GuiArt, ShippedAtlasesHaveATransparentFirstEntryAndEveryMenuName) {
    const fs::path assets = SKIDLOOP_ASSETS_DIR;
    ASSERT_TRUE(fs::exists(assets / "1x/gui/gui_atlas.xml")) << assets << ": the build makes it";
    pugi::xml_document data;
    ASSERT_TRUE(data.load_file((CONTENT / "data.xml").c_str()));
    std::set<std::string> menuNames;
    // A pack names its picture in a child element, a track in an attribute. The set folds names
    // that several tracks share.
    for (pugi::xml_node pack : data.document_element().child("packs").children("pack")) {
        menuNames.insert(pack.child_value("selectorTexture"));
        for (pugi::xml_node track : pack.child("tracks").children("track")) {
            menuNames.insert(track.attribute("selectorTexture").as_string());
            menuNames.insert("car_" + std::string(track.attribute("carId").as_string()));
        }
    }
    for (const auto& scale : art::gui::assetScales())
        for (const char* atlas : {"gui", "back", "main", "selector"}) {
            const fs::path folder = assets / scale.folder / "gui";
            pugi::xml_document table;
            ASSERT_TRUE(table.load_file((folder / (std::string(atlas) + "_atlas.xml")).c_str()))
                << scale.folder << atlas;
            const auto page = platform::Png::readFile((folder / (std::string(atlas) + ".png")).string());
            ASSERT_TRUE(page.has_value()) << scale.folder << atlas;
            pugi::xml_node first = table.document_element().child("SubTexture");
            // Needed before the loops: a missing node would read as zero width and height, and the
            // pixel check would then pass without looking at anything.
            ASSERT_TRUE(first);
            const int x = first.attribute("x").as_int(), y = first.attribute("y").as_int();
            // The top byte of a pixel is its alpha, and it must be 0 over the entry's whole
            // rectangle. ASSERT stops at the first pixel that fails, so one bad entry does not
            // flood the log.
            for (int dy = 0; dy < first.attribute("height").as_int(); ++dy)
                for (int dx = 0; dx < first.attribute("width").as_int(); ++dx)
                    ASSERT_EQ(page->getPixel32(x + dx, y + dy) >> 24, 0u) << scale.folder << atlas;
            // The names collected from data.xml are looked up in the selector atlas only.
            if (std::string(atlas) != "selector") continue;
            std::set<std::string> names;
            for (pugi::xml_node sub : table.document_element().children("SubTexture"))
                names.insert(sub.attribute("name").as_string());
            for (const std::string& name : menuNames)
                EXPECT_TRUE(names.count(name)) << scale.folder << " selector lacks " << name;
        }
    for (const auto& scale : art::gui::assetScales()) {
        EXPECT_TRUE(fs::exists(assets / scale.folder / "gui/panelS.png")) << scale.folder;
        EXPECT_TRUE(fs::exists(assets / scale.folder / "gui/backTile.png")) << scale.folder;
        for (int id = 1; id <= 8; ++id)
            EXPECT_TRUE(fs::exists(assets / scale.folder / "packs" / (std::to_string(id) + "_unlock.png")))
                << scale.folder << id;
    }
}

// The race registers its clock fonts over the shipped gui atlas: every glyph the clock and the lap counter
// swap in must lie on its own sheet and show ink, at each scale, by the descriptor of that scale.
TEST(GuiArt, ShippedDigitSheetsMatchTheClockFontDescriptors) {
    const fs::path assets = SKIDLOOP_ASSETS_DIR;
    for (const auto& scale : art::gui::assetScales()) {
        const fs::path folder = assets / scale.folder / "gui";
        auto page = platform::Png::readFile((folder / "gui.png").string());
        auto doc = std::make_shared<pugi::xml_document>();
        ASSERT_TRUE(page && doc->load_file((folder / "gui_atlas.xml").c_str())) << folder;
        // The atlas gets a Bitmap of its own, while page stays here for the ink scan below.
        GPUAtlas atlas("gui", doc, std::make_shared<platform::Bitmap>(*page));
        atlas.load();
        ASSERT_TRUE(atlas.loaded()) << folder;
        for (const char* sheet : {"font_20_blue", "font_20_red", "font_20_white"}) {
            const auto texture = atlas.getTexture(std::string(sheet));
            // The sheet must not be the texture that getTexture() gives without a name, or the
            // bounds taken from it would not be the sheet's own.
            ASSERT_TRUE(texture && texture != atlas.getTexture()) << scale.folder << sheet;
            const Utils::Rect area = texture->rect;
            GPUFont font(sheet, GPUFont::font20, texture, scale.scale);
            for (char16_t c : std::u16string(u"0123456789:./")) {
                const auto glyph = font.getChar(std::u16string(1, c));
                ASSERT_TRUE(glyph && glyph->texture) << scale.folder << sheet << " '" << char(c) << "'";
                const Utils::Rect r = glyph->texture->rect;
                // Both rectangles are in page pixels. With a sheet from x = 100 and 200 wide, a
                // glyph at 290 and 12 wide ends at 302, past 300, and fails. Touching the edge is
                // allowed; a glyph without width is not.
                EXPECT_TRUE(r.width > 0 && r.x >= area.x && r.y >= area.y &&
                            r.x + r.width <= area.x + area.width && r.y + r.height <= area.y + area.height)
                    << scale.folder << sheet << " '" << char(c) << "' leaves its sheet";
                bool ink = false;
                // Looks for one pixel with any alpha and then leaves both loops through the ink
                // flag.
                for (int y = static_cast<int>(r.y); y < r.y + r.height && !ink; ++y)
                    for (int x = static_cast<int>(r.x); x < r.x + r.width && !ink; ++x)
                        ink = page->getPixel32(x, y) >> 24 > 0;
                EXPECT_TRUE(ink) << scale.folder << sheet << " '" << char(c) << "' is blank";
            }
        }
    }
}
