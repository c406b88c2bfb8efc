// Run-time bitmap fonts: character set and drawing order, the shelf layout, the XML, and a font that goes
// into a text atlas, out through the atlas XML and back into a GPUFont.
#include "core/DynamicAtlas.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/raster/FontRegistry.h"
#include "platform/raster/Png.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Draws character sets into bitmap fonts and checks the result at each step: which characters are
// drawn and in what order, how the items are placed, and what the XML says of them. Font pixels
// and XML belong together, since the positions in the one are meaningful only for the other. The
// last test follows both through a text atlas, its exported table and a second atlas into a usable
// font. The tests need this font file on the machine, because glyph sizes are measured from it.
const char* const LATIN_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Registers the Latin font afresh for each test and gathers the log lines.
class DynamicAtlasTest : public testing::Test {
protected:
    void SetUp() override {
        platform::FontRegistry::reset();
        // Failing here ends the set-up and skips the test body, so a machine without the font
        // gives one clear failure.
        ASSERT_TRUE(platform::FontRegistry::registerEmbedded(Translation::FONT_LATIN, LATIN_FILE));
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        Model::DEBUG = true;
    }
    void TearDown() override {
        platform::FontRegistry::reset();
        // The callback holds this fixture and must be gone before its log is.
        resetDebug();
        Model::resetSettings();
    }
    // Gives the char nodes in document order, which is the order of drawing. The nodes are only
    // handles into ATLAS.xml, so the atlas has to outlive the list.
    static std::vector<pugi::xml_node> chars(const DynamicAtlas& ATLAS) {
        std::vector<pugi::xml_node> out;
        for (pugi::xml_node c : ATLAS.xml->child("font").child("chars").children("char"))
            out.push_back(c);
        return out;
    }
    std::vector<std::string> log;
};

TEST_F(DynamicAtlasTest, DistinctCharactersDrawnInDescendingCodeOrder) {
    DynamicAtlas atlas;
    // The second b adds nothing, and b (98) comes before a (97).
    atlas.bitmapFontFromString("bab", Translation::FONT_LATIN, 0xFFFFFF, 20);
    auto list = chars(atlas);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].attribute("id").value(), "98");
    EXPECT_STREQ(list[1].attribute("id").value(), "97");
    EXPECT_STREQ(atlas.xml->child("font").child("chars").attribute("count").value(), "2");

    DynamicAtlas cases;
    cases.bitmapFontFromString("Aa", Translation::FONT_LATIN, 0xFFFFFF, 20);
    EXPECT_EQ(chars(cases).size(), 2u) << "upper and lower case are distinct";
}

TEST_F(DynamicAtlasTest, XmlCarriesSizeSpacingAndFaceInItsOrder) {
    DynamicAtlas atlas;
    atlas.bitmapFontFromString("0W", Translation::FONT_LATIN, 0x336699, 20, 2, 4);
    pugi::xml_node font = atlas.xml->child("font");
    EXPECT_EQ(std::string(font.first_child().name()), "info");
    EXPECT_STREQ(font.child("info").attribute("face").value(), "fontLatin") << "empty id: the font's name";
    EXPECT_EQ(atlas.fontId, "fontLatin");
    EXPECT_STREQ(font.child("info").attribute("size").value(), "20");
    // The size 20 plus 4 from the spacing given; the round trip below has no spacing, and there
    // the line height equals the size.
    EXPECT_STREQ(font.child("common").attribute("lineHeight").value(), "24");
    EXPECT_STREQ(font.child("pages").child("page").attribute("file").value(), "texture.png");
    EXPECT_FALSE(font.child("info").attribute("padding")) << "the first line starts at 0";
    std::vector<std::string> order;
    for (pugi::xml_attribute a : chars(atlas)[0].attributes())
        order.push_back(a.name());
    // The sequence is compared as well as the names, so moving an attribute in the writer fails
    // here.
    EXPECT_EQ(order, (std::vector<std::string>{"page", "xoffset", "yoffset", "id", "x", "y", "width",
                                               "height", "xadvance"}));
    // Finds the furthest right and bottom edge of the characters, to show that the canvas is cut
    // to exactly that.
    int right = 0, bottom = 0;
    for (pugi::xml_node c : chars(atlas)) {
        const int width = c.attribute("width").as_int();
        EXPECT_EQ(c.attribute("xadvance").as_int(), width - 1 + 4)
            << "the captured pixel less, twice the spacing";
        right = std::max(right, c.attribute("x").as_int() + width);
        bottom = std::max(bottom, c.attribute("y").as_int() + c.attribute("height").as_int());
    }
    EXPECT_EQ(atlas.canvasData.width(), right) << "the canvas is as large as the items reach";
    EXPECT_EQ(atlas.canvasData.height(), bottom);

    DynamicAtlas named;
    // With an id given, it takes the place of the font's name, and without spacing the advance is
    // just the width less the captured pixel.
    named.bitmapFontFromString("1", Translation::FONT_LATIN, 0, 12, 0, 0, "font_time");
    EXPECT_EQ(named.fontId, "font_time");
    EXPECT_STREQ(named.xml->child("font").child("info").attribute("face").value(), "font_time");
    EXPECT_EQ(chars(named)[0].attribute("xadvance").as_int(),
              chars(named)[0].attribute("width").as_int() - 1);
}

// Items go left to right with one pixel between them, and a row is as high as its tallest item. On
// a width of 100 the first two stand at 0 and 41; the third would reach from 82 to 122, so it
// starts a row at 25 + 1 = 26.
TEST_F(DynamicAtlasTest, ShelfLayoutStartsRowsAtTheCanvasWidth) {
    DynamicAtlas atlas(100);
    for (int height : {20, 25, 22})
        atlas.drawItem(DynamicAtlas::Picture{platform::Bitmap(40, height, true, 0xFF000000), 0, 0, {}});
    atlas.layoutChildren();
    ASSERT_EQ(atlas._canvas.size(), 3u);
    std::vector<std::pair<double, double>> places;
    for (const TextureItem* item : atlas._canvas)
        places.emplace_back(item->x, item->y);
    EXPECT_EQ(places, (std::vector<std::pair<double, double>>{{0, 0}, {41, 0}, {0, 26}}));

    DynamicAtlas wide(30);
    wide.drawItem(DynamicAtlas::Picture{platform::Bitmap(10, 10, true, 0xFF000000), 0, 0, {}});
    wide.drawItem(DynamicAtlas::Picture{platform::Bitmap(50, 10, true, 0xFF000000), 0, 0, {}});
    wide.layoutChildren();
    EXPECT_EQ(wide._canvas[1]->x, 0) << "an item wider than the canvas takes a row of its own";
    // The row above is 10 high, and one pixel of gap gives 11.
    EXPECT_EQ(wide._canvas[1]->y, 11);

    EXPECT_DOUBLE_EQ(DynamicAtlas().DEFAULT_CANVAS_WIDTH, 1020 * 1.0);
}

TEST_F(DynamicAtlasTest, CapturedAreasOfTextAndPictures) {
    DynamicAtlas atlas;
    platform::TextField field;
    field.autoSize = platform::TextFieldAutoSize::LEFT;
    field.setText(u"8");
    DynamicAtlas::Rect r = atlas.getRealBounds(field);
    // Text starts 2 pixels inside its field on both axes, and the area begins there. The one pixel
    // added to the width is the one taken off again in xadvance.
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, field.textWidth() + 1);
    EXPECT_EQ(r.height, field.textHeight());

    DynamicAtlas::Picture glowing{
        platform::Bitmap(10, 6, true, 0xFF000000), 3.5, 2.25, {platform::GlowFilter(0, 1, 4, 4, 1, 1)}};
    // Read from the filter, so the test holds whatever reach the glow has. The area grows by it on
    // all four sides, hence twice in width and height.
    const int extra = glowing.filters[0].extraX();
    DynamicAtlas::Rect p = atlas.getRealBounds(glowing);
    // The position is rounded down to whole pixels before the glow is taken off: 3.5 gives 3 and
    // 2.25 gives 2.
    EXPECT_EQ(p.x, 3 - extra);
    EXPECT_EQ(p.y, 2 - extra);
    EXPECT_EQ(p.width, 10 + 2 * extra);
    EXPECT_EQ(p.height, 6 + 2 * extra);

    platform::TextField empty;
    empty.autoSize = platform::TextFieldAutoSize::LEFT;
    // An item that cannot be drawn gives null and a log line, with a different text for an empty
    // field and for a picture without pixels.
    EXPECT_EQ(atlas.drawItem(empty), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("DynamicAtlas.drawItem() : Invalid character: "), std::string::npos);
    EXPECT_EQ(atlas.drawItem(DynamicAtlas::Picture{}), nullptr);
    EXPECT_NE(log.back().find("DynamicAtlas.drawItem() : Invalid item"), std::string::npos);
}

TEST_F(DynamicAtlasTest, CharactersTheLatinFontLacksComeFromTheDeviceFont) {
    DynamicAtlas atlas;
    // U+4E2D is in no face we have: the bold device font draws its missing-glyph box, so the font still
    // gets a picture there rather than a gap.
    atlas.bitmapFontFromString(u"a\u4E2D", Translation::FONT_LATIN, 0x000000, 24);
    auto list = chars(atlas);
    ASSERT_EQ(list.size(), 2u);
    // 4E2D in hexadecimal is 20013, so it sorts ahead of the a, which is 97.
    EXPECT_STREQ(list[0].attribute("id").value(), "20013");
    // More than the one extra pixel of the capture, so something was really drawn.
    EXPECT_GT(list[0].attribute("width").as_int(), 1);

    DynamicAtlas nothing;
    nothing.bitmapFontFromString(u"", Translation::FONT_LATIN, 0, 12);
    EXPECT_TRUE(nothing.canvasData.isEmpty()) << "no character: no canvas, and no crash";
    // The XML is written even for an empty set, so a reader finds the chars node with a count of
    // 0.
    EXPECT_STREQ(nothing.xml->child("font").child("chars").attribute("count").value(), "0");
}

// With spacing and offsets at 0, the numbers in the XML can be compared directly with those the
// font reports.
TEST_F(DynamicAtlasTest, FontRoundTripsThroughTheTextAtlasXml) {
    DynamicAtlas font;
    font.bitmapFontFromString("Skid 00:00.0", Translation::FONT_LATIN, 0xFFFFFF, 24, 0, 0, "font_test");
    ASSERT_FALSE(font.canvasData.isEmpty());

    auto pixels = std::make_shared<platform::Bitmap>(256, 128, true, 0);
    GPUAtlas built("font_page", nullptr, pixels);
    auto data = std::make_shared<pugi::xml_document>();
    // A pugi document cannot be copied by assignment, so the font node is copied into a fresh one
    // that the atlas can share.
    data->append_copy(font.xml->child("font"));
    built.insertTexture(font.fontId, font.canvasData, data);
    const std::string table = built.getXMLText();

    // What a later start reads back from the disk cache: the same pixels and the exported table.
    auto reread = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(reread->load_string(table.c_str()));
    // Takes a copy of the pixels, so the second atlas shares no bitmap with the first.
    GPUAtlas cached("font_page", reread, std::make_shared<platform::Bitmap>(*built.dataBD()));
    cached.load();
    ASSERT_TRUE(cached.hasTexture("font_test"));
    std::shared_ptr<GPUTexture> sheet = cached.getTexture("font_test");
    ASSERT_TRUE(sheet->data);
    GPUFont gpuFont(sheet->name.value_or(""), sheet->data, sheet);
    EXPECT_EQ(gpuFont.size(), 24);
    EXPECT_EQ(gpuFont.lineHeight(), 24);

    for (pugi::xml_node c : font.xml->child("font").child("chars").children("char")) {
        const char16_t id = static_cast<char16_t>(c.attribute("id").as_int());
        std::shared_ptr<GPUChar> glyph = gpuFont.getChar(std::u16string(1, id));
        ASSERT_TRUE(glyph) << "character " << int(id);
        EXPECT_EQ(glyph->advanceX, c.attribute("width").as_int() - 1);
        // Positions in the font's XML count from the corner of its own canvas; on the page the
        // sheet's place is added. A character at 30 on a sheet placed at 100 has to be found at
        // 130.
        EXPECT_EQ(glyph->texture->rect.x, sheet->rect.x + c.attribute("x").as_int());
        EXPECT_EQ(glyph->texture->rect.y, sheet->rect.y + c.attribute("y").as_int());
        // The glyph's pixels in the atlas are the ones drawn on the canvas.
        const int gx = static_cast<int>(glyph->texture->rect.x),
                  gy = static_cast<int>(glyph->texture->rect.y);
        // Every third pixel both ways is enough to catch a shifted glyph, and ASSERT stops at the
        // first difference.
        for (int y = 0; y < c.attribute("height").as_int(); y += 3)
            for (int x = 0; x < c.attribute("width").as_int(); x += 3)
                ASSERT_EQ(
                    built.dataBD()->getPixel32(gx + x, gy + y),
                    font.canvasData.getPixel32(c.attribute("x").as_int() + x, c.attribute("y").as_int() + y));
    }
    GPUText* text = gpuFont.getText(300, 40, u"00:00.0", -1, "left", "top", false, 0, 0, 1);
    // One sprite for each of the seven characters, the repeated zeros included.
    EXPECT_EQ(text->sprites.size(), 7u);
    // With no extra letter spacing, neighbours stand exactly one advance apart.
    EXPECT_EQ(text->sprites[1]->x() - text->sprites[0]->x(), gpuFont.getChar(u"0")->advanceX);
    // The text came back as a bare pointer, so it is released by hand.
    text->destroy();

    std::filesystem::create_directories(SKIDLOOP_BINARY_DIR "/test-output");
    // The atlas is drawn over an opaque ground, so transparent parts can be told from the glyphs
    // when the picture is looked at.
    platform::Bitmap preview(built.dataBD()->width(), built.dataBD()->height(), false, 0xFF203040);
    preview.draw(*built.dataBD());
    EXPECT_TRUE(platform::Png::writeFile(SKIDLOOP_BINARY_DIR "/test-output/dynamic-atlas.png", preview));
}

} // namespace
