#include "core/GPUAtlas.h"

#include "core/GPUPanel9.h"
#include "platform/raster/Png.h"
#include "platform/raster/TextField.h"
#include "support/AsyncFixture.h"

#include <gtest/gtest.h>

using platform::Bitmap;

namespace {

class GPUAtlasCutoutTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        GPUPanel9::defaultMargin = Margin(8, 8, 8, 8);
        // A panel picture: an opaque body with a transparent rim and a darker band under the top edge.
        panel = Bitmap(40, 40, true, 0);
        panel.fillRect({1, 1, 38, 38}, 0xFF2E7BD6);
        panel.fillRect({1, 1, 38, 6}, 0xFF1C4F8C);
    }
    void TearDown() override {
        GPUPanel9::defaultMargin = Margin();
        AsyncFixture::TearDown();
    }

    // The bold device font the cut-outs fall back to.
    static double textWidthAt(const std::u16string& TEXT, int SIZE) {
        platform::TextField f;
        f.format = platform::TextFormat("_sans", SIZE, 0, true, platform::TextAlign::CENTER);
        f.autoSize = platform::TextFieldAutoSize::CENTER;
        f.setText(TEXT);
        return f.textWidth();
    }
    // How wide the ink of TEXT is at SIZE, drawn as the cut-outs draw their mask.
    static int inkWidthAt(const std::u16string& TEXT, int SIZE) {
        platform::TextField f;
        f.format = platform::TextFormat("_sans", SIZE, 0, true, platform::TextAlign::CENTER);
        f.autoSize = platform::TextFieldAutoSize::CENTER;
        f.setText(TEXT);
        Bitmap mask(int(f.width()) + 8, int(f.height()) + 8, false, 0xFFFFFFFF);
        mask.draw(f, platform::AffineMatrix::translation(4, 4));
        auto [first, last] =
            holeColumns(mask, {0, 0, double(mask.width()), double(mask.height())}, Margin(), true);
        return last - first + 1;
    }
    // Columns of the cut-out where the text punched a hole (alpha below half) inside the margin box.
    static std::pair<int, int> holeColumns(const Bitmap& B, const Utils::Rect& R, const Margin& M,
                                           bool INK = false) {
        int first = -1, last = -1;
        for (int x = int(R.x + M.left); x < int(R.x + R.width - M.right); ++x)
            for (int y = int(R.y + M.top); y < int(R.y + R.height - M.bottom); ++y)
                if ((INK ? B.getPixel32(x, y) & 0xFF : B.getPixel32(x, y) >> 24) < 128) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    Bitmap panel;
};

} // namespace

TEST_F(GPUAtlasCutoutTest, SizeStepsHolesAndBackground) {
    const std::u16string word = u"RACE";
    const Margin margin(4, 8, 4, 8);
    const double at30 = textWidthAt(word, 30);
    struct Case {
        const char* what;
        std::optional<Size> size;
        int expectSize; // the font size the holes must measure like
    };
    const std::vector<Case> cases = {
        {"no size: the fitted box", std::nullopt, 40},
        {"shrinks 2 points at a time to fit", Size(std::floor(at30) + 1 + margin.horizontal(), 120), 30},
        {"stops at 6 points without fitting", Size(200 + margin.horizontal(), 4 + margin.vertical()), 6},
    };
    GPUAtlas atlas("words", nullptr, std::make_shared<Bitmap>(512, 256, true, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        atlas.addTextCutout(c.what, word, std::nullopt, 40, panel, c.size, margin);
        auto t = atlas.getTexture(c.what);
        const Bitmap& bd = *atlas.dataBD();
        if (c.size) {
            EXPECT_EQ(t->rect.width, int(c.size->width));
            EXPECT_EQ(t->rect.height, int(c.size->height));
        } else {
            platform::TextField box;
            box.format = platform::TextFormat("_sans", 40, 0, true, platform::TextAlign::CENTER);
            box.autoSize = platform::TextFieldAutoSize::CENTER;
            box.setText(word);
            int w = int(t->rect.width - margin.horizontal()), h = int(t->rect.height - margin.vertical());
            EXPECT_EQ(w % 2, 0);
            EXPECT_EQ(h % 2, 0);
            EXPECT_TRUE(w >= box.width() && w < box.width() + 2) << w << " for " << box.width();
            EXPECT_TRUE(h >= box.height() && h < box.height() + 2) << h << " for " << box.height();
        }
        auto [first, last] = holeColumns(bd, t->rect, margin);
        ASSERT_GE(first, 0) << "no text punched";
        int holes = last - first + 1, expected = inkWidthAt(word, c.expectSize);
        EXPECT_LE(std::abs(holes - expected), 1) << holes << " vs " << expected;
        for (int other : {c.expectSize - 2, c.expectSize + 2})
            EXPECT_GT(std::abs(holes - inkWidthAt(word, other)), 1) << other;
        // Outside the margin box the panel keeps its alpha; the colours stay the panel's.
        const int x = int(t->rect.x), y = int(t->rect.y);
        EXPECT_EQ(bd.getPixel32(x, y) >> 24, 0u);
        EXPECT_EQ(bd.getPixel32(x + 1, y + 2), 0xFF1C4F8Cu);
        EXPECT_EQ(bd.getPixel32(first, y + int(t->rect.height) / 2) & 0xFFFFFF, 0x2E7BD6u);
    }
    const std::string out = std::string(SKIDLOOP_BINARY_DIR) + "/test-output";
    std::filesystem::create_directories(out);
    platform::Png::writeFile(out + "/atlas-cutouts.png", *atlas.dataBD());
}

TEST_F(GPUAtlasCutoutTest, FiltersAndFontChoice) {
    // An embedded font missing a character gives way to the device font; the shadow spreads outside.
    GPUAtlas atlas("words", nullptr, std::make_shared<Bitmap>(256, 128, true, 0));
    platform::GlowFilter shadow(0x000000, 1, 4, 4, 0.4, 3);
    atlas.addTextCutout("go", u"GO", std::string("notEmbedded"), 30, panel, std::nullopt, Margin(6, 6, 6, 6),
                        {shadow});
    auto t = atlas.getTexture("go");
    ASSERT_NE(t, nullptr);
    const Bitmap& bd = *atlas.dataBD();
    // The panel's transparent rim picked up the glow.
    EXPECT_GT(bd.getPixel32(int(t->rect.x), int(t->rect.y + t->rect.height / 2)) >> 24, 0u);
    // Too big for the atlas: the error comes through.
    EXPECT_THROW(atlas.addTextCutout("huge", u"GO", std::nullopt, 30, panel, Size(300, 40)),
                 GPUAtlasFullError);
    EXPECT_FALSE(atlas.hasTexture("huge"));
}
