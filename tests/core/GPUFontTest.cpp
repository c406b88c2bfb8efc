// Layout against a small synthetic font: size 32, line height 40, letters 18 wide with an advance of 20.
#include "core/GPUFont.h"
#include "core/EmbeddedFonts.h"
#include "debug.h"
#include "model/Model.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// Filled by position in the tests, so the field order matters. There is no y: descriptor writes
// y="0" for every glyph, as the sheet is a single row.
struct Glyph {
    int id;
    double x, xoffset, yoffset, width, height, advance;
};

// Builds a descriptor with A to Z, a blank and the given extras. Letters sit 20 apart on the
// sheet, so 'C' is at x 40. SIZE and PADDING are text, so that a negative or zero size can be
// passed just as a file would hold it.
std::shared_ptr<pugi::xml_document> descriptor(const std::vector<Glyph>& EXTRA = {}, const char* SIZE = "32",
                                               const char* PADDING = "0,0,0,0") {
    std::string xml = std::string("<font><info face=\"Test\" size=\"") + SIZE + "\" padding=\"" + PADDING +
                      "\"/><common lineHeight=\"40\" base=\"30\"/><chars>";
    auto add = [&](const Glyph& g) {
        xml += "<char id=\"" + std::to_string(g.id) + "\" x=\"" + std::to_string(g.x) +
               "\" y=\"0\" width=\"" + std::to_string(g.width) + "\" height=\"" + std::to_string(g.height) +
               "\" xoffset=\"" + std::to_string(g.xoffset) + "\" yoffset=\"" + std::to_string(g.yoffset) +
               "\" xadvance=\"" + std::to_string(g.advance) + "\"/>";
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        add({c, double(c - 'A') * 20, 0, 0, 18, 30, 20});
    add({' ', 0, 0, 0, 0, 0, 20});
    // Extras come last on purpose: a later element with the same id replaces the earlier one,
    // which is how a test swaps a standard letter for its own.
    for (const Glyph& g : EXTRA)
        add(g);
    xml += "</chars></font>";
    auto doc = std::make_shared<pugi::xml_document>();
    doc->load_string(xml.c_str());
    return doc;
}

// One row 600 wide with no atlas behind it. The letters end at 500 + 18 = 518, which leaves room
// for extra glyphs at 520 and 540.
std::shared_ptr<GPUTexture> sheet() {
    return std::make_shared<GPUTexture>(nullptr, std::string("font"), Utils::Rect{0, 0, 600, 40},
                                        Utils::Rect{0, 0, 600, 40});
}

class GPUFontTest : public testing::Test {
protected:
    void SetUp() override {
        // The callback holds this fixture, so TearDown has to remove it before the fixture goes
        // away.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        Model::DEBUG = true;
        Translation::reset();
        // 'R' is replaced by a glyph with an x offset of -4, which the alignment test relies on;
        // the other letters have no offset.
        font = std::make_unique<GPUFont>("test", descriptor({{'R', 0, -4, 0, 18, 30, 20}}), sheet());
    }
    void TearDown() override {
        // A test that destroys its text must also set the pointer to null, or the text would be
        // destroyed a second time here.
        if (text) text->destroy();
        resetDebug();
        Model::resetSettings();
        Translation::reset();
    }
    bool logged(const std::string& PART) const {
        for (const auto& line : log)
            if (line.find(PART) != std::string::npos) return true;
        return false;
    }
    // (x, y) of each glyph sprite in font units of the drawn size.
    std::vector<std::pair<double, double>> places() const {
        std::vector<std::pair<double, double>> out;
        for (GPUSprite* s : text->sprites)
            out.emplace_back(s->x() / s->scaleX(), s->y() / s->scaleX());
        return out;
    }
    // The fixture's font has size 32, so scale 0.75 gives 24. Without sprites, at(0) throws.
    double drawnSize() const { return text->sprites.at(0)->scaleX() * 32; }

    std::vector<std::string> log;
    std::unique_ptr<GPUFont> font;
    GPUText* text = nullptr;
};

// Reads size, glyph metrics and sheet positions from a descriptor while the texture arrives later.
// A negative size is taken as its absolute value with a warning, and a size of 0 becomes 16.
TEST_F(GPUFontTest, DescriptorIsReadOverTheTexture) {
    auto texture = std::make_shared<GPUTexture>(nullptr, std::string("f"), Utils::Rect{-2, -3, 100, 100},
                                                Utils::Rect{50, 60, 90, 90});
    GPUFont scaled("s", descriptor({{'A', 40, 1, 2, 10, 12, 11}}, "-20", "3,7,0,0"), nullptr, 0.5);
    EXPECT_FALSE(scaled.getChar(u"A")) << "no glyphs before the texture is set";
    scaled.setTexture(texture);
    EXPECT_TRUE(logged("Warning: invalid font size in 'Test' font."));
    EXPECT_EQ(scaled.size(), 20) << "a plain descriptor keeps XML scale 1 whatever is passed";
    auto a = scaled.getChar(u"A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->advanceX, 11) << "the later element of the same code replaces the earlier";
    // The glyph's place is its x and y plus the texture's frame origin and rect origin: 40 - 2 +
    // 50 = 88 and 0 - 3 + 60 = 57.
    EXPECT_EQ(a->texture->rect, (Utils::Rect{40 - 2 + 50, 0 - 3 + 60, 10, 12}));
    EXPECT_EQ(a->texture->frame, (Utils::Rect{0, 0, 10, 12}));
    // An empty string and a character without a glyph both give a null result, so callers have to
    // test it before use.
    EXPECT_FALSE(scaled.getChar(u""));
    EXPECT_FALSE(scaled.getChar(u"\u00e9"));

    GPUFont zero("z", descriptor({}, "0"), sheet());
    EXPECT_EQ(zero.size(), 16);
}

TEST_F(GPUFontTest, TopOfFirstLineComesFromPadding) {
    GPUFont padded("p", descriptor({}, "32", "1,6,0,0"), sheet());
    // The second padding number, 6, lifts the first line by that amount at scale 1.
    text = padded.getText(1000, 1000, u"A", -1, "left", "top", false, 0, 0, 1);
    EXPECT_EQ(text->sprites.at(0)->y(), -6);
}

// One row of the layout table. The places are in font units, so a shrunken text still shows steps
// of 20 across and 40 down; only size tells how large it was drawn.
struct LayoutCase {
    const char* name;
    std::u16string text;
    double width, height;
    // 1 is single-line mode, and the largest 32-bit value stands for no practical limit.
    std::int32_t limit;
    bool blanksOnly;
    double leading;
    double size; // drawn size expected
    std::vector<std::pair<double, double>> places;
};

TEST_F(GPUFontTest, LayoutWrapsShrinksAndBreaks) {
    // Three forced lines exceed a limit of two at every size, so shrinking runs down to size 1,
    // and all three lines are still drawn.
    const double tiny = 1;
    // Shrinking stops at the first whole size that fits. "AB" in height 60 needs room for two
    // lines: 2 * 40 * 24 / 32 = 60 fits, while 25 would need 62.5. The seven-letter word spans 6 *
    // 20 + 18 = 138: at 23 that is 99.2 of the 100 available, at 24 it would be 103.5. A carriage
    // return moves half of line height plus leading, (40 + 4) / 2 = 22, and a line feed the whole
    // 44.
    const LayoutCase cases[] = {
        {"one line needs room for one more", u"AB", 1000, 60, 2147483647, true, 0, 24, {{0, 0}, {20, 0}}},
        {"single-line mode tests only the width", u"AB", 1000, 60, 1, true, 0, 32, {{0, 0}, {20, 0}}},
        {"a line feed breaks in single-line mode", u"A\nB", 1000, 60, 1, true, 0, 32, {{0, 0}, {0, 40}}},
        {"two lines fit a limit of two", u"A\nB", 1000, 200, 2, true, 0, 32, {{0, 0}, {0, 40}}},
        {"three forced lines over a limit of two end at size 1",
         u"A\nB\nC",
         1000,
         200,
         2,
         true,
         0,
         tiny,
         {{0, 0}, {0, 40}, {0, 80}}},
        {"carriage return moves half a line", u"A\rB", 1000, 1000, 0, true, 0, 32, {{0, 0}, {0, 20}}},
        {"line feed moves a line", u"A\nB", 1000, 1000, 0, true, 0, 32, {{0, 0}, {0, 40}}},
        {"leading with a carriage return", u"A\rB", 1000, 1000, 0, true, 4, 32, {{0, 0}, {0, 22}}},
        {"leading with a line feed", u"A\nB", 1000, 1000, 0, true, 4, 32, {{0, 0}, {0, 44}}},
        {"wrap at the blank",
         u"ABCD EFGH",
         100,
         200,
         2147483647,
         true,
         0,
         32,
         {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {0, 40}, {20, 40}, {40, 40}, {60, 40}}},
        {"a word breaks anywhere",
         u"ABCDEFG",
         100,
         200,
         2147483647,
         false,
         0,
         32,
         {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {0, 40}, {20, 40}}},
        {"a word without blanks shrinks to fit",
         u"ABCDEFG",
         100,
         200,
         2147483647,
         true,
         0,
         23,
         {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {120, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A global switch read during layout, so it is set before getText. When false, a word may
        // split between any two letters: in width 100 five advances of 20 fill the line and the
        // sixth letter starts the next.
        Translation::BRAKE_ON_WHITELINES_ONLY = c.blanksOnly;
        // Size -1 leaves the choice to the layout: 32 where nothing forces it down.
        text = font->getText(c.width, c.height, c.text, -1, "left", "top", false, 0, c.leading, c.limit);
        ASSERT_FALSE(text->sprites.empty());
        EXPECT_NEAR(drawnSize(), c.size, 1e-9);
        auto got = places();
        // Blanks produce no sprite, so "ABCD EFGH" has eight places for nine characters.
        ASSERT_EQ(got.size(), c.places.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.places[i].first, 1e-9) << i;
            EXPECT_NEAR(got[i].second, c.places[i].second, 1e-9) << i;
        }
        text->destroy();
        text = nullptr;
    }
}

TEST_F(GPUFontTest, MissingCharacterIsLoggedAndTakesNoRoom) {
    text = font->getText(1000, 1000, u"A\u00e9B", -1, "left", "top", false, 0, 0, 1);
    // The literal is split because a hex escape takes in every hex digit that follows, and 'B' is
    // one. The code is logged in decimal, 233 for U+00E9, with the whole text in brackets as
    // UTF-8.
    EXPECT_TRUE(logged("Missing character: 233 (A\xc3\xa9"
                       "B)"));
    EXPECT_EQ(places(), (std::vector<std::pair<double, double>>{{0, 0}, {20, 0}}));
}

// A text whose bytes are not UTF-8 (a damaged name) keeps a mark for every byte that could not be decoded:
// the font's own replacement character when it has one, a question mark when not. Nothing is dropped or
// loops.
TEST_F(GPUFontTest, UndecodableBytesShowAsReplacementMarks) {
    struct Case {
        const char* name;
        std::string utf8;
        std::vector<double> xs; // the glyphs' places, 20 apart
    };
    const std::vector<Case> cases = {
        {"lone continuation byte",
         "A\x80"
         "B",
         {0, 20, 40}},
        {"lead byte cut short",
         "A\xC3"
         "B",
         {0, 20, 40}},
        {"bytes never in UTF-8",
         "\xFF\xFE"
         "A",
         {0, 20, 40}},
        {"surrogate in UTF-8",
         "\xED\xA0\x80"
         "A",
         {0, 20, 40, 60}},
        {"only damage", "\xC0\xC1", {0, 20}},
    };
    // Two fonts that differ only in having a replacement glyph. Its sheet position of 540, against
    // 520 for the question mark, tells which of them was drawn.
    auto withQuestion = std::make_unique<GPUFont>("q", descriptor({{'?', 520, 0, 0, 18, 30, 20}}), sheet());
    auto withOwn = std::make_unique<GPUFont>(
        "own", descriptor({{'?', 520, 0, 0, 18, 30, 20}, {0xFFFD, 540, 0, 0, 18, 30, 20}}), sheet());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (GPUFont* f : {withQuestion.get(), withOwn.get()}) {
            // Wide enough for one line, and one too narrow that shrinks the text down.
            for (double width : {1000.0, 30.0}) {
                // The pointer is about to be overwritten, so the previous text has to be destroyed
                // first; the last one is left for the code after the loops.
                if (text) text->destroy();
                text = f->getText(width, 1000, c.utf8, -1, "left", "top", width < 100, 0, 0, 1);
                ASSERT_EQ(text->sprites.size(), c.xs.size()) << f->id << " " << width;
                for (std::size_t i = 0; i < c.xs.size(); ++i)
                    EXPECT_DOUBLE_EQ(text->sprites[i]->x() / text->sprites[i]->scaleX(), c.xs[i]);
                // The mark is the font's own replacement where it has one.
                const double u = f == withOwn.get() ? 540 : 520;
                bool marked = false;
                for (GPUSprite* sprite : text->sprites)
                    marked = marked || sprite->texture()->rect.x == u;
                EXPECT_TRUE(marked) << f->id;
            }
        }
        // Falling back to the question mark is not reported as a missing character.
        EXPECT_FALSE(logged("Missing character: 65533"));
    }
    // Without a question mark either, the damage is left out with the missing-character line, as any glyph
    // the font lacks.
    if (text) text->destroy();
    text = font->getText(1000, 1000,
                         std::string("A\xFF"
                                     "B"),
                         -1, "left", "top", false, 0, 0, 1);
    EXPECT_EQ(places(), (std::vector<std::pair<double, double>>{{0, 0}, {20, 0}}));
    EXPECT_TRUE(logged("Missing character: 65533"));
}

TEST_F(GPUFontTest, Alignments) {
    struct Case {
        const char* h;
        const char* v;
        std::u16string text;
        double x, y;
    } cases[] = {
        {"left", "top", u"A", 0, 0},
        {"right", "bottom", u"A", 82, 160},
        {"center", "center", u"A", 41, 80},
        {"middle", "whatever", u"A", 0, 0},
        // The glyph's own negative offset moves the line 4 further right than its right edge would.
        {"right", "top", u"R", 86, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.h) + " " + c.v);
        text = font->getText(100, 200, c.text, -1, c.h, c.v, false, 0, 0, 1);
        ASSERT_EQ(text->sprites.size(), 1u);
        EXPECT_EQ(text->sprites[0]->x(), c.x);
        EXPECT_EQ(text->sprites[0]->y(), c.y);
        text->destroy();
        text = nullptr;
    }
}

TEST_F(GPUFontTest, ExtentsAndEmptyTexts) {
    // A text of blanks alone behaves like an empty one: a usable object that knows its font, with
    // no sprites and zero extents.
    for (const std::u16string& empty : {std::u16string(), std::u16string(u"   ")}) {
        text = font->getText(100, 100, empty);
        EXPECT_TRUE(text->sprites.empty());
        EXPECT_EQ(text->textWidth, 0);
        EXPECT_EQ(text->textHeight, 0);
        EXPECT_EQ(text->font, font.get());
        text->destroy();
        text = nullptr;
    }
    // At size 16 the scale is 0.5, so the glyph's top is at 7.4 / 2 = 3.7 and its bottom at (7.4 +
    // 33) / 2 = 20.2. Cut first, that is 20 - 3 = 17, whereas the uncut difference is 16.5.
    GPUFont tall("t", descriptor({{'T', 0, 0, 7.4, 18, 33, 20}}), sheet());
    text = tall.getText(1000, 1000, u"T", 16, "left", "top", false, 0, 0, 1);
    ASSERT_EQ(text->sprites.size(), 1u);
    EXPECT_NEAR(text->sprites[0]->y(), 3.7, 1e-9);
    EXPECT_EQ(text->textHeight, 17) << "extents are cut to whole numbers before subtracting";
    EXPECT_EQ(text->textWidth, 9);
}

TEST_F(GPUFontTest, ColourAndGlyphSwaps) {
    text = font->getText(1000, 1000, u"ABCD", -1, "left", "top", false, 0, 0, 1);
    text->setColor(GPUText::RED);
    for (GPUSprite* s : text->sprites)
        EXPECT_EQ(s->variable(), 5);
    GPUSprite* later = GPUSprite::getInstance(font->getChar(u"Z")->texture);
    // setColor reaches only the sprites present when it is called; one added later keeps its own
    // value of 0.
    text->addSprite(later);
    EXPECT_EQ(later->variable(), 0);
    // Taken out of the list before it is destroyed, so that the text no longer refers to it when
    // TearDown destroys the text.
    text->sprites.pop_back();
    later->destroy();

    auto glyph = [&](char16_t C) { return font->getChar(std::u16string(1, C))->texture; };
    std::vector<GPUSprite*> before = text->sprites;
    // setText changes the textures of existing sprites from the left and fills the rest with
    // blanks. It neither adds nor moves sprites, so the text must be laid out with enough glyphs
    // beforehand.
    text->setText(u"B\u00e9");
    EXPECT_EQ(text->sprites[0]->texture(), glyph('B'));
    EXPECT_EQ(text->sprites[1]->texture(), glyph('B')) << "a missing character leaves the sprite alone";
    EXPECT_EQ(text->sprites[2]->texture(), glyph(' '));
    EXPECT_EQ(text->sprites[3]->texture(), glyph(' '));
    // The same from the right: two characters go into the last two of four sprites, and the front
    // ones become blank.
    text->setTextRight(u"XY");
    EXPECT_EQ(text->sprites[0]->texture(), glyph(' '));
    EXPECT_EQ(text->sprites[1]->texture(), glyph(' '));
    EXPECT_EQ(text->sprites[2]->texture(), glyph('X'));
    EXPECT_EQ(text->sprites[3]->texture(), glyph('Y'));
    EXPECT_EQ(text->sprites, before);
    EXPECT_EQ(text->sprites[0]->x(), 0) << "positions stay";
    EXPECT_EQ(text->sprites[3]->x(), 60);
}

TEST_F(GPUFontTest, TextsAndPlacementsAreReused) {
    text = font->getText(1000, 1000, u"AB");
    GPUText* first = text;
    text->dispose();
    // The second dispose must not put the text into the pool again; otherwise two later getText
    // calls would receive the same object, which the check on other rules out.
    text->dispose();
    EXPECT_EQ(text->font, nullptr);
    GPUText* again = font->getText(1000, 1000, u"C");
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->sprites.size(), 1u) << "a reused text starts without glyphs";
    EXPECT_EQ(again->x(), 0);
    GPUText* other = font->getText(1000, 1000, u"D");
    EXPECT_NE(other, first) << "a text taken from the pool is out of it";
    // TearDown only knows the text member, so this one is destroyed by hand.
    other->destroy();
    text = again;
}

// Japanese shares the Chinese sheet, Korean and Arabic have their own, and the other languages
// listed use the default.
TEST_F(GPUFontTest, FontImagePerLanguageAndDispose) {
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "fontDF_zh.png"}, {"zh", "fontDF_zh.png"}, {"ko", "fontDF_ko.png"},
        {"ar", "fontDF_ar.png"}, {"en", "fontDF.png"},    {"hr", "fontDF.png"},
    };
    for (const auto& [language, image] : cases) {
        Translation::language = language;
        EXPECT_EQ(GPUFont::getFontImage(), image) << language;
    }
    // Held across dispose to show that the glyph object stays alive through this handle but gives
    // up its texture.
    auto glyph = font->getChar(u"A");
    font->dispose();
    EXPECT_TRUE(font->id.empty());
    EXPECT_FALSE(font->texture);
    EXPECT_FALSE(font->getChar(u"A"));
    EXPECT_FALSE(glyph->texture) << "glyphs still held elsewhere lose their textures";
}

// Descriptors are registered by name: the language selects the variant for fontDF and the scale
// the one for font20. An empty descriptor is refused.
TEST_F(GPUFontTest, EmbeddedDescriptorsFollowLanguageAndScale) {
    auto xmlOf = [](const char* FACE, const char* SIZE) {
        return std::string("<font><info face=\"") + FACE + "\" size=\"" + SIZE +
               "\"/><common lineHeight=\"10\"/><chars/></font>";
    };
    ASSERT_TRUE(GPUFont::setDescriptor("fontDF", xmlOf("latin", "40")));
    ASSERT_TRUE(GPUFont::setDescriptor("fontDF_ko", xmlOf("korean", "40")));
    ASSERT_TRUE(GPUFont::setDescriptor("font20", xmlOf("digits", "20")));
    ASSERT_TRUE(GPUFont::setDescriptor("font20_0x", xmlOf("digits half", "20")));
    EXPECT_FALSE(GPUFont::setDescriptor("other", ""));
    Translation::language = "ko";
    EXPECT_EQ(GPUFont("df", GPUFont::fontDF, sheet()).name(), "korean");
    Translation::language = "de";
    EXPECT_EQ(GPUFont("df", GPUFont::fontDF, sheet()).name(), "latin");
    GPUFont atTwo("t", GPUFont::font20, sheet(), 2);
    EXPECT_EQ(atTwo.name(), "digits");
    // At scale 2 the plain descriptor's size is multiplied, 20 * 2 = 40. At 0.5 the one ending in
    // 0x is chosen, and its size of 20 is taken as it stands.
    EXPECT_EQ(atTwo.size(), 40);
    GPUFont atHalf("h", GPUFont::font20, sheet(), 0.5);
    EXPECT_EQ(atHalf.name(), "digits half");
    EXPECT_EQ(atHalf.size(), 20);
    // The registered descriptors outlive the test, so the four replaced ones are set back to the
    // embedded texts.
    for (const char* name : {"fontDF", "fontDF_ko", "font20", "font20_0x"})
        GPUFont::setDescriptor(name, embeddedFontDescriptor(name));
}

} // namespace
