// The font assets' content side: which characters the fonts carry, the clock digits' descriptors and
// sheets, and the build's check that every translated text has its glyphs.
#include "core/EmbeddedFonts.h"
#include "core/GPUFont.h"
#include "core/GPUTexture.h"
#include "fonts/CharacterSet.h"
#include "fonts/Font20.h"
#include "fonts/Font20Layout.h"
#include "fonts/FontCoverage.h"
#include "platform/raster/AffineMatrix.h"
#include "platform/raster/Png.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

bool has(const std::u16string& SET, char16_t C) {
    return SET.find(C) != std::u16string::npos;
}

TEST(FontAssets, CharacterSetsFollowTheSheetAndItsScripts) {
    // The escaped bytes are UTF-8 for U+0130, U+4E2D, U+D55C, U+0633 and U+1F600, one probe for
    // each case the table below sorts out. The tab and the newline stand in the sheet as well, so
    // their rows prove that control characters are dropped rather than merely absent from the
    // input.
    const fonts::CharacterSets sets =
        fonts::characterSets("ID,en\nA,Ærø \xC4\xB0stanbul \xE4\xB8\xAD \xED\x95\x9C "
                             "\xD8\xB3 \xF0\x9F\x98\x80\t\n");
    struct Case {
        char16_t c;
        bool latin, zh, ko, ar;
    } cases[] = {
        {u'A', true, true, true, true},
        {u'\u00E6', true, true, true, true}, // lower case of Æ
        {u'\u0130', true, true, true, true},
        {u'\u0307', true, true, true, true}, // İ and its lower-case dot
        {u'\u00A9', true, true, true, true}, // Latin-1 base
        {u'\u2212', true, true, true, true}, // the lap split's minus sign
        {u'\u4E2D', false, true, false, false},
        {u'\uD55C', false, false, true, false},
        {u'\u0633', false, false, false, true},
        {u'\t', false, false, false, false},
        {u'\n', false, false, false, false},
    };
    // A character of one script must be in that script's set and in no other: U+4E2D belongs to zh
    // alone, while Latin text belongs to all four.
    for (const Case& c : cases) {
        EXPECT_EQ(has(sets.latin, c.c), c.latin) << int(c.c);
        EXPECT_EQ(has(sets.zh, c.c), c.zh) << int(c.c);
        EXPECT_EQ(has(sets.ko, c.c), c.ko) << int(c.c);
        EXPECT_EQ(has(sets.ar, c.c), c.ar) << int(c.c);
    }
    // U+1F600 does not fit in one char16_t, so it is reported whole in a 32-bit string instead of
    // as two surrogates.
    EXPECT_EQ(sets.unsupported, std::u32string(U"\U0001F600")) << "outside the first plane";
    EXPECT_TRUE(std::is_sorted(sets.latin.begin(), sets.latin.end()));
    // Looking at neighbours is enough to rule out duplicates only because the set has just been
    // checked to be sorted.
    EXPECT_EQ(std::adjacent_find(sets.latin.begin(), sets.latin.end()), sets.latin.end());
}

std::shared_ptr<GPUTexture> frameAt(double X, double Y) {
    return std::make_shared<GPUTexture>(nullptr, std::string("font_20_blue"), Utils::Rect{-3, 0, 400, 40},
                                        Utils::Rect{X, Y, 400, 40});
}

TEST(FontAssets, ClockDigitsShareOneAdvanceAtEveryScale) {
    // These scales are powers of two, so products such as 18 * 0.5 = 9 are exact and the doubles
    // can be compared with EXPECT_EQ.
    for (double scale : {0.5, 1.0, 2.0}) {
        GPUFont font("font20BlueTime", GPUFont::font20, frameAt(100, 50), scale);
        const double digit = font.getChar(u"0")->advanceX;
        EXPECT_EQ(digit, 18 * scale);
        for (char16_t c : std::u16string(u"0123456789")) {
            auto glyph = font.getChar(std::u16string(1, c));
            ASSERT_TRUE(glyph) << scale;
            EXPECT_EQ(glyph->advanceX, digit) << "glyph swaps keep every digit in its place";
        }
        for (char16_t c : std::u16string(u":./+- "))
            EXPECT_TRUE(font.getChar(std::u16string(1, c))) << int(c);
        EXPECT_EQ(font.getChar(u" ")->texture->rect.width, 0) << "the blank makes no sprite";
        // Glyph rectangles follow the sheet in the atlas, its trimmed frame included.
        const fonts::Font20Cell& one = fonts::font20Cells()[1];
        // The atlas position 100 and the frame offset -3 are not scaled, only the cell's own x is:
        // at scale 2 the glyph starts at 97 + 2 * one.x. Index 1 of the cells has to be the digit
        // 1 for this to hold.
        EXPECT_EQ(font.getChar(u"1")->texture->rect.x, 100 - 3 + one.x * scale) << scale;
        EXPECT_EQ(font.getChar(u"1")->texture->rect.height, fonts::FONT20_SHEET_HEIGHT * scale);
        GPUText* clock = font.getText(300, 60, u"00:00.0", -1, "left", "top", false, 0, 0, 1);
        // Seven characters give seven sprites, since the text holds no blank.
        EXPECT_EQ(clock->sprites.size(), 7u);
        EXPECT_LE(clock->textWidth, 150 * scale) << "the clock fits its panel";
        clock->destroy();
    }
}

// Columns of the sheet that hold any ink.
std::vector<bool> inkColumns(const platform::Bitmap& SHEET) {
    std::vector<bool> ink(SHEET.width(), false);
    // The scan of a column stops at its first pixel with non-zero alpha, so even the faintest
    // smoothed edge counts as ink.
    for (int x = 0; x < SHEET.width(); ++x)
        for (int y = 0; y < SHEET.height() && !ink[x]; ++y)
            ink[x] = (SHEET.getPixel32(x, y) >> 24) > 0;
    return ink;
}

TEST(FontAssets, SheetsDrawEachGlyphInsideItsCell) {
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    platform::Bitmap preview(1500, 300, false, 0xFFE8EEF2);
    // Top of the next free band in the preview, carried over from one scale to the next.
    int row = 6;
    for (double scale : {0.5, 1.0, 2.0}) {
        std::vector<fonts::Font20Sheet> sheets = fonts::font20Sheets(scale);
        // The fixed indexes below need all three sheets, so a wrong count ends the test here.
        ASSERT_EQ(sheets.size(), 3u);
        EXPECT_EQ(sheets[0].name, "font_20_blue");
        EXPECT_EQ(sheets[1].name, "font_20_red");
        EXPECT_EQ(sheets[2].name, "font_20_white");
        for (const fonts::Font20Sheet& sheet : sheets) {
            EXPECT_EQ(sheet.bitmap.width(), std::lround(fonts::font20SheetWidth() * scale));
            EXPECT_EQ(sheet.bitmap.height(), std::lround(fonts::FONT20_SHEET_HEIGHT * scale));
            // Ink only inside cells, and some in every cell but the blank's.
            std::vector<bool> ink = inkColumns(sheet.bitmap);
            std::vector<bool> inCell(ink.size(), false);
            for (const fonts::Font20Cell& c : fonts::font20Cells()) {
                if (c.width == 0) continue;
                bool any = false;
                // Both edges are rounded from the scaled position, not the width by itself, so
                // cells that touch in the layout still touch after scaling. At scale 0.5 a cell at
                // x 5 and 4 wide would cover columns 3 and 4: 2.5 rounds to 3, and 4.5 to 5, which
                // is excluded.
                for (int x = std::lround(c.x * scale); x < std::lround((c.x + c.width) * scale); ++x) {
                    inCell[x] = true;
                    any = any || ink[x];
                }
                EXPECT_TRUE(any) << sheet.name << " " << scale << " '" << char(c.id) << "'";
            }
            for (std::size_t x = 0; x < ink.size(); ++x)
                EXPECT_FALSE(ink[x] && !inCell[x]) << sheet.name << " " << scale << " column " << x;
        }
        // Solid glyph pixels carry the sheet's colour; its dark edge only shows where the glyph fades.
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            // Same order as the sheet names checked above, because the sheet's index picks the
            // colour.
            const std::uint32_t colours[] = {fonts::FONT20_BLUE, fonts::FONT20_RED, fonts::FONT20_WHITE};
            int solid = 0;
            const platform::Bitmap& b = sheets[i].bitmap;
            for (int y = 0; y < b.height(); ++y)
                for (int x = 0; x < b.width(); ++x)
                    if (b.getPixel32(x, y) >> 24 == 255)
                        solid += (b.getPixel32(x, y) & 0xFFFFFF) == colours[i];
            // Only fully opaque pixels of exactly the sheet's colour are counted. The limit grows
            // with the area: 10, 40 and 160 pixels at the three scales.
            EXPECT_GT(solid, 40 * scale * scale) << sheets[i].name;
        }
        int x = 6;
        for (const fonts::Font20Sheet& sheet : sheets) {
            preview.fillRect({x - 2, row - 2, sheet.bitmap.width() + 4, sheet.bitmap.height() + 4},
                             0xFFFFFFFF);
            preview.draw(sheet.bitmap, platform::AffineMatrix::translation(x, row));
            x += sheet.bitmap.width() + 12;
            // Sheets wrap to a new line past 700, which leaves the right side from 720 on for the
            // laid-out texts.
            if (x > 700) {
                x = 6;
                row += sheet.bitmap.height() + 8;
            }
        }
        row += static_cast<int>(std::lround(fonts::FONT20_SHEET_HEIGHT * scale)) + 10;
        // Laid out as the race page does: a clock and a lap count from each sheet, through GPUFont.
        int tx = 720;
        for (const fonts::Font20Sheet& sheet : sheets) {
            // The texture covers the whole sheet from the origin, so the glyph rectangles GPUFont
            // derives are pixel positions in the sheet's bitmap and can be copied from it directly
            // below.
            auto texture = std::make_shared<GPUTexture>(
                nullptr, sheet.name,
                Utils::Rect{0, 0, double(sheet.bitmap.width()), double(sheet.bitmap.height())},
                Utils::Rect{0, 0, double(sheet.bitmap.width()), double(sheet.bitmap.height())});
            GPUFont font(sheet.name, GPUFont::font20, texture, scale);
            GPUText* clock = font.getText(400, 100, u"12:34.5 3/5", -1, "left", "top", false, 0, 0, 1);
            // The row has already moved below the sheets, so the text is lifted back beside them:
            // by 26, 46 and 86 pixels at the three scales.
            const int ty = row - static_cast<int>(40 * scale) - 6;
            preview.fillRect(
                {tx - 4, ty - 4, static_cast<int>(clock->textWidth) + 12, static_cast<int>(32 * scale)},
                sheet.name == "font_20_white" ? 0xFF2A4A6A : 0xFFFFFFFF);
            // Replays the layout without a GPU: each sprite's rectangle is cut from the sheet and
            // drawn at its rounded position. The blank in the text makes no sprite, so no empty
            // bitmap is asked for.
            for (const GPUSprite* glyph : clock->sprites) {
                const Utils::Rect& r = glyph->texture()->rect;
                platform::Bitmap cell(static_cast<int>(r.width), static_cast<int>(r.height), true, 0);
                cell.copyPixels(sheet.bitmap, {int(r.x), int(r.y), int(r.width), int(r.height)}, 0, 0);
                preview.draw(cell, platform::AffineMatrix::translation(tx + std::lround(glyph->x()),
                                                                       ty + std::lround(glyph->y())));
            }
            tx += static_cast<int>(clock->textWidth) + 24;
            // Done last, since the plate, the glyph loop and the step to the next text all read
            // the clock.
            clock->destroy();
        }
    }
    // Only the writing is checked; how the picture looks is left to the eye.
    EXPECT_TRUE(platform::Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/font20-sheets.png", preview));
}

// Translation is reset after each test, even one stopped by an ASSERT, so nothing loaded there
// reaches the next test.
class FontCoverageTest : public testing::Test {
protected:
    void TearDown() override { Translation::reset(); }
    std::string write(const std::string& JSON) {
        const std::string path = testing::TempDir() + "coverage-translation.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned. The name is fixed, so a second call overwrites the first file.
        std::ofstream(path, std::ios::binary) << JSON;
        return path;
    }
};

TEST_F(FontCoverageTest, ShippedTranslationsAreCovered) {
    const std::string shipped = SKIDLOOP_ASSETS_DIR "/translation.json";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build makes it";
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // the problems themselves.
    EXPECT_EQ(fonts::checkCoverage(shipped), std::vector<std::string>{});
}

TEST_F(FontCoverageTest, MissingCharactersAreNamedPerLanguageAndText) {
    const std::string file =
        write(R"([{"language":"en","translations":{"MAIN_PLAY":"play"}},)"
              R"({"language":"de","translations":{"MAIN_PLAY":"spiel \u2603","PACK1":"A\u4e2d"}},)"
              R"({"language":"ja","translations":{"MAIN_PLAY":"\u4e2d"}}])");
    std::vector<std::string> problems = fonts::checkCoverage(file);
    // The order counts too: problems follow the file's languages and texts, and covered characters
    // such as those of "spiel" add nothing.
    EXPECT_EQ(problems,
              (std::vector<std::string>{"de: MAIN_PLAY: U+2603 '\xE2\x98\x83' missing in fontDF",
                                        "de: PACK1: U+4E2D '\xE4\xB8\xAD' missing in fontDF",
                                        "ja: MAIN_PLAY: U+4E2D '\xE4\xB8\xAD' missing in fontDF_zh"}));
    // An unreadable file has to give a problem of its own, as an empty list would pass for full
    // coverage.
    EXPECT_EQ(fonts::checkCoverage(testing::TempDir() + "no-such-file.json"),
              std::vector<std::string>{"cannot read the translation file " + testing::TempDir() +
                                       "no-such-file.json"});
}

} // namespace
