/*
 * Draws, caches and rereads atlases of words through CachedTextAtlas, using real files under the
 * fixture's directory. The helper obtain() starts the work, pumps until the atlas is handed over
 * and loads it as a page would; the tests then read from the object whether it came from the
 * cache, which canvas sizes were tried and which words were left out. A cached atlas is a table
 * and a picture, kept by scale and language. The tests therefore change the scale, the language or
 * the files between visits and see whether the next visit reads or draws.
 */
#include "pages/CachedTextAtlas.h"

#include "Engine.h"
#include "core/GPUPanel9.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/raster/Png.h"
#include "support/AsyncFixture.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

namespace {

using Sizes = std::vector<std::pair<int, int>>;

class CachedTextAtlasTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        platform::Folders folders;
        folders.application = dir / "app";
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        host = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        // The language is static and part of the cached file's name, so it is saved here, fixed
        // for the tests and put back afterwards.
        language = Translation::language;
        Translation::language = "en";
        setScale(1, "1x/");
    }
    void TearDown() override {
        host.reset();
        Translation::language = language;
        // Order matters here: setScale fills the margin and the shadow filters, so both are
        // emptied after it, and it writes a picture under dir, so the base TearDown comes last.
        setScale(1, "1x/");
        GPUPanel9::defaultMargin = Margin();
        Engine::FILTERS_SHADOW.clear();
        AsyncFixture::TearDown();
    }
    // Changes everything that depends on the scale together. At 2 the margin is 16, the glow blur
    // 8 and the panel picture 64 by 64 pixels; at 0.5 they are 4, 2 and 16 by 16.
    void setScale(double S, const std::string& ROOT) {
        Engine::SCALE = S;
        Engine::ASSETS_ROOT = ROOT;
        GPUPanel9::defaultMargin = Margin(8 * S, 8 * S, 8 * S, 8 * S);
        Engine::FILTERS_SHADOW = {platform::GlowFilter(0x000000, 1, 4 * S, 4 * S, 0.4, 3)};
        // The panel picture the words are punched into, at this scale.
        const int side = static_cast<int>(32 * S);
        platform::Bitmap panel(side, side, true, 0xFFE8EEF6);
        std::filesystem::create_directories(dir / "app" / ROOT / "gui");
        platform::Png::writeFile((dir / "app" / ROOT / "gui/panelS.png").string(), panel);
    }
    // The name includes the folder of the current scale, so ask for it while that scale is set.
    std::filesystem::path cached(const std::string& KEY, const std::string& EXTENSION) const {
        return dir / "cache" / CachedTextAtlas::cacheName(KEY, EXTENSION);
    }
    // Waits for the answer before returning, because the callback holds references to the local
    // variables. The result may be null, so callers assert on it.
    std::shared_ptr<GPUAtlas> obtain(CachedTextAtlas& TEXTS) {
        std::shared_ptr<GPUAtlas> got;
        int calls = 0;
        TEXTS.obtain([&](std::shared_ptr<GPUAtlas> ATLAS) {
            got = std::move(ATLAS);
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "never inside the call";
        EXPECT_TRUE(pumpUntil([&] { return calls > 0; }));
        // Keeps going after the first answer, so that a second one would be counted and work still
        // under way can finish before callers look at the cached files.
        settle();
        EXPECT_EQ(calls, 1);
        // As the page's atlas load does.
        if (got) got->load();
        return got;
    }
    static std::vector<std::string> names(const GPUAtlas& ATLAS) {
        std::vector<std::string> out;
        for (const auto& [name, texture] : ATLAS.textures())
            out.push_back(name);
        return out;
    }

    std::unique_ptr<platform::Platform> host;
    std::string language;
};

} // namespace

TEST(CachedTextAtlasSteps, CanvasGrowsInTurnsUpToTheLargestSize) {
    // Each step doubles the area, the width before the height: 17 gives 512 by 512, 18 gives 1024
    // by 512 and 19 gives 1024 by 1024. From 21 on the size stays at 2048 by 2048.
    const Sizes expected = {{512, 512}, {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}, {2048, 2048}};
    for (int k = 17; k <= 22; ++k)
        EXPECT_EQ(CachedTextAtlas::canvasSize(k), expected[k - 17]) << k;
    EXPECT_EQ(CachedTextAtlas::canvasSize(40), (std::pair{2048, 2048}));
}

// Built once per scale (growing until the words fit), written as a pair, and read back on the next visit.
TEST_F(CachedTextAtlasTest, BuildsPerScaleThenReadsThePair) {
    struct Case {
        double scale;
        const char* root;
        Sizes attempts;
    };
    // At scale 2 the word epic alone is 896 pixels wide, too wide for the 512 canvas. The four
    // words still do not fit 1024 by 512, so the third attempt is the one that succeeds.
    const std::vector<Case> cases = {
        {0.5, "0x/", {{512, 512}}},
        {1, "1x/", {{512, 512}}},
        {2, "2x/", {{512, 512}, {1024, 512}, {1024, 1024}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        setScale(c.scale, c.root);
        CachedTextAtlas texts(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
        auto built = obtain(texts);
        ASSERT_TRUE(built);
        EXPECT_FALSE(texts.fromCache);
        EXPECT_EQ(texts.canvasSizes, c.attempts);
        EXPECT_TRUE(texts.leftOut.empty());
        EXPECT_EQ(built->id(), "font_game");
        EXPECT_FALSE(built->packed());
        EXPECT_EQ(names(*built), (std::vector<std::string>{"epic", "fine", "nice", "oops"}));
        const auto epic = built->getTexture("epic");
        EXPECT_EQ(epic->frame.width, static_cast<int>(448 * c.scale));
        EXPECT_EQ(epic->frame.height, static_cast<int>(118 * c.scale));
        ASSERT_TRUE(std::filesystem::exists(cached("font_game", ".xml")));
        ASSERT_TRUE(std::filesystem::exists(cached("font_game", ".png")));
        // The first two characters of the root, such as 1x from "1x/", are the name of the folder
        // inside the cache.
        EXPECT_EQ(cached("font_game", ".png").parent_path().filename(), std::string(c.root, 2));
        EXPECT_EQ(readFile(cached("font_game", ".xml")).rfind("<TextureAtlas>", 0), 0u) << "no declaration";

        // A new object has nothing in memory from the first visit, so what it returns has to come
        // from the two files.
        CachedTextAtlas again(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
        auto read = obtain(again);
        ASSERT_TRUE(read);
        EXPECT_TRUE(again.fromCache);
        EXPECT_TRUE(again.canvasSizes.empty()) << "nothing drawn on the second visit";
        EXPECT_EQ(names(*read), names(*built));
        EXPECT_EQ(read->getTexture("oops")->rect.x, built->getTexture("oops")->rect.x);
        ASSERT_TRUE(read->dataBD());
        EXPECT_EQ(read->dataBD()->width(), built->dataBD()->width());
        // A sample pixel, 3 in from the corner of epic, shows that the colours survive being
        // written to the picture and read back.
        EXPECT_EQ(read->dataBD()->getPixel32(epic->rect.x + 3, epic->rect.y + 3),
                  built->dataBD()->getPixel32(epic->rect.x + 3, epic->rect.y + 3));
    }
}

// A pair that is damaged, or half there, is drawn again and written again; another language has its own.
TEST_F(CachedTextAtlasTest, DamagedOrPartialPairIsRebuilt) {
    {
        CachedTextAtlas first(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
        ASSERT_TRUE(obtain(first));
    }
    // The same words drawn again must give the same bytes, so this copy serves as the expected
    // picture for every row.
    const std::string goodPng = readFile(cached("font_main", ".png"));
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    // Each row damages the pair that the row before it rebuilt, so a failed rebuild would also
    // affect the rows after it.
    const std::vector<Case> cases = {
        {"picture that does not decode", [&] { writeFile(cached("font_main", ".png"), "not a picture"); }},
        {"table that does not parse", [&] { writeFile(cached("font_main", ".xml"), "<TextureAtlas><Sub"); }},
        {"table outside the picture",
         [&] {
             // This table parses, but x 4000 lies far outside the 512 by 512 picture, so the
             // entries have to be checked against the picture as well.
             writeFile(cached("font_main", ".xml"), "<TextureAtlas><SubTexture name=\"btnPlay\" x=\"4000\" "
                                                    "y=\"0\" width=\"10\" height=\"10\"/></TextureAtlas>");
         }},
        {"only the table", [&] { std::filesystem::remove(cached("font_main", ".png")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.damage();
        CachedTextAtlas texts(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
        auto atlas = obtain(texts);
        ASSERT_TRUE(atlas);
        EXPECT_FALSE(texts.fromCache);
        EXPECT_EQ(texts.canvasSizes, (Sizes{{512, 512}}));
        EXPECT_TRUE(atlas->hasTexture("btnPlay"));
        EXPECT_EQ(readFile(cached("font_main", ".png")), goodPng) << "written again";
        EXPECT_TRUE(platform::Png::readFile(cached("font_main", ".png").string()));
    }
    Translation::language = "de";
    CachedTextAtlas german(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
    ASSERT_TRUE(obtain(german));
    EXPECT_FALSE(german.fromCache);
    // Written out instead of built with cached(), so the form of the name is tested too: scale
    // folder, key, number and language.
    EXPECT_TRUE(std::filesystem::exists(dir / "cache/1x/font_main_8_de.png"));
    Translation::language = "en";
    // Drawing the German words left the English pair alone, so this visit reads it.
    CachedTextAtlas english(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
    ASSERT_TRUE(obtain(english));
    EXPECT_TRUE(english.fromCache);
}

// Without the panel picture the words still come, on a plain panel, and nothing is cached.
TEST_F(CachedTextAtlasTest, MissingPanelPictureGivesUncachedWords) {
    for (const char* content : {"", "not a picture"}) {
        SCOPED_TRACE(content);
        // The empty string stands for a picture that is absent, not for an empty file.
        if (*content)
            writeFile(dir / "app/1x/gui/panelS.png", content);
        else
            std::filesystem::remove(dir / "app/1x/gui/panelS.png");
        CachedTextAtlas texts(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
        auto atlas = obtain(texts);
        ASSERT_TRUE(atlas);
        EXPECT_EQ(names(*atlas).size(), 4u);
        // With no files written, the plain panel is not kept, and a later visit has to draw the
        // words again.
        EXPECT_FALSE(std::filesystem::exists(cached("font_game", ".xml")));
        EXPECT_FALSE(std::filesystem::exists(cached("font_game", ".png")));
        EXPECT_TRUE(logged("cannot read the panel picture"));
        // The panel is opaque around the letters.
        const auto oops = atlas->getTexture("oops");
        // The shift leaves only the alpha byte, and 255 is fully opaque.
        EXPECT_EQ(atlas->dataBD()->getPixel32(oops->rect.x + 10, oops->rect.y + 3) >> 24, 255u);
    }
}

// Words that do not fit the largest canvas are left out and logged; the build ends there.
TEST_F(CachedTextAtlasTest, WordsBeyondTheLargestCanvasAreLeftOut) {
    Engine::FILTERS_SHADOW.clear();
    // Wider than half the largest canvas, with a small text area so that drawing stays quick.
    const Margin wide(530, 530, 530, 530);
    // 1100 less two margins of 530 leaves 40 by 40 for the text. Two such words need 2200 pixels
    // side by side or stacked, more than the 2048 available, so only one fits; the 100 by 100 word
    // still finds room next to it.
    const std::vector<TextCutout> huge = {{"a", "a", 12, Size(1100, 1100), wide},
                                          {"b", "b", 12, Size(1100, 1100), wide},
                                          {"c", "c", 12, Size(100, 100), Margin()}};
    CachedTextAtlas texts("font_test", huge);
    auto atlas = obtain(texts);
    ASSERT_TRUE(atlas);
    // canvasSize() stops growing at 2048 by 2048, so the build has to end by itself once that size
    // has been tried.
    EXPECT_EQ(texts.canvasSizes, (Sizes{{512, 512}, {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}}));
    // Leaving out b does not end the placing of words: c comes after it and is still drawn.
    EXPECT_EQ(texts.leftOut, std::vector<std::string>{"b"});
    EXPECT_EQ(names(*atlas), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(logged("no room for \"b\""));
}

TEST_F(CachedTextAtlasTest, DestroyedBeforeTheAnswerStaysQuiet) {
    // The first round destroys the object while it would draw, the second while it would read a
    // cached pair; neither may deliver an answer.
    for (bool cachedFirst : {false, true}) {
        SCOPED_TRACE(cachedFirst);
        if (cachedFirst) {
            CachedTextAtlas first(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
            ASSERT_TRUE(obtain(first));
        }
        auto texts =
            std::make_unique<CachedTextAtlas>(CachedTextAtlas::KEY_MAIN, CachedTextAtlas::mainPlay());
        bool called = false;
        texts->obtain([&](std::shared_ptr<GPUAtlas>) { called = true; });
        texts->destroy();
        texts.reset();
        // Runs whatever was still under way after the object is gone, so a late callback would
        // show up here.
        settle();
        EXPECT_FALSE(called);
    }
}
