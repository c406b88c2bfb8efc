#include "art/AtlasWriter.h"
#include "gui/GuiAtlases.h"
#include "gui/PackArt.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using art::Picture;

namespace {

const fs::path CONTENT = fs::path(SKIDLOOP_SOURCE_DIR) / "content";

std::map<std::string, const Picture*> byName(const std::vector<Picture>& PICTURES) {
    std::map<std::string, const Picture*> m;
    for (const Picture& p : PICTURES)
        m[p.name] = &p;
    return m;
}

struct Atlases {
    std::vector<Picture> gui, back, main, selector;
};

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
        {"gui", "cupBigEmpty", 120, 130}, {"back", "back0", 0, 0},         {"back", "back1", 0, 0},
        {"main", "shadow", 176, 88},      {"main", "logo0", 0, 0},         {"main", "logo1", 0, 0},
        {"main", "btnSound0", 160, 80},   {"main", "btnSound1", 160, 80},  {"main", "btnSound2", 160, 80},
        {"main", "btnSettings", 160, 80}, {"main", "btnGPlus", 0, 0},      {"main", "btnController", 0, 0},
        {"main", "btnLead", 0, 0},        {"main", "btnAch", 0, 0},        {"selector", "panelS", 32, 32},
        {"selector", "panelD", 32, 32},   {"selector", "panelDS", 32, 32}, {"selector", "panelDD", 32, 32},
        {"selector", "lock", 0, 0},       {"selector", "cup", 0, 0},       {"selector", "cupEmpty", 0, 0},
        {"selector", "facebook", 0, 0},   {"selector", "btnBack", 0, 0},   {"selector", "btnForward", 90, 90},
        {"selector", "play", 0, 0},
    };
    for (int pack : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 99})
        needs.push_back({"selector", nullptr, pack, -1});
    const std::vector<std::string> thumbs = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::map<double, Atlases> at;
    for (double s : {0.5, 1.0, 2.0})
        at[s] = atlasesAt(s);
    for (double s : {0.5, 1.0, 2.0}) {
        std::map<std::string, std::map<std::string, const Picture*>> atlases = {
            {"gui", byName(at[s].gui)},
            {"back", byName(at[s].back)},
            {"main", byName(at[s].main)},
            {"selector", byName(at[s].selector)}};
        auto one = byName(s == 1.0 ? at[1.0].selector : at[1.0].selector);
        for (const Need& n : needs) {
            const std::string name = n.name ? n.name : "pack" + std::to_string(n.w);
            auto& atlas = atlases[n.atlas];
            ASSERT_TRUE(atlas.count(name)) << n.atlas << " lacks " << name << " at " << s;
            const platform::Bitmap& b = atlas[name]->bitmap;
            if (n.name && n.w > 0) {
                EXPECT_EQ(b.width(), static_cast<int>(n.w * s)) << name << " at " << s;
                EXPECT_EQ(b.height(), static_cast<int>(n.h * s)) << name << " at " << s;
            }
        }
        for (const std::string& p : thumbs)
            for (int i = 0; i < 3; ++i) {
                const std::string name = p + "_" + std::to_string(i);
                ASSERT_TRUE(atlases["selector"].count(name)) << "no thumbnail " << name << " at " << s;
                EXPECT_EQ(atlases["selector"][name]->bitmap.width(), static_cast<int>(art::gui::THUMB_W * s));
            }
        // The 2x pictures are the 1x ones doubled, so the layouts that read frame sizes agree.
        if (s == 2.0)
            for (const auto& [name, pic] : atlases["gui"]) {
                const Picture* base = byName(at[1.0].gui)[name];
                EXPECT_EQ(pic->bitmap.width(), 2 * base->bitmap.width()) << name;
                EXPECT_EQ(pic->bitmap.height(), 2 * base->bitmap.height()) << name;
            }
        (void)one;
    }
}

TEST(GuiArt, UnlockPicturesCoverEveryPackTheResultCanOpen) {
    std::vector<art::gui::PackInfo> packs;
    std::vector<int> unlocks;
    std::string error;
    ASSERT_TRUE(art::gui::packInfos(CONTENT, packs, unlocks, error)) << error;
    // Every pack with tracks can open the pack whose id follows it, when there is one.
    std::set<int> ids;
    for (const auto& p : packs)
        ids.insert(p.id);
    std::set<int> expected;
    for (const auto& p : packs)
        if (p.hasTracks && ids.count(p.id + 1)) expected.insert(p.id + 1);
    EXPECT_EQ(std::set<int>(unlocks.begin(), unlocks.end()), expected);
    EXPECT_TRUE(expected.count(1) && expected.count(4));
    const platform::Bitmap poster = art::gui::unlockPicture(1, 1);
    EXPECT_EQ(poster.width(), 456);
    EXPECT_EQ(poster.height(), 256);
}

TEST(GuiArt, ThumbnailsLeaveTheCarIconSpotWithoutProps) {
    // The spot's table is the grid's; every thumbnail name of the table has a spot inside the picture.
    for (int p = 0; p <= 9; ++p)
        for (int i = 0; i < 3; ++i) {
            art::gui::IconSpot spot;
            ASSERT_TRUE(art::gui::carIconSpot(std::to_string(p) + "_" + std::to_string(i), spot));
            EXPECT_GE(spot.left, -2);
            EXPECT_LT(spot.left, art::gui::THUMB_W);
            EXPECT_LT(spot.top, art::gui::THUMB_H);
        }
    art::gui::IconSpot none;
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
        for (const Picture& p : *pictures)
            shown.push_back({p.name, art::quantise16(p.bitmap), p.trim});
        const platform::Bitmap sheet = art::contactSheet(shown);
        ASSERT_FALSE(sheet.isEmpty());
        EXPECT_TRUE(platform::Png::writeFile((out / ("gui-art-" + name + ".png")).string(), sheet));
    }
    // The small buttons at phone size, enlarged to judge their glyphs.
    std::vector<Picture> small;
    for (const Picture& p : a.gui)
        if (p.name.rfind("btn", 0) == 0 && p.bitmap.width() <= 72)
            small.push_back({p.name, art::quantise16(p.bitmap)});
    EXPECT_TRUE(
        platform::Png::writeFile((out / "gui-art-buttons-x3.png").string(), art::contactSheet(small, 6, 3)));
    std::vector<Picture> posters;
    for (int id : {1, 4, 5, 8})
        posters.push_back({"unlock" + std::to_string(id), art::quantise16(art::gui::unlockPicture(id, 1))});
    EXPECT_TRUE(platform::Png::writeFile((out / "gui-art-unlock.png").string(), art::contactSheet(posters)));
}
