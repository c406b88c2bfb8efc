// The game's distance-field font as the build makes it: the generator's descriptor is the one compiled in,
// its edges sit where the font's outlines are once the text program draws them on llvmpipe (also from a
// 16-bit upload), and a picture of clock and pangram texts at the game's sizes for the eye.
#include "core/EmbeddedFonts.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "fonts/CharacterSet.h"
#include "fonts/FontSources.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/AffineMatrix.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/Png.h"
#include "translations/Translation.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace {

std::string readSheet() {
    std::ifstream in(SKIDLOOP_SOURCE_DIR "/content/translations.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The font is built once, on the first call, and shared by the tests, since generating it is the
// costly part. A build error is therefore reported in whichever test asks first. When no variant
// comes out, an empty font is returned instead of a null pointer, so callers can still read its
// fields.
const fonts::DistanceFieldFont& generated() {
    static const std::shared_ptr<const fonts::DistanceFieldFont> font = [] {
        std::vector<fonts::DistanceFieldVariant> variants;
        std::string error;
        EXPECT_TRUE(fonts::buildDistanceFieldVariants(embeddedFontFile(), fonts::characterSets(readSheet()),
                                                      variants, error))
            << error;
        return variants.empty() ? std::make_shared<fonts::DistanceFieldFont>() : variants[0].font;
    }();
    return *font;
}

// Only every fourth byte is written: a distance of 200 at index i becomes the pixel 0, 0, 0, 200.
// The array starts at zero, which keeps the colour black.
std::shared_ptr<Bitmap> imageOf(const fonts::DistanceFieldFont& FONT) {
    std::vector<std::uint8_t> rgba(FONT.alpha.size() * 4, 0);
    for (std::size_t i = 0; i < FONT.alpha.size(); ++i)
        rgba[i * 4 + 3] = FONT.alpha[i];
    return std::make_shared<Bitmap>(Bitmap::fromPixels(FONT.width, FONT.height, std::move(rgba)));
}

TEST(DistanceFieldFont, GeneratedDescriptorsAreTheCompiledOnes) {
    const fonts::DistanceFieldFont& font = generated();
    EXPECT_EQ(font.descriptor(), embeddedFontDescriptor("fontDF"));
    EXPECT_TRUE(font.missing.empty()) << "DejaVu Sans Bold draws every character of the sheet";
    EXPECT_EQ(font.width, 1024);
    EXPECT_LE(font.height, 1024);
    // Colour black, alpha the distance: nothing but alpha in the image, and the edge band is encoded.
    std::array<int, 256> histogram{};
    for (std::uint8_t a : font.alpha)
        ++histogram[a];
    EXPECT_GT(histogram[0], 0);
    EXPECT_GT(histogram[255] + histogram[254] + histogram[253], 0) << "deep inside thick strokes";
    for (const char* name : {"fontDF_zh", "fontDF_ko", "fontDF_ar"})
        EXPECT_EQ(embeddedFontDescriptor(name), embeddedFontDescriptor("fontDF"))
            << name << ": the sheet has no characters of its own script, so it is a copy";
    // An unknown name answers with an empty string, so a misspelt font name has to be caught by
    // comparing the text.
    EXPECT_EQ(embeddedFontDescriptor("none"), "");
}

// Overlapping contours (a cedilla drawn over its C) once left holes in the field where they meet.
TEST(DistanceFieldFont, EveryFieldAgreesWithItsGlyphsCoverage) {
    const fonts::DistanceFieldFont& font = generated();
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, embeddedFontFile().c_str(), 0, &face), 0);
    // The outlines must be sized like the generated font, or coverage and field would not share a
    // pixel grid.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font.size));
    std::u16string checked;
    for (const fonts::DistanceFieldGlyph& g : font.glyphs) {
        // Blanks such as the space have no field to compare.
        if (g.width == 0) continue;
        std::vector<std::uint8_t> field(static_cast<std::size_t>(g.width) * g.height);
        // Cuts the glyph's box out of the page row by row into a tightly packed array. On a page
        // 1024 wide, a glyph at x 10, y 2 has its first row at index 2 x 1024 + 10 = 2058.
        for (int y = 0; y < g.height; ++y)
            std::copy_n(font.alpha.begin() + static_cast<std::ptrdiff_t>(g.y + y) * font.width + g.x, g.width,
                        field.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
        // The last argument is how far the box's top lies above the baseline: both base and
        // yoffset count down from the top of the line, so their difference is that height.
        EXPECT_TRUE(fonts::fieldMatchesCoverage(face, FT_Get_Char_Index(face, g.id), field, g.width, g.height,
                                                g.xoffset, font.base - g.yoffset))
            << "U+" << std::hex << static_cast<int>(g.id);
        checked += g.id;
    }
    // Guards the loop above: had one of these composed letters dropped out of the font, the loop
    // would pass without having looked at it.
    for (char16_t c : std::u16string(u"\u00C7\u00E7\u00D8\u00E5"))
        EXPECT_NE(checked.find(c), std::u16string::npos) << static_cast<int>(c);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Horizontal extent of a glyph's ink (the field at or above its edge), from the pen.
std::pair<int, int> inkOf(const fonts::DistanceFieldFont& FONT, const fonts::DistanceFieldGlyph& G) {
    int left = G.width, right = -1;
    for (int y = 0; y < G.height; ++y)
        for (int x = 0; x < G.width; ++x)
            if (FONT.alpha[static_cast<std::size_t>(G.y + y) * FONT.width + G.x + x] >= 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {G.xoffset + left, G.xoffset + right + 1};
}

// The HUD lays the split out once and swaps its sign and digits: glyphs swapped for one another share one
// box, so each is drawn where its own layout puts it, and either sign stays clear of the digit after it.
TEST(DistanceFieldFont, GlyphsSwappedInPlaceShareOneBox) {
    const fonts::DistanceFieldFont& font = generated();
    auto glyph = [&](char16_t C) -> const fonts::DistanceFieldGlyph* {
        for (const fonts::DistanceFieldGlyph& g : font.glyphs)
            if (g.id == C) return &g;
        return nullptr;
    };
    for (const std::u16string& group : fonts::DistanceFieldSettings{}.sharedBoxes) {
        const fonts::DistanceFieldGlyph* first = glyph(group[0]);
        ASSERT_NE(first, nullptr) << static_cast<int>(group[0]);
        for (char16_t c : group) {
            const fonts::DistanceFieldGlyph* g = glyph(c);
            ASSERT_NE(g, nullptr) << static_cast<int>(c);
            EXPECT_EQ(g->xoffset, first->xoffset) << static_cast<int>(c);
            EXPECT_EQ(g->yoffset, first->yoffset) << static_cast<int>(c);
            EXPECT_EQ(g->width, first->width) << static_cast<int>(c);
            EXPECT_EQ(g->height, first->height) << static_cast<int>(c);
            EXPECT_EQ(g->xadvance, first->xadvance) << static_cast<int>(c);
        }
    }
    int digitsLeft = 1 << 20;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        digitsLeft = std::min(digitsLeft, inkOf(font, *glyph(d)).first);
    for (char16_t sign : {u'+', u'\u2212'}) {
        const auto [left, right] = inkOf(font, *glyph(sign));
        EXPECT_GT(left, 0) << static_cast<int>(sign);
        EXPECT_LT(right, glyph(sign)->xadvance + digitsLeft) << static_cast<int>(sign);
    }
}

// A window with the same texts available from a 32-bit and a 16-bit font page. The order of the
// fields matters: they are destroyed in reverse, so the fonts go before the atlases and the window
// with its context goes last. In layers, index 0 is the backdrop, 1 the full page and 2 the packed
// one; text() relies on this.
struct Scene {
    GLTestWindow window{1024, 960};
    std::unique_ptr<GPUStage> stage;
    std::unique_ptr<GPUManager> manager;
    std::shared_ptr<GPUAtlas> full, packed, solid;
    std::unique_ptr<GPUFont> fullFont, packedFont;
    std::vector<std::shared_ptr<GPULayer>> layers;
    std::vector<GPUText*> texts;

    Scene() {
        // Without a context the stage stays null. The test must check the context before it uses
        // the scene; the destructor copes, because texts and layers are then empty.
        if (!window.context()) return;
        // These are static settings shared by all texts, so the destructor puts other values back.
        // The edge threshold in the test is worked out from the outline alpha of 0.12 and has to
        // change along with it.
        GPUText::SMOOTHING = 0.06;
        GPUText::OUTLINE = 0.08;
        GPUText::OUTLINE_ALPHA = 0.12;
        stage = std::make_unique<GPUStage>(nullptr, nullptr, Utils::Rect{0, 0, 1024, 960}, 1);
        stage->gpuContext = window.context();
        stage->recreateContext();
        manager = std::make_unique<GPUManager>(*stage);
        full = std::make_shared<GPUAtlas>("fontDF", nullptr, imageOf(generated()));
        packed = std::make_shared<GPUAtlas>("fontDF16", nullptr, imageOf(generated()), false, true);
        full->load();
        packed->load();
        fullFont = std::make_unique<GPUFont>("fontDF", GPUFont::fontDF, full->getTexture());
        packedFont = std::make_unique<GPUFont>("fontDF16", GPUFont::fontDF, packed->getTexture());
        auto pixel = std::make_shared<Bitmap>(2, 2, false, 0xFF2A4A6A);
        solid = std::make_shared<GPUAtlas>("backdrop", nullptr, pixel);
        solid->load();
        auto back = std::make_shared<GPULayer>(solid, GPUManager::PROG_DEFAULT);
        back->isUI = true;
        GPUSprite* panel = back->addChild(GPUSprite::getInstance(solid->getTexture()));
        // Covers y 470 to 960, behind the white texts that start at 480. It is added before the
        // font layers. The rows above stay bare, which the pixel comparison of the red clocks
        // needs.
        panel->setSize(0, 470, 1024, 490);
        add(back);
        for (auto& atlas : {full, packed}) {
            auto layer = std::make_shared<GPULayer>(atlas, GPUManager::PROG_FONT_DF);
            layer->isUI = true;
            add(layer);
        }
    }
    // Texts go before the layers that hold them, and the released sprites are freed once nothing
    // shows them any more.
    ~Scene() {
        for (GPUText* t : texts)
            t->dispose();
        for (auto& l : layers) {
            stage->removeLayer(l);
            l->destroy();
        }
        GPUSprite::freeReleased();
        GPUText::SMOOTHING = 0.05;
        GPUText::OUTLINE = 0.1;
        GPUText::OUTLINE_ALPHA = 0.15;
    }
    void add(const std::shared_ptr<GPULayer>& LAYER) {
        layers.push_back(LAYER);
        stage->addLayer(LAYER);
    }
    GPUText* text(bool PACKED, const std::u16string& TEXT, double SIZE, int COLOR, double X, double Y) {
        GPUFont& font = PACKED ? *packedFont : *fullFont;
        GPUText* t = font.getText(1000, SIZE * 2, TEXT, SIZE, "left", "top", false, 0, 0, 1);
        t->setColor(COLOR);
        t->x(X);
        t->y(Y);
        // The group has to go on the layer whose atlas is the page this font's glyphs were cut
        // from.
        layers[PACKED ? 2 : 1]->addGroup(*t);
        texts.push_back(t);
        return t;
    }
};

// The outlines' own coverage at the font's size, each glyph drawn from its pen position and baseline as the
// descriptor puts them (pen = sprite x - xoffset, baseline = sprite y - yoffset + base), sub-pixel exact.
std::vector<double> referenceCoverage(const GPUText& TEXT, const GPUFont& FONT, const std::u16string& CHARS,
                                      int W, int H) {
    std::vector<double> coverage(static_cast<std::size_t>(W) * H, 0);
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Face(library, embeddedFontFile().c_str(), 0, &face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(fonts::DistanceFieldSettings{}.size));
    for (std::size_t i = 0; i < CHARS.size(); ++i) {
        // Character i is paired with sprite i, so CHARS must not hold a blank or any other
        // character that makes no sprite; the pairs after it would be off by one.
        std::shared_ptr<GPUChar> glyph = FONT.getChar(std::u16string(1, CHARS[i]));
        const double penX = TEXT.sprites[i]->x() - glyph->offsetX;
        const double baseline = TEXT.sprites[i]->y() - glyph->offsetY + generated().base;
        FT_Load_Char(face, CHARS[i], FT_LOAD_NO_HINTING);
        // FreeType counts outlines in 1/64 pixel with y pointing up, hence the factor and the
        // minus sign. Only the fraction is shifted here: a pen at 20.25 moves the outline by 16
        // units, and the whole 20 is added to the bitmap's left edge below.
        FT_Outline_Translate(&face->glyph->outline, std::lround((penX - std::floor(penX)) * 64),
                             -std::lround((baseline - std::floor(baseline)) * 64));
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int left = static_cast<int>(std::floor(penX)) + face->glyph->bitmap_left;
        // bitmap_top is counted upward from the baseline, while picture rows run downward, so it
        // is subtracted.
        const int top = static_cast<int>(std::floor(baseline)) - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
                // Parts outside the picture are dropped. Where the boxes of neighbouring glyphs
                // overlap, the larger coverage is kept, so an empty corner of one cannot erase the
                // ink of the other.
                if (px >= 0 && py >= 0 && px < W && py < H)
                    coverage[static_cast<std::size_t>(py) * W + px] =
                        std::max(coverage[static_cast<std::size_t>(py) * W + px],
                                 bm.buffer[static_cast<std::ptrdiff_t>(y) * bm.pitch + x] / 255.0);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return coverage;
}

TEST(DistanceFieldFont, EdgesLieOnTheOutlinesAndReadInPictures) {
    Scene scene;
    ASSERT_TRUE(scene.window.context()) << "no GL context under the offscreen driver";
    ASSERT_FALSE(generated().alpha.empty());
    const double size = fonts::DistanceFieldSettings{}.size; // drawn 1:1, so pixels compare
    const std::u16string clock = u"00:00.0", pangram = u"Sphinx of black quartz, judge my vow!";
    GPUText* clockFull = scene.text(false, clock, size, GPUText::RED, 20, 10);
    GPUText* clockPacked = scene.text(true, clock, size, GPUText::RED, 420, 10);
    // One sprite for each character is what referenceCoverage needs to match them by index.
    ASSERT_EQ(clockFull->sprites.size(), clock.size());
    // The game's sizes at 1x (SIZE_13, SIZE_20, SIZE_26, SIZE_40), each from the 32-bit and below it from the
    // 16-bit upload; then SIZE_40 at 2x.
    double y = 90;
    for (double s : {18.0, 26.0, 36.0}) {
        scene.text(false, pangram, s, GPUText::BLUE, 20, y);
        scene.text(true, pangram, s, GPUText::BLUE, 20, y + s * 1.3);
        y += s * 2.8;
    }
    scene.text(false, u"lap 2/3  +0:01.250", 52, GPUText::GREEN, 20, y);
    GPUText* accents = scene.text(true, u"ÀÉÎõüß çñ ёжщ", 52, GPUText::RED, 20, y + 72);
    ASSERT_GT(accents->sprites.size(), 8u);
    y = 480;
    for (double s : {18.0, 26.0, 36.0}) {
        scene.text(false, pangram, s, GPUText::WHITE, 20, y);
        scene.text(true, pangram, s, GPUText::WHITE, 20, y + s * 1.3);
        y += s * 2.8;
    }
    scene.text(false, u"Skid Loop", 104, GPUText::WHITE, 20, y);
    scene.text(true, u"1:23.4", 104, GPUText::WHITE, 650, y);
    // SIZE_13 and SIZE_20 at 0.5x (with the 1x edge softness), 32-bit above 16-bit.
    y += 124;
    for (double s : {9.0, 13.0}) {
        scene.text(false, pangram, s, GPUText::WHITE, 20, y);
        scene.text(true, pangram, s, GPUText::WHITE, 20, y + s * 1.4);
        y += s * 3;
    }

    scene.stage->draw();
    RgbaImage image = scene.window.context()->readBackBuffer();
    Bitmap picture = Bitmap::fromPixels(image.width, image.height, image.pixels, false);
    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    EXPECT_TRUE(Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/distance-field-font.png", picture));
    // The small sizes, 32-bit above 16-bit, enlarged three times for a close look.
    Bitmap zoom(1020, 900, false, 0xFFFFFFFF);
    // Moves the source point (10, 85) to the origin before enlarging, so the pixel (110, 135)
    // lands at (300, 150). The clip of 1020 x 450 shows 340 columns and 150 rows of the picture.
    zoom.draw(picture, AffineMatrix::translation(-10, -85).scale(3, 3), std::nullopt,
              PixelRect{0, 0, 1020, 450});
    // The same cut from the white texts, starting at row 475. The second translation comes after
    // the scaling, so it is 450 pixels of the enlarged image and fills its lower half.
    zoom.draw(picture, AffineMatrix::translation(-10, -475).scale(3, 3).translate(0, 450), std::nullopt,
              PixelRect{0, 450, 1020, 450});
    EXPECT_TRUE(Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/distance-field-font-zoom.png", zoom));

    // Red over white: a pixel whose field value is the threshold gets coverage 0.5 and, with the text
    // colour mixed half-way toward the translucent dark outline colour, a green of 255 x (0.4 x 0.5 x 0.5 +
    // 1 - (0.12 + 0.88 x 0.5) x 0.5); greener is outside.
    const double edgeGreen = 255 * (0.4 * 0.5 * 0.5 + 1 - (0.12 + 0.88 * 0.5) * 0.5);
    // The formula comes to 255 x (0.1 + 1 - 0.28) = 209.1, so a pixel with green below that counts
    // as inside the glyph.
    auto inked = [&](int X, int Y) { return image.at(X, Y)[1] < edgeGreen; };
    for (const GPUText* text : {clockFull, clockPacked}) {
        std::vector<double> reference = referenceCoverage(
            *text, text == clockFull ? *scene.fullFont : *scene.packedFont, clock, image.width, image.height);
        int ink = 0, wrong = 0;
        // The window of 80 rows by 390 columns starts at the first glyph, so it takes in one clock
        // and not the one beside it.
        for (int py = 0; py < 80; ++py)
            for (int px = static_cast<int>(text->sprites[0]->x()); px < text->sprites[0]->x() + 390; ++px) {
                const bool inside = reference[static_cast<std::size_t>(py) * image.width + px] > 0.5;
                ink += inside;
                wrong += inside != inked(px, py);
            }
        // An empty picture or an empty reference must not pass, and the limit below is a share of
        // this count.
        ASSERT_GT(ink, 1500);
        // A glyph one pixel off, or an edge not at the program's threshold, flips a quarter of these.
        EXPECT_LT(wrong, ink * (text == clockFull ? 0.03 : 0.06))
            << (text == clockFull ? "32-bit" : "16-bit") << ": " << wrong << " of " << ink;
    }
}

} // namespace
