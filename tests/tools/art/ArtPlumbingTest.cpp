// The shared art plumbing: canvas to bitmap, atlas packing read back through the game's own atlas, the
// 16-bit preview.
#include "art/AtlasWriter.h"
#include "art/Canvas.h"
#include "core/GPUAtlas.h"
#include "core/GPUTexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A W x H frame with an opaque COLOR block at (X, Y, BW, BH), transparent elsewhere.
platform::Bitmap block(int W, int H, int X, int Y, int BW, int BH, uint32_t COLOR) {
    platform::Bitmap b(W, H, true, 0);
    b.fillRect({X, Y, BW, BH}, COLOR);
    return b;
}

std::string readAll(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ArtCanvas, UnpremultipliesIntoStraightAlpha) {
    art::Canvas canvas(4, 2);
    cairo_t* cr = canvas.cr();
    art::setColor(cr, 0x80FF8000); // half-transparent orange
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    art::setColor(cr, 0xFF102030);
    cairo_rectangle(cr, 2, 0, 1, 2);
    cairo_fill(cr);
    const platform::Bitmap b = canvas.toBitmap();
    ASSERT_EQ(b.width(), 4);
    ASSERT_TRUE(b.transparent());
    const uint32_t half = b.getPixel32(0, 0);
    EXPECT_EQ(half >> 24, 0x80u);
    // Cairo holds colour multiplied by alpha, so dividing it out again loses a little: green 0x80
    // at alpha 0x80 is kept as about 64, and 64 * 255 / 128 gives 127.5. Hence the tolerances
    // here, while the opaque pixel below must match exactly.
    EXPECT_NEAR(static_cast<int>(half >> 16 & 0xFF), 0xFF, 1);
    EXPECT_NEAR(static_cast<int>(half >> 8 & 0xFF), 0x80, 2);
    EXPECT_EQ(half & 0xFF, 0u);
    EXPECT_EQ(b.getPixel32(2, 1), 0xFF102030u);
    EXPECT_EQ(b.getPixel32(3, 0), 0u);
    // Back and forth through a canvas keeps opaque pixels exactly.
    EXPECT_EQ(art::Canvas(b).toBitmap().getPixel32(2, 0), 0xFF102030u);
}

TEST(ArtCanvas, BlurSpreadsAndKeepsPremultipliedOrder) {
    art::Canvas canvas(21, 21);
    art::setColor(canvas.cr(), 0xFFFFFFFF);
    cairo_rectangle(canvas.cr(), 10, 10, 1, 1);
    cairo_fill(canvas.cr());
    canvas.blur(3);
    const platform::Bitmap b = canvas.toBitmap();
    // Only one pixel was painted, so alpha two pixels away must come from the blur, weaker than at
    // the centre, while the corner ten pixels off on both axes stays untouched.
    EXPECT_GT(b.getPixel32(10, 10) >> 24, b.getPixel32(12, 10) >> 24);
    EXPECT_GT(b.getPixel32(12, 10) >> 24, 0u);
    EXPECT_EQ(b.getPixel32(0, 0), 0u);
}

TEST(ArtAtlasWriter, TrimsPacksAndReadsBackThroughTheGameAtlas) {
    art::AtlasWriter writer("test");
    writer.add({"b", block(40, 30, 5, 7, 10, 12, 0xFFFF0000)});
    writer.add({"a", block(20, 20, 0, 0, 20, 20, 0xFF00FF00)});
    // The false turns trimming off for this picture, so its 2 x 2 block keeps the full 16 x 16
    // rect checked further down.
    writer.add({"whole", block(16, 16, 4, 4, 2, 2, 0xFF0000FF), false});
    platform::Bitmap page;
    std::string xml, error;
    ASSERT_TRUE(writer.build(page, xml, error)) << error;
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    EXPECT_EQ(page.width() & (page.width() - 1), 0);
    EXPECT_EQ(page.height() & (page.height() - 1), 0);

    auto doc = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(doc->load_string(xml.c_str()));
    // The first entry is the transparent fallback.
    EXPECT_STREQ(doc->document_element().first_child().attribute("name").value(),
                 art::AtlasWriter::EMPTY_NAME);

    GPUAtlas atlas("test", doc, std::make_shared<platform::Bitmap>(page));
    atlas.load();
    ASSERT_TRUE(atlas.loaded());
    auto b = atlas.getTexture(std::string("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->rect.width, 10);
    EXPECT_EQ(b->rect.height, 12);
    // The frame places the untrimmed picture relative to the packed rect: the block sat at (5, 7)
    // in 40 x 30, so the frame starts at (-5, -7) and keeps the 40 x 30 size.
    EXPECT_EQ(b->frame.x, -5);
    EXPECT_EQ(b->frame.y, -7);
    EXPECT_EQ(b->frame.width, 40);
    EXPECT_EQ(b->frame.height, 30);
    EXPECT_EQ(page.getPixel32(static_cast<int>(b->rect.x), static_cast<int>(b->rect.y)), 0xFFFF0000u);
    // The pixel left of the packed block must be empty, or filtering at the edge could pull in a
    // neighbour's colour.
    EXPECT_EQ(page.getPixel32(static_cast<int>(b->rect.x) - 1, static_cast<int>(b->rect.y)), 0u);
    auto whole = atlas.getTexture(std::string("whole"));
    EXPECT_EQ(whole->rect.width, 16);
    EXPECT_EQ(whole->frame.x, 0);
    auto empty = atlas.textureDefault();
    EXPECT_EQ(page.getPixel32(static_cast<int>(empty->rect.x), static_cast<int>(empty->rect.y)), 0u);
}

TEST(ArtAtlasWriter, SameBytesWhateverTheOrderAndClearErrors) {
    const auto dir = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "art-plumbing-test";
    std::filesystem::remove_all(dir);
    // Both writers share the name x because it becomes the file name; only the order of add
    // differs, which must not change the page or the XML.
    art::AtlasWriter one("x"), two("x");
    one.add({"p", block(30, 30, 1, 1, 20, 20, 0xFF123456)});
    one.add({"q", block(10, 50, 0, 0, 10, 50, 0xFF654321)});
    two.add({"q", block(10, 50, 0, 0, 10, 50, 0xFF654321)});
    two.add({"p", block(30, 30, 1, 1, 20, 20, 0xFF123456)});
    std::string error;
    ASSERT_TRUE(one.write(dir / "1", error)) << error;
    ASSERT_TRUE(two.write(dir / "2", error)) << error;
    EXPECT_EQ(readAll(dir / "1" / "x.png"), readAll(dir / "2" / "x.png"));
    EXPECT_EQ(readAll(dir / "1" / "x.xml"), readAll(dir / "2" / "x.xml"));

    struct Case {
        const char* what;
        art::Picture picture;
        const char* message;
    };
    const Case cases[] = {
        {"too big", {"huge", block(100, 100, 0, 0, 100, 100, 0xFF000000)}, "do not fit"},
        {"no pixels", {"void", platform::Bitmap()}, "no pixels"},
        {"reserved name", {art::AtlasWriter::EMPTY_NAME, block(4, 4, 0, 0, 4, 4, 0xFF000000)}, "no name"},
    };
    for (const auto& c : cases) {
        // A limit of 64 leaves no room for the 100 x 100 picture; the other two cases fail on
        // their own content, whatever the limit. Each message must also carry the atlas name,
        // small.
        art::AtlasWriter small("small", 64);
        small.add(c.picture);
        std::string message;
        EXPECT_FALSE(small.write(dir / "small", message)) << c.what;
        EXPECT_NE(message.find("small"), std::string::npos) << c.what << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    }
}

TEST(ArtQuantise16, RoundsToTheUploadLevels) {
    platform::Bitmap alpha(1, 1, true, 0xFF123456);
    const uint32_t q = art::quantise16(alpha).getPixel32(0, 0);
    // 0x12 -> level 1 -> 0x11; 0x34 -> 3 -> 0x33; 0x56 -> 5 -> 0x55.
    EXPECT_EQ(q, 0xFF113355u);
    // Without alpha, red has levels 0 to 31 and green 0 to 63: 0x12 goes to level 2 and back to
    // 16, 0x34 to level 13 and back to 53.
    platform::Bitmap opaque(1, 1, false, 0xFF123456);
    const uint32_t o = art::quantise16(opaque).getPixel32(0, 0);
    EXPECT_EQ(o >> 16 & 0xFF, (((0x12 * 31 + 127) / 255) * 255 + 15) / 31u);
    EXPECT_EQ(o >> 8 & 0xFF, (((0x34 * 63 + 127) / 255) * 255 + 31) / 63u);
    // With alpha, levels lie 17 apart, so alpha 5 is nearer 0 than 17 and vanishes.
    platform::Bitmap faint(1, 1, true, 0x05FFFFFF);
    EXPECT_EQ(art::quantise16(faint).getPixel32(0, 0) >> 24, 0u);
}

TEST(ArtContactSheet, LaysOutEveryPicture) {
    std::vector<art::Picture> pictures = {{"one", block(30, 20, 0, 0, 30, 20, 0xFFFF0000)},
                                          {"two", block(10, 40, 0, 0, 10, 40, 0xFF0000FF)}};
    const platform::Bitmap sheet = art::contactSheet(pictures, 2, 2);
    EXPECT_FALSE(sheet.transparent());
    // At double size the pictures are 60 x 40 and 20 x 80, so side by side they need 80 across
    // before any spacing, and the taller one sets the minimum height.
    EXPECT_GE(sheet.width(), 60 + 20 + 24);
    EXPECT_GE(sheet.height(), 80);
}
