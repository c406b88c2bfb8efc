/*
 * Checks a texture atlas from its XML table through lookup, export, insertion, upload and
 * disposal. Most tests build a GPUAtlas from a small document and a blank bitmap, call load, then
 * compare the stored rect, frame and uv exactly. Table names can be looked up only after load,
 * while insertTexture works without it but needs the bitmap, which uploading takes away. Uploads
 * go to a FakeGPUContext that records its calls, so created textures can be counted. Engine::SCALE
 * is global and is put back after each test; log gathers messages, and some tests clear it before
 * a step whose output they check.
 */
#include "core/GPUAtlas.h"

#include "Engine.h"
#include "core/GPUPanel9.h"
#include "model/Model.h"
#include "platform/gpu/FakeGPUContext.h"
#include "support/AsyncFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using platform::Bitmap;

namespace {

// Parse failures are recorded with EXPECT because the ASSERT macros return without a value, which
// a function with a result does not allow. The document is handed back either way. load_string
// copies the text, so TEXT may be a temporary.
std::shared_ptr<pugi::xml_document> xmlOf(const std::string& TEXT) {
    auto doc = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(TEXT.c_str()));
    return doc;
}

// Transparent everywhere and with an alpha channel, so a non-zero pixel found later was put there
// by an insertion.
std::shared_ptr<Bitmap> canvas(int W, int H) {
    return std::make_shared<Bitmap>(W, H, true, 0);
}

class GPUAtlasTest : public AsyncFixture {
protected:
    void TearDown() override {
        // Both settings are process-wide: a scale of 2.9 left behind would widen the insertion
        // spacing seen by whichever test runs next.
        Engine::SCALE = 1;
        GPUPanel9::defaultMargin = Margin();
        AsyncFixture::TearDown();
    }
    // Counts lines, not occurrences: a line holding TEXT twice adds one. It serves where a message
    // must appear exactly once, which a found-or-not check cannot show.
    int logCount(const std::string& TEXT) const {
        int n = 0;
        for (const auto& line : log)
            n += line.find(TEXT) != std::string::npos;
        return n;
    }
};

using R = Utils::Rect;

} // namespace

// A prefix is stripped from the name and cuts one pixel off opposite sides of the rect: '-' left
// and right, '=' top and bottom, '+' all four. For "-btn", x 10 becomes 11 and width 20 becomes
// 18, while y and height stay.
TEST_F(GPUAtlasTest, SubTextureTableWithPrefixesAndTrimmedFrames) {
    struct Case {
        const char* element;
        std::string name;
        R rect;
        R frame;
    };
    // Given frame sizes shrink by 2 along each trimmed axis, so 30 becomes 28. '=' and '+' also
    // move the frame origin by -1 (frameY -4 to -5), while '-' leaves frameX at -3. Without frame
    // attributes the frame starts at 0, 0 with the already trimmed size, as in "bare". A lone
    // frameX is kept, and the absent sizes come from the trimmed rect, as in "half".
    const std::vector<Case> cases = {
        {R"(<SubTexture name="plain" x="10" y="20" width="20" height="30"/>)",
         "plain",
         {10, 20, 20, 30},
         {0, 0, 20, 30}},
        {R"(<SubTexture name="trim" x="10" y="20" width="20" height="30" frameX="-3" frameY="-4" frameWidth="30" frameHeight="40"/>)",
         "trim",
         {10, 20, 20, 30},
         {-3, -4, 30, 40}},
        {R"(<SubTexture name="-btn" x="10" y="20" width="20" height="30" frameX="-3" frameY="-4" frameWidth="30" frameHeight="40"/>)",
         "btn",
         {11, 20, 18, 30},
         {-3, -4, 28, 40}},
        {R"(<SubTexture name="=bar" x="10" y="20" width="20" height="30" frameX="-3" frameY="-4" frameWidth="30" frameHeight="40"/>)",
         "bar",
         {10, 21, 20, 28},
         {-3, -5, 30, 38}},
        {R"(<SubTexture name="+box" x="10" y="20" width="20" height="30" frameX="-3" frameY="-4" frameWidth="30" frameHeight="40"/>)",
         "box",
         {11, 21, 18, 28},
         {-4, -5, 28, 38}},
        {R"(<SubTexture name="+bare" x="10" y="20" width="20" height="30"/>)",
         "bare",
         {11, 21, 18, 28},
         {0, 0, 18, 28}},
        {R"(<SubTexture name="-half" x="10" y="20" width="20" height="30" frameX="-3"/>)",
         "half",
         {11, 20, 18, 30},
         {-3, 0, 18, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        GPUAtlas atlas("a", xmlOf(std::string("<TextureAtlas>") + c.element + "</TextureAtlas>"),
                       canvas(100, 200));
        atlas.load();
        ASSERT_TRUE(atlas.loaded());
        // getTexture answers an unknown name with the first texture, so the stripped name has to
        // be confirmed here before the lookup below means anything.
        ASSERT_TRUE(atlas.hasTexture(c.name));
        auto t = atlas.getTexture(c.name);
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->rect, c.rect);
        EXPECT_EQ(t->frame, c.frame);
        EXPECT_EQ(t->atlas, &atlas);
        const R& r = c.rect;
        // Corners run bottom left, top left, top right, bottom right, as fractions of the 100 by
        // 200 image. Each term is divided before adding because the comparison is exact, and
        // dividing the sum could round differently.
        GPUTexture::UV uv = {r.x / 100,
                             r.y / 200 + r.height / 200,
                             r.x / 100,
                             r.y / 200,
                             r.x / 100 + r.width / 100,
                             r.y / 200,
                             r.x / 100 + r.width / 100,
                             r.y / 200 + r.height / 200};
        EXPECT_EQ(t->uv, uv);
    }
}

// The root is deliberately not called TextureAtlas: the table is read whatever its root element is
// named. The later "dup" replaces the earlier one, and the element without x is reported and left
// out.
TEST_F(GPUAtlasTest, NamesDefaultsDuplicatesAndAnimationFrames) {
    std::string xml = "<anything>"
                      R"(<SubTexture name="first" x="0" y="0" width="4" height="4"/>)"
                      R"(<SubTexture name="dup" x="0" y="0" width="4" height="4"/>)"
                      R"(<SubTexture name="dup" x="8" y="0" width="4" height="4"/>)"
                      R"(<SubTexture name="nox" y="0" width="4" height="4"/>)";
    for (int i = 0; i < 5; ++i)
        xml += R"(<SubTexture name="car_)" + std::to_string(i) + R"(" x="0" y="0" width="1" height="1"/>)";
    // A run that does not start at 0. Counting animation frames begins with suffix 0, so "gap_"
    // has none although "gap_1" exists.
    xml += R"(<SubTexture name="gap_1" x="0" y="0" width="1" height="1"/>)";
    // Suffixes 0 to 99 make an unbroken run of 100, for which the frame count below is 0 and not
    // 100.
    for (int i = 0; i < 100; ++i)
        xml += R"(<SubTexture name="all_)" + std::to_string(i) + R"(" x="0" y="0" width="1" height="1"/>)";
    xml += "</anything>";
    GPUAtlas atlas("a", xmlOf(xml), canvas(16, 16));
    bool loaded = false;
    atlas.signalLoaded.add([&](bool OK) { loaded = OK; });
    atlas.load();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(logCount("TEXTURE EXISTS: dup. OVERWRITING"), 1);
    EXPECT_EQ(atlas.getTexture("dup")->rect.x, 8);
    // Of the four elements ahead of the cars three are counted, although only two names, "first"
    // and "dup", are stored from them. The count can therefore be larger than the number of
    // textures that can be looked up.
    EXPECT_EQ(atlas.texturesCount, 3 + 5 + 1 + 100);
    EXPECT_EQ(logCount("lacks x, y, width or height"), 1);
    EXPECT_FALSE(atlas.hasTexture("nox"));

    // Emptied so that the next checks can tell a silent fallback from a reported one.
    log.clear();
    // Asking without a name gives the first texture quietly; asking for an unknown name gives the
    // same texture but logs one line. A caller cannot tell the two apart by the result.
    EXPECT_EQ(atlas.getTexture(), atlas.getTexture("first"));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(atlas.getTexture("missing"), atlas.getTexture("first"));
    EXPECT_EQ(logCount("GPUAtlas.getTexture(): NO TEXTURE with name missing"), 1);
    // No name counts as not present, even though getTexture() without a name does return a
    // texture.
    EXPECT_FALSE(atlas.hasTexture());
    EXPECT_FALSE(atlas.hasTexture("missing"));

    EXPECT_EQ(atlas.getTextureAnimationFrameCount("car_"), 5);
    EXPECT_EQ(atlas.getTextureAnimationFrameCount("gap_"), 0);
    EXPECT_EQ(atlas.getTextureAnimationFrameCount("all_"), 0);

    // Loading again only reports.
    loaded = false;
    atlas.load();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(atlas.texturesCount, 109);
}

// The default texture has no name and is kept apart from the named ones: it counts in
// texturesCount, yet textures() stays empty and the export has no SubTexture.
TEST_F(GPUAtlasTest, WithoutTableOneDefaultTextureOverTheWholeImage) {
    for (bool packed : {false, true})
        for (bool alpha : {true, false}) {
            GPUAtlas atlas("a", nullptr, std::make_shared<Bitmap>(32, 16, alpha, 0), false, packed);
            atlas.load();
            auto t = atlas.getTexture();
            ASSERT_NE(t, nullptr);
            EXPECT_FALSE(t->name.has_value());
            // The extra parentheses keep the preprocessor from splitting the macro's arguments at
            // the commas inside the braces.
            EXPECT_EQ(t->frame, (R{0, 0, 32, 16}));
            EXPECT_EQ(t->rect, (R{0, 0, 32, 16}));
            EXPECT_EQ(t->uv, (GPUTexture::UV{0, 1, 0, 0, 1, 0, 1, 1}));
            EXPECT_EQ(atlas.texturesCount, 1);
            EXPECT_TRUE(atlas.textures().empty());
            EXPECT_EQ(atlas.getXMLText(), "<TextureAtlas/>");
            // Alpha matters only for packed atlases: with packed off, both bitmaps give "bgra".
            EXPECT_EQ(atlas.format, !packed ? "bgra" : alpha ? "bgraPacked4444" : "bgrPacked565");
            EXPECT_EQ(atlas.width, 32u);
            EXPECT_EQ(atlas.height, 16u);
        }
}

// Importing the export must reproduce the first table, including prefix trimming, fractional sizes
// and attached font data, and exporting again must give the same text.
TEST_F(GPUAtlasTest, ExportReadsBackAsTheSameTable) {
    std::string xml =
        "<TextureAtlas>"
        R"(<SubTexture name="+box" x="10" y="20" width="20" height="30" frameX="-3" frameY="-4" frameWidth="30" frameHeight="40"/>)"
        R"(<SubTexture name="half" x="1.5" y="2" width="3.25" height="4"/>)"
        R"(<SubTexture name="font_a" x="40" y="0" width="20" height="20">)"
        R"(<font><info face="f" size="20"/><chars count="1"><char id="65" x="0" y="0"/></chars></font>)"
        R"(<font><info face="second"/></font></SubTexture>)"
        "</TextureAtlas>";
    GPUAtlas first("a", xmlOf(xml), canvas(64, 64));
    first.load();
    std::string text = first.getXMLText();
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    // The trimmed values are written under the bare name. Had the export kept "+box", the second
    // import would cut another pixel from every side, turning x 11 into 12 and width 18 into 16.
    EXPECT_NE(text.find(R"(name="box" x="11" y="21" width="18" height="28" frameX="-4")"), std::string::npos)
        << text;
    EXPECT_NE(text.find(R"(x="1.5")"), std::string::npos);

    GPUAtlas second("b", first.getXML(), canvas(64, 64));
    second.load();
    ASSERT_EQ(second.textures().size(), first.textures().size());
    for (const auto& [name, t] : first.textures()) {
        SCOPED_TRACE(name);
        auto u = second.getTexture(name);
        EXPECT_EQ(u->rect, t->rect);
        EXPECT_EQ(u->frame, t->frame);
        EXPECT_EQ(u->uv, t->uv);
        // Compared as flags first, since dataNode() is only read for textures that carry data; the
        // loop skips the others.
        ASSERT_EQ(bool(u->data), bool(t->data));
        if (!t->data) continue;
        std::ostringstream a, b;
        t->dataNode().print(a);
        u->dataNode().print(b);
        EXPECT_EQ(a.str(), b.str());
        // The table gives "font_a" two font elements, and the first one is the data that is kept:
        // its face is "f", not "second".
        EXPECT_STREQ(u->dataNode().child("info").attribute("face").value(), "f");
    }
    EXPECT_EQ(second.getXMLText(), text);
}

// Regions are given in frame coordinates, while the rect covers only stored pixels. With a frame
// origin of -2, -3 the stored picture starts at 2, 3 inside the frame, so region 5, 5 maps to 100
// + 5 - 2 = 103 and 100 + 5 - 3 = 102.
TEST_F(GPUAtlasTest, SubTextureRegionsAndClones) {
    GPUAtlas atlas("a", nullptr, canvas(200, 400));
    GPUTexture t(&atlas, "t", {-2, -3, 40, 40}, {100, 100, 30, 30}, xmlOf("<font><info face='x'/></font>"));
    struct Case {
        double x, y, w, h;
        R frame, rect;
    };
    // A region that starts in the margin keeps the negative frame origin and loses the margin from
    // its rect: 10 - 2 = 8 wide and 10 - 3 = 7 high. At 20, 20 the rect starts at 118, 117 and is
    // cut where the stored pixels end at 130, leaving 12 by 13, while the frame keeps the
    // requested 20 by 20.
    const std::vector<Case> cases = {
        {0, 0, 10, 10, {-2, -3, 10, 10}, {100, 100, 8, 7}},   // reaches into the trimmed margin
        {5, 5, 10, 10, {0, 0, 10, 10}, {103, 102, 10, 10}},   // inside the stored pixels
        {20, 20, 20, 20, {0, 0, 20, 20}, {118, 117, 12, 13}}, // clipped at the right and bottom
        {0, 0, 40, 40, {-2, -3, 40, 40}, {100, 100, 30, 30}}, // the whole frame
    };
    for (const auto& c : cases) {
        auto s = t.getSubTexture(c.x, c.y, c.w, c.h);
        EXPECT_EQ(s->frame, c.frame) << c.x << "," << c.y;
        EXPECT_EQ(s->rect, c.rect) << c.x << "," << c.y;
        EXPECT_EQ(s->name, "t");
        EXPECT_EQ(s->atlas, &atlas);
        EXPECT_EQ(s->uv, GPUTexture::uvOf(c.rect, 200, 400));
    }
    // The clone owns its uv values and its own copy of the XML data, so edits to either must not
    // show in the source texture.
    auto c = t.clone();
    c->uv[0] = 9;
    c->dataNode().child("info").attribute("face").set_value("changed");
    EXPECT_NE(t.uv[0], 9);
    EXPECT_STREQ(t.dataNode().child("info").attribute("face").value(), "x");
    EXPECT_EQ(c->rect, t.rect);
    EXPECT_NE(t.toString().find("[GPUTexture name:t, atlas: a, frame:(x=-2, y=-3, w=40, h=40), rect:(x=100"),
              std::string::npos)
        << t.toString();
    // destroy clears the clone's name and its link to the atlas.
    c->destroy();
    EXPECT_FALSE(c->name.has_value());
    EXPECT_EQ(c->atlas, nullptr);
}

// Pictures are placed with a gap to the edges and to each other. With spacing 1 the first lands at
// 1, 1 and the second below it at y = 1 + 20 + 1 = 22.
TEST_F(GPUAtlasTest, InsertionSpacingFullAtlasAndTheLargerRetry) {
    auto make = [](int SIDE) { return std::make_shared<GPUAtlas>("text", nullptr, canvas(SIDE, SIDE)); };
    Bitmap red(20, 20, true, 0xFFFF0000);
    auto atlas = make(64);
    atlas->insertTexture("a", red);
    atlas->insertTexture("b", Bitmap(20, 20, true, 0x8000FF00));
    EXPECT_EQ(atlas->getTexture("a")->rect, (R{1, 1, 20, 20}));
    EXPECT_EQ(atlas->getTexture("b")->rect, (R{1, 22, 20, 20}));
    EXPECT_EQ(atlas->getTexture("b")->frame, (R{0, 0, 20, 20}));
    EXPECT_EQ(atlas->dataBD()->getPixel32(1, 1), 0xFFFF0000u);
    EXPECT_EQ(atlas->dataBD()->getPixel32(0, 0), 0u);
    // The last pixel of "b": 1 + 20 - 1 = 20 across and 22 + 20 - 1 = 41 down. The
    // half-transparent colour must arrive unchanged.
    EXPECT_EQ(atlas->dataBD()->getPixel32(20, 41), 0x8000FF00u); // copied, not blended
    // Row 21 is the gap between "a", which ends at row 20, and "b", which starts at row 22.
    EXPECT_EQ(atlas->dataBD()->getPixel32(1, 21), 0u);

    // A copy by value, so that a failed insertion can be shown to leave every pixel as it was.
    const Bitmap before = *atlas->dataBD();
    // The callers' answer to a full atlas: drop it and build the next larger one.
    int side = 64;
    for (;;) {
        try {
            // 63 pixels plus a gap of 1 on both sides need 65, one more than the 64 available, so
            // the first try throws; at 128 it fits.
            atlas->insertTexture("big", Bitmap(63, 63, true, 0xFF0000FF));
            break;
        } catch (const GPUAtlasFullError&) {
            // The failed picture leaves no entry behind: the 64 atlas still holds just "a" and
            // "b". A larger atlas starts empty, because the earlier pictures are not carried over.
            EXPECT_EQ(atlas->textures().size(), side == 64 ? 2u : 0u);
            if (side == 64) {
                EXPECT_EQ(*atlas->dataBD(), before);
            }
            EXPECT_TRUE(logged("*** NO NODE INSERTION ***"));
            side *= 2;
            atlas = make(side);
        }
    }
    EXPECT_EQ(side, 128);
    EXPECT_EQ(atlas->getTexture("big")->rect, (R{1, 1, 63, 63}));

    // Spacing follows the asset scale, cut to a whole number, at least 1.
    for (auto [scale, p] : std::vector<std::pair<double, int>>{{0.5, 1}, {2, 2}, {2.9, 2}}) {
        // Set before the atlas is made, so construction and both insertions see the same scale. At
        // 2.9 the gap is 2, which puts "y" at 20 + 2 * 2 = 24.
        Engine::SCALE = scale;
        auto a = make(64);
        a->insertTexture("x", red);
        a->insertTexture("y", red);
        EXPECT_EQ(a->getTexture("x")->rect, (R{double(p), double(p), 20, 20})) << scale;
        EXPECT_EQ(a->getTexture("y")->rect, (R{double(p), double(20 + 2 * p), 20, 20})) << scale;
    }

    // After the upload the pixels are gone: nothing can be inserted.
    Engine::SCALE = 1;
    auto gpu = platform::FakeGPUContext::create();
    atlas->load();
    // Loading without a table puts the whole image in as the default; the insertions stay.
    EXPECT_EQ(atlas->getTexture()->rect, (R{0, 0, 128, 128}));
    EXPECT_TRUE(atlas->hasTexture("big"));
    atlas->uploadTexture(*gpu);
    log.clear();
    // Unlike a full atlas, an atlas without pixels does not throw: the call logs a line and stores
    // nothing.
    atlas->insertTexture("late", red);
    EXPECT_FALSE(atlas->hasTexture("late"));
    EXPECT_TRUE(logged("Cannot insert texture."));
}

// Pictures of random sizes until the atlas is full: each inside the bitmap and at least the spacing away
// from the edges and from every other, with its own pixels in place.
TEST_F(GPUAtlasTest, RandomInsertionsKeepTheirSpacing) {
    Model::DEBUG = false;
    for (double scale : {1.0, 2.0}) {
        Engine::SCALE = scale;
        const int p = int(scale);
        GPUAtlas atlas("text", nullptr, canvas(160, 160));
        // A fixed seed per scale, so a failing layout comes up again on the next run of the same
        // build.
        std::mt19937 random(unsigned(scale * 10));
        std::uniform_int_distribution<int> side(2, 30);
        int inserted = 0;
        try {
            // The exception is the only way out. The counter rises only after a successful
            // insertion, so the picture that did not fit is not counted.
            for (;; ++inserted) {
                // The colour carries the picture's number plus one, and the name carries the
                // number, so the check below can work out the expected colour from the name.
                Bitmap b(side(random), side(random), true, 0xFF000000u | uint32_t(inserted + 1));
                atlas.insertTexture("t" + std::to_string(inserted), b);
            }
        } catch (const GPUAtlasFullError&) {
        }
        // Keeps the test from passing with an almost empty atlas, where the spacing checks would
        // have little to compare.
        ASSERT_GT(inserted, 15);
        std::vector<R> rects;
        for (const auto& [name, t] : atlas.textures()) {
            const R& r = t->rect;
            EXPECT_TRUE(r.x >= p && r.y >= p && r.x + r.width <= 160 - p && r.y + r.height <= 160 - p)
                << name;
            uint32_t colour = 0xFF000000u | uint32_t(std::stoi(name.substr(1)) + 1);
            // Two opposite corners are read; a neighbour drawn over either one would show its own
            // colour there.
            EXPECT_EQ(atlas.dataBD()->getPixel32(int(r.x), int(r.y)), colour) << name;
            EXPECT_EQ(atlas.dataBD()->getPixel32(int(r.x + r.width - 1), int(r.y + r.height - 1)), colour)
                << name;
            // Compared only with the rects already seen, which covers each pair once. A gap of p
            // along one axis is enough: with p = 2, x 2 and width 10, a neighbour at x 14 passes.
            for (const auto& o : rects)
                EXPECT_TRUE(r.x + r.width + p <= o.x || o.x + o.width + p <= r.x ||
                            r.y + r.height + p <= o.y || o.y + o.height + p <= r.y)
                    << name << " too close to another picture";
            rects.push_back(r);
        }
    }
}

// Equality rests on the source paths. The atlases are named "a" and "b" in each row, so the equal
// rows also show that the name plays no part.
TEST_F(GPUAtlasTest, IsEqualComparesTheFiles) {
    auto p = [](const char* NAME) { return std::filesystem::path("/app") / NAME; };
    struct Case {
        GPUAtlas::XmlSource xmlA;
        GPUAtlas::ImageSource imageA;
        GPUAtlas::XmlSource xmlB;
        GPUAtlas::ImageSource imageB;
        bool equal;
    };
    const std::vector<Case> cases = {
        {nullptr, p("a.png"), nullptr, p("a.png"), true},
        {p("a.xml"), p("a.png"), p("a.xml"), p("a.png"), true},
        {p("a.xml"), p("a.png"), nullptr, p("a.png"), false},
        {p("a.xml"), p("a.png"), p("b.xml"), p("a.png"), false},
        {nullptr, p("a.png"), nullptr, p("b.png"), false},
        {nullptr, canvas(4, 4), nullptr, canvas(4, 4), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        GPUAtlas a("a", cases[i].xmlA, cases[i].imageA, true, true), b("b", cases[i].xmlB, cases[i].imageB);
        EXPECT_EQ(a.isEqual(b), cases[i].equal) << i;
    }
    GPUAtlas self("s", nullptr, canvas(4, 4));
    // Bitmaps have no path to compare, so an atlas built from one is not even equal to itself.
    EXPECT_FALSE(self.isEqual(self));
}

TEST_F(GPUAtlasTest, UploadsBitmapsInTheirFormatAndReportsOnce) {
    auto gpu = platform::FakeGPUContext::create();
    struct Case {
        bool packed, alpha;
        std::string created;
    };
    for (const auto& c : std::vector<Case>{{false, true, "64 32 bgra"},
                                           {true, true, "64 32 bgraPacked4444"},
                                           {true, false, "64 32 bgrPacked565"}}) {
        // The context is shared by the rows, so its record is emptied to let each row count its
        // own createTexture calls.
        gpu->clearCalls();
        GPUAtlas atlas("a", nullptr, std::make_shared<Bitmap>(64, 32, c.alpha, 0x80FFFFFF), false, c.packed);
        atlas.load();
        std::vector<bool> reports;
        // The signal fires twice per upload, first with false and then with true, and the callback
        // passed to uploadTexture gets the same pair.
        atlas.signalUploaded.add([&](bool BEFORE) { reports.push_back(BEFORE); });
        std::vector<bool> callbacks;
        atlas.uploadTexture(*gpu, [&](bool BEFORE) { callbacks.push_back(BEFORE); });
        EXPECT_TRUE(atlas.uploaded());
        EXPECT_EQ(atlas.dataBD(), nullptr);
        ASSERT_NE(atlas.texture, nullptr);
        EXPECT_TRUE(atlas.texture->uploaded());
        auto created = gpu->callsStartingWith("createTexture");
        ASSERT_EQ(created.size(), 1u);
        EXPECT_NE(created[0].find(c.created), std::string::npos) << created[0];
        // On an atlas that is already uploaded neither the signal nor the new callback runs, and
        // no second texture is created; both lists stay at two entries.
        atlas.uploadTexture(*gpu, [&](bool BEFORE) { callbacks.push_back(BEFORE); });
        EXPECT_EQ(reports, (std::vector<bool>{false, true}));
        EXPECT_EQ(callbacks, (std::vector<bool>{false, true}));
        EXPECT_EQ(gpu->callsStartingWith("createTexture").size(), 1u);

        auto copy = atlas.clone("copy");
        ASSERT_NE(copy, nullptr);
        // The copy shares the uploaded texture with its source instead of creating another.
        EXPECT_EQ(copy->texture, atlas.texture);
        EXPECT_TRUE(copy->textures().empty()); // the whole-image default is not copied
    }
    GPUAtlas notLoaded("n", nullptr, std::filesystem::path("/nowhere.png"));
    EXPECT_EQ(notLoaded.clone("c"), nullptr);
    EXPECT_TRUE(logged("Atlas not loaded.Cannot clone"));
}

// An atlas hands its pixels to the texture only when nobody else holds the bitmap: a page's own bitmap is
// neither emptied nor premultiplied under it.
TEST_F(GPUAtlasTest, UploadHandsOverOnlyPixelsNobodyElseHolds) {
    auto gpu = platform::FakeGPUContext::create();
    for (const bool held : {false, true}) {
        // Half-transparent white makes premultiplying visible: the pixel would become 0x80808080,
        // whereas an opaque one would look the same afterwards.
        auto bitmap = std::make_shared<Bitmap>(8, 4, true, 0x80FFFFFF);
        // A weak pointer does not count as a holder, so watching the bitmap leaves its ownership
        // as it is.
        std::weak_ptr<Bitmap> watch = bitmap;
        // The conditional yields a new shared pointer: copied when held, so the test keeps its
        // share, and moved otherwise, which leaves the atlas side as the only holder.
        GPUAtlas atlas("a", nullptr, held ? bitmap : std::move(bitmap), false, false);
        atlas.load();
        atlas.uploadTexture(*gpu);
        ASSERT_NE(atlas.texture, nullptr) << held;
        EXPECT_TRUE(atlas.texture->uploaded()) << held;
        EXPECT_EQ(atlas.dataBD(), nullptr) << held;
        if (held) {
            EXPECT_EQ(bitmap->width(), 8);
            EXPECT_EQ(bitmap->getPixel32(3, 2), 0x80FFFFFFu);
        } else {
            EXPECT_TRUE(watch.expired());
        }
    }
}

TEST_F(GPUAtlasTest, DisposeReleasesEverything) {
    auto gpu = platform::FakeGPUContext::create();
    GPUAtlas atlas(
        "a", xmlOf(R"(<TextureAtlas><SubTexture name="s" x="0" y="0" width="2" height="2"/></TextureAtlas>)"),
        canvas(8, 8));
    atlas.load();
    // This handle and the texture one below outlive the atlas's own references, which lets the
    // test look at both objects after dispose.
    auto kept = atlas.getTexture("s");
    atlas.uploadTexture(*gpu);
    auto texture = atlas.texture;
    int calls = 0;
    atlas.signalLoaded.add([&] { ++calls; });
    atlas.dispose();
    EXPECT_TRUE(texture->disposed());
    EXPECT_EQ(atlas.texture, nullptr);
    EXPECT_TRUE(atlas.textures().empty());
    EXPECT_FALSE(kept->name.has_value()); // destroyed with the atlas
    // With no textures left there is no first one to fall back on, so the result is null.
    EXPECT_EQ(atlas.getTexture(), nullptr);
    // dispose also drops the listeners, so a dispatch afterwards reaches nobody.
    atlas.signalLoaded.dispatch(true);
    EXPECT_EQ(calls, 0);
    // A second dispose has to get through on an atlas that is already empty.
    atlas.dispose();
}
