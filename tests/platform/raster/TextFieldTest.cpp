/*
 * Measures and draws TextField with embedded and device fonts, using the DejaVu faces installed on
 * the system. The fixture registers one embedded font, fontLatin, and collects the debug log, then
 * undoes both after each test. Expected sizes are mostly taken from other fields, not written as
 * numbers, so the tests hold on to relations such as two lines being twice as high as one. Drawing
 * is judged by the rectangle of inked pixels and a few colours. The last test also writes a sheet
 * of samples as a PNG for looking at.
 */
#include "platform/raster/TextField.h"

#include "debug.h"
#include "model/Model.h"
#include "platform/raster/Bitmap.h"
#include "platform/raster/FontRegistry.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The tests need the DejaVu fonts in this folder; without DejaVuSans.ttf the fixture's SetUp
// already fails.
const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/";

fs::path outDir(const std::string& NAME) {
    fs::path d = fs::path(SKIDLOOP_BINARY_DIR) / "test-out" / NAME;
    fs::create_directories(d);
    return d;
}

// Looks up whether the font is embedded at the moment of the call, so a font must be registered
// before a field is built with it. Sizing to the left makes the box follow the text, which the
// measuring tests count on.
TextField field(const std::u16string& TEXT, const std::string& FONT = "_sans", double SIZE = 20,
                bool BOLD = false) {
    TextField t;
    t.format = TextFormat(FONT, SIZE, 0x000000, BOLD);
    t.embedFonts = FontRegistry::isEmbedded(FONT);
    t.autoSize = TextFieldAutoSize::LEFT;
    t.setText(TEXT);
    return t;
}

// The smallest rectangle of pixels with some alpha.
PixelRect inked(const Bitmap& B) {
    // Starts with the bounds inside out; a bitmap with no ink leaves x1 at -1 and gives an empty
    // rectangle.
    int x0 = B.width(), y0 = B.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < B.height(); ++y)
        for (int x = 0; x < B.width(); ++x)
            if (B.getPixel32(x, y) >> 24) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class TextFieldTest : public testing::Test {
protected:
    std::vector<std::string> log;
    void SetUp() override {
        Model::DEBUG = true;
        // Keeps what follows the first colon and two spaces of a line, so the tests see the
        // message without its prefix.
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE.substr(LINE.find(":  ") + 3)); });
        // TearDown empties the registry, so the font has to be registered again for each test.
        ASSERT_TRUE(FontRegistry::registerEmbedded("fontLatin", DEJAVU + "DejaVuSans.ttf"));
    }
    void TearDown() override {
        FontRegistry::reset();
        // The debug callback points at this fixture, which is about to go away, so it must be
        // taken out first.
        resetDebug();
        Model::resetSettings();
    }
    // True if any line collected so far holds the text, wherever it stands; a test that cares
    // about recent lines only has to clear the log first.
    bool logged(const std::string& PART) const {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& L) { return L.find(PART) != L.npos; });
    }
};

} // namespace

TEST_F(TextFieldTest, MeasuresAreStableAndBoldIsWider) {
    TextField a = field(u"Skid Loop 2:05.3");
    double w = a.textWidth(), h = a.textHeight();
    EXPECT_GT(w, 100);
    EXPECT_GT(h, 20);
    // Asking twice must give the same number: measuring may not change the field.
    EXPECT_EQ(a.textWidth(), w);
    EXPECT_EQ(field(u"Skid Loop 2:05.3").textWidth(), w) << "a fresh field measures the same";
    // The box is larger than its text by 4 in all on each axis.
    EXPECT_EQ(a.width(), w + 4);
    EXPECT_EQ(a.height(), h + 4);
    EXPECT_EQ(w, std::floor(w)) << "device text is fitted to whole pixels";

    for (const char* font : {"_sans", "fontLatin"}) {
        SCOPED_TRACE(font);
        TextField bold = field(u"Skid Loop 2:05.3", font, 20, true);
        EXPECT_GT(bold.textWidth(), field(u"Skid Loop 2:05.3", font).textWidth());
    }
    // Not a full factor of 2, because both widths are fitted to whole pixels and need not double
    // exactly.
    EXPECT_GT(field(u"Skid Loop", "_sans", 40).textWidth(),
              1.8 * field(u"Skid Loop", "_sans", 20).textWidth());

    TextField free = field(u"Skid Loop", "fontLatin");
    // Without grid fitting the widths are no longer tied to whole pixels, so they may differ a
    // little from the fitted ones, here by up to 4.
    free.gridFitType = GridFitType::NONE;
    EXPECT_NEAR(free.textWidth(), field(u"Skid Loop", "fontLatin").textWidth(), 4);
}

TEST_F(TextFieldTest, LinesBreakAtEveryKindOfLineEnd) {
    double one = field(u"Wide line").textHeight();
    double wide = field(u"Wide line").textWidth();
    struct Case {
        std::u16string text;
        int lines;
    };
    // The pair \r\n counts as one line end, while \n\n leaves an empty line between. A line end at
    // the very end opens one more line, so "Wide line\n" is two lines high.
    const Case cases[] = {
        {u"ab\nWide line", 2}, {u"Wide line\rab", 2},         {u"ab\r\nWide line", 2}, {u"a\n\nWide line", 3},
        {u"Wide line\n", 2},   {u"Wide\u0001 line\u007F", 1}, // control characters take no room
    };
    for (const Case& c : cases) {
        TextField t = field(c.text);
        EXPECT_EQ(t.textHeight(), one * c.lines) << c.lines;
        EXPECT_EQ(t.textWidth(), wide) << "the longest line";
    }
    // A tab is as wide as a single space; it does not jump to a tab stop.
    EXPECT_EQ(field(u"a\tb").textWidth(), field(u"a b").textWidth());
    EXPECT_EQ(field(u"").textWidth(), 0);
    // An empty text has no height at all, not the height of one empty line.
    EXPECT_EQ(field(u"").textHeight(), 0);
}

// A wrapped line breaks after its last space that fits, or inside a word wider than the box; every line
// keeps within the box, and a field without wordWrap, or sized to its text, never wraps.
TEST_F(TextFieldTest, WordWrapBreaksAtSpacesOrInsideALongWord) {
    // One line's height and the width of "Wide line" serve as the units for all the boxes below.
    const double one = field(u"Wide").textHeight();
    const double wide = field(u"Wide line").textWidth();
    struct Case {
        std::u16string text;
        int lines;
    };
    const Case cases[] = {
        {u"Wide line", 1},                // fits
        {u"Wide line Wide line", 2},      // breaks at the middle space
        {u"Wide line\nWide line abc", 3}, // a line end and a wrap
    };
    for (const Case& c : cases) {
        TextField t = field(c.text);
        t.autoSize = TextFieldAutoSize::NONE;
        t.wordWrap = true;
        // The box has room for "Wide line", the gutter on both sides and one pixel to spare. The
        // third case therefore takes three lines: one before the line end, then "Wide line" and
        // "abc".
        t.setSize(wide + 2 * TextField::GUTTER + 1, 400);
        EXPECT_EQ(t.textHeight(), one * c.lines) << c.lines;
        EXPECT_LE(t.textWidth(), wide + 1) << c.lines;
        // With wrapping off, just the line end in the text counts: two lines for the third case,
        // one for the others.
        t.wordWrap = false;
        EXPECT_EQ(t.textHeight(), one * (c.text.find(u'\n') != std::u16string::npos ? 2 : 1));
    }
    // There is no space to break at, so the break must fall between letters.
    TextField word = field(u"WidelineWidelineWideline");
    word.autoSize = TextFieldAutoSize::NONE;
    word.wordWrap = true;
    word.setSize(wide + 2 * TextField::GUTTER, 400);
    EXPECT_GE(word.textHeight(), one * 3) << "a word wider than the box breaks inside";
    EXPECT_LE(word.textWidth(), wide);
    // This field still has the automatic size from the helper, so turning on wordWrap must change
    // nothing.
    TextField sized = field(u"Wide line Wide line");
    sized.wordWrap = true;
    EXPECT_EQ(sized.textHeight(), one);
}

TEST_F(TextFieldTest, HasGlyphsAsksTheEmbeddedFontOnly) {
    struct Case {
        std::u16string text;
        bool has;
    };
    // One missing character is enough for a no, as the mixed "Race" case shows. U+1F3CE takes two
    // char16_t units and must be looked up as one character; half of such a pair is never found.
    // An empty text asks for nothing and so passes.
    const Case cases[] = {
        {u"Hello, world! 0123456789", true},
        {u"Ça été, Größe, Ñandú", true},
        {u"Две строки\nи ещё\r", true}, // line ends are left out of the look-up
        {u"日本", false},
        {u"Race 한", false},
        {u"\U0001F3CE", false},
        {std::u16string(1, char16_t(0xD83C)), false}, // half a surrogate pair
        {u"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontRegistry::hasGlyphs("fontLatin", c.text), c.has);
    EXPECT_FALSE(FontRegistry::hasGlyphs("_sans", u"abc")) << "a device font is not embedded";
    EXPECT_FALSE(FontRegistry::hasGlyphs("nothing", u"abc"));
    EXPECT_TRUE(FontRegistry::isEmbedded("fontLatin"));
    EXPECT_FALSE(FontRegistry::isEmbedded("_sans"));
    EXPECT_EQ(FontRegistry::embeddedFonts(), std::vector<std::string>{"fontLatin"});
}

TEST_F(TextFieldTest, DeviceFontsFallBackAlongTheDejaVuFaces) {
    // DejaVu Sans lacks U+2312 (DejaVu Sans Mono has it) and U+02EF (DejaVu Serif has it).
    EXPECT_EQ(field(u"\u2312").textWidth(), field(u"\u2312", "_typewriter").textWidth());
    EXPECT_EQ(field(u"\u02EF").textWidth(), field(u"\u02EF", "_serif").textWidth());
    EXPECT_EQ(field(u"abc", "Nonexistent Font").textWidth(), field(u"abc").textWidth())
        << "unknown means _sans";
    // In a fixed-width face the narrow i takes as much room as any other letter.
    EXPECT_GT(field(u"iii", "_typewriter").textWidth(), field(u"iii").textWidth());
}

TEST_F(TextFieldTest, FontsThatDoNotLoadAreLoggedAndIgnored) {
    fs::path dir = outDir("fonts");
    // Files left by an earlier run would be picked up too and would change the count checked
    // below.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "broken.ttf") << "not a font";
    std::ofstream(dir / "empty.otf");
    std::ofstream(dir / "readme.txt") << "fonts here";
    // The font name comes from the file name. The ending -Bold makes the second file the bold face
    // of "display", not a font of its own.
    fs::copy_file(DEJAVU + "DejaVuSerif.ttf", dir / "display.ttf");
    fs::copy_file(DEJAVU + "DejaVuSerif-Bold.ttf", dir / "display-Bold.ttf");
    {
        // Cut short: FreeType must refuse it, not read past the end.
        std::ifstream in(DEJAVU + "DejaVuSans.ttf", std::ios::binary);
        // Keeps just the first 4000 bytes of a real font, so the start looks right while most of
        // the data is gone.
        std::string head(4000, '\0');
        in.read(head.data(), head.size());
        std::ofstream(dir / "cut.ttf", std::ios::binary) << head;
    }

    // Counts the files that loaded: the two display faces. The three damaged files and the text
    // file add nothing.
    EXPECT_EQ(FontRegistry::registerFolder(dir.string()), 2);
    EXPECT_TRUE(logged("broken")) << "one line per file that does not load";
    EXPECT_TRUE(logged("empty"));
    // Two files were loaded but they form one font, so "display" is listed once. It stands before
    // fontLatin although it came later.
    EXPECT_EQ(FontRegistry::embeddedFonts(), (std::vector<std::string>{"display", "fontLatin"}));
    // The bold file must really be in use: a bold field comes out wider than a plain one.
    EXPECT_GT(field(u"Loop", "display", 20, true).textWidth(), field(u"Loop", "display").textWidth());

    // Taken before the two failed attempts, to show that a bad file under a name already in use
    // does not push out the working font.
    double before = field(u"Loop", "fontLatin").textWidth();
    EXPECT_FALSE(FontRegistry::registerEmbedded("fontLatin", (dir / "broken.ttf").string()));
    EXPECT_FALSE(FontRegistry::registerEmbedded("fontLatin", (dir / "missing.ttf").string()));
    EXPECT_EQ(field(u"Loop", "fontLatin").textWidth(), before) << "the earlier face stays";
    EXPECT_EQ(FontRegistry::registerFolder((dir / "missing").string()), 0);

    // Without the system fonts, texts measure and draw as nothing.
    FontRegistry::reset();
    // Set after the reset, so the device faces used earlier in this test are gone and have to be
    // looked for in the new folder.
    FontRegistry::DEVICE_FONT_DIR = (dir / "missing").string();
    // Drops the earlier messages, so the one checked at the end must come from this part.
    log.clear();
    TextField t = field(u"Loop");
    EXPECT_EQ(t.textWidth(), 0);
    Bitmap b(20, 20, true, 0);
    b.draw(t);
    // Drawing a text without any font must not fail and must leave the bitmap clear.
    EXPECT_EQ(inked(b), PixelRect{});
    EXPECT_TRUE(logged("DejaVuSans.ttf"));
}

TEST_F(TextFieldTest, DrawsInsideItsBoxInItsColour) {
    TextField t = field(u"Epic!", "fontLatin", 40);
    t.format.color = 0x2060C0;
    t.gridFitType = GridFitType::PIXEL;
    t.antiAliasType = AntiAliasType::ADVANCED;
    Bitmap b(200, 80, true, 0);
    b.draw(t, AffineMatrix::translation(10, 5));
    PixelRect ink = inked(b);
    ASSERT_FALSE(ink.isEmpty());
    // The field's box at the place it is drawn to, rounded up to whole pixels.
    PixelRect box{10, 5, int(std::ceil(t.width())), int(std::ceil(t.height()))};
    // The overlap equals the ink only if the ink lies wholly inside the box.
    EXPECT_EQ(ink.intersection(box), ink) << "nothing outside the box";
    EXPECT_GT(ink.width, t.textWidth() * 0.8);
    // The mask drops the alpha, so a softened edge pixel would do as well. The middle of the ink
    // has to fall on a letter, though, since a clear pixel has no text colour.
    EXPECT_EQ(b.getPixel32(ink.x + ink.width / 2, ink.y + ink.height / 2) & 0xFFFFFF, 0x2060C0u);

    // Twice the size through the matrix, then halved with smoothing, lands where a plain draw does.
    Bitmap big(400, 160, true, 0);
    // The move comes after the scaling, so (20, 10) is halved to (10, 5) later on, the same place
    // as in the plain draw.
    big.draw(t, AffineMatrix::scaling(2, 2).translate(20, 10));
    Bitmap half(200, 80, true, 0);
    half.draw(big, AffineMatrix::scaling(0.5, 0.5), std::nullopt, std::nullopt, true);
    PixelRect halfInk = inked(half);
    // Fitting and smoothing at another size can shift the edge slightly, so two pixels of
    // difference are allowed.
    EXPECT_LE(std::abs(halfInk.x - ink.x), 2);
    EXPECT_LE(std::abs(halfInk.right() - ink.right()), 2);

    // Clip, colour transform and a rotation.
    Bitmap clipped(200, 80, true, 0);
    clipped.draw(t, AffineMatrix::translation(10, 5), ColorTransform::tint(0xFF0000),
                 PixelRect{0, 0, 40, 80});
    // The clip ends at column 40, which cuts the word off; the text starts at 10, so some ink is
    // left to look at.
    EXPECT_LE(inked(clipped).right(), 40);
    // Three pixels in from the left edge lands on the first letter, where the tint must have
    // replaced 2060C0.
    EXPECT_EQ(clipped.getPixel32(inked(clipped).x + 3, ink.y + ink.height / 2) & 0xFFFFFF, 0xFF0000u);
    Bitmap turned(100, 200, true, 0);
    // Sends (x, y) to (90 - y, x + 10): the line of text now runs downwards, so its ink is taller
    // than it is wide.
    turned.draw(t, AffineMatrix(0, 1, -1, 0, 90, 10));
    EXPECT_GT(inked(turned).height, inked(turned).width);
}

TEST_F(TextFieldTest, CentredLinesAndAGlowLookRight) {
    // A sheet of what the game draws, written for a look: cut-out words, glyph sizes, fall-backs.
    Bitmap sheet(520, 420, true, 0xFFF4F0E8);
    double y = 4;
    // Draws a field at the left and moves y on by the height of its box and 4 more, so the samples
    // stack without overlapping.
    auto put = [&](TextField& T) {
        sheet.draw(T, AffineMatrix::translation(4, y));
        y += T.height() + 4;
    };
    TextField title = field(u"EPIC  nice  fine  oops", "fontLatin", 40);
    title.format.color = 0x203080;
    title.gridFitType = GridFitType::PIXEL;
    title.antiAliasType = AntiAliasType::ADVANCED;
    put(title);
    TextField lines = field(u"Centred lines\nshort\nand one more line", "_sans", 18, true);
    lines.format.align = TextAlign::CENTER;
    lines.format.color = 0xB02020;
    put(lines);
    TextField small = field(u"Small 12 px: Größe Ça Ж € 0:59.9", "_sans", 12);
    put(small);
    TextField fallback = field(u"Fall-back: \u2312 \u02EF and 日本 (no CJK face)", "_sans", 16);
    put(fallback);
    TextField glow = field(u"PLAY", "fontLatin", 60);
    glow.format.color = 0xFFFFFF;
    // The strength comes to 1.6. A blur of 4 at quality 3 reaches 6 pixels beyond the letters.
    glow.filters.push_back(GlowFilter(0x000000, 1, 4, 4, 0.4 * 4, 3));
    sheet.draw(glow, AffineMatrix::translation(300, 130));

    // A text cut-out: black text on a white mask, the mask's blue made the panel's alpha, then the shadow.
    Bitmap panel(300, 110, true, 0);
    // Paints a gradient row by row: red runs from 48 to 48 + 109 = 157, which still fits in its
    // byte.
    for (int py = 0; py < 110; ++py)
        panel.fillRect({0, py, 300, 1}, 0xFF000000u | (0x30 + py) << 16 | 0xA0 << 8 | 0x40);
    TextField word = field(u"nice", "fontLatin", 80);
    word.format.color = 0x000000;
    word.gridFitType = GridFitType::PIXEL;
    word.antiAliasType = AntiAliasType::ADVANCED;
    // The mask leaves a margin of 8 on each side of the panel: 300 - 16 = 284 and 110 - 16 = 94.
    Bitmap mask(284, 94, false, 0xFFFFFFFF);
    mask.draw(word,
              AffineMatrix::translation((284 - word.textWidth()) / 2 - 1, (94 - word.textHeight()) / 2 - 1));
    // White has blue FF and keeps the panel solid, black has 0 and cuts the letters out, and the
    // greys in between give soft edges.
    panel.copyChannel(mask, mask.rect(), 8, 8, BitmapChannel::BLUE, BitmapChannel::ALPHA);
    // Has to follow the channel copy: the shadow is made from the alpha, so it needs the holes to
    // be there already.
    panel.applyFilter(GlowFilter(0x000000, 1, 4, 4, 0.4, 3));
    // A coloured band behind the panel, so that the cut-out letters show something through.
    sheet.fillRect({0, 200, 520, 130}, 0xFFFFE080);
    sheet.draw(panel, AffineMatrix::translation(10, 210));

    // A device glyph drawn at twice the size and halved, beside a plain draw.
    TextField zhe = field(u"Ж€", "_sans", 40, true);
    Bitmap twice(int(zhe.width() * 2), int(zhe.height() * 2), true, 0);
    twice.draw(zhe, AffineMatrix::scaling(2, 2), std::nullopt, std::nullopt, true);
    // Halving undoes the doubling, so this sample should look like the plain draw placed to its
    // right.
    sheet.draw(twice, AffineMatrix::scaling(0.5, 0.5).translate(330, 240), std::nullopt, std::nullopt, true);
    sheet.draw(zhe, AffineMatrix::translation(420, 240));

    // Centred: the short line's ink sits in the middle of the box.
    Bitmap one(300, 100, true, 0);
    TextField c = field(u"a much longer line\nmid", "_sans", 18);
    c.format.align = TextAlign::CENTER;
    one.draw(c);
    Bitmap lower(300, 100, true, 0);
    // The box is two lines high plus 4, so its half is one line plus 2. Copying from there leaves
    // just the short second line, with its columns unchanged.
    lower.copyPixels(one, {0, int(c.height() / 2), 300, 50}, 0, 0);
    PixelRect mid = inked(lower);
    // Compares the middle of the ink with the middle of the box; two pixels allow for the blank
    // space around the glyphs.
    EXPECT_LE(std::abs((mid.x + mid.right()) / 2.0 - c.width() / 2), 2);

    fs::path file = outDir("text") / "text_sheet.png";
    ASSERT_TRUE(Png::writeFile(file.string(), sheet));
}
