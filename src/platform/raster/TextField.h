#pragma once

#include "platform/raster/AffineMatrix.h"
#include "platform/raster/ColorTransform.h"
#include "platform/raster/GlowFilter.h"
#include "platform/raster/PixelRect.h"
#include "platform/raster/TextFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Bitmap;
class FontFace;

// Outlines fitted to the pixel grid (hinted, whole-pixel advances) or placed as designed.
enum class GridFitType { NONE, PIXEL };
// NORMAL hints lightly (vertical only); ADVANCED hints fully for crisper small embedded text.
enum class AntiAliasType { NORMAL, ADVANCED };
// Any value but NONE makes the box fit the text; the side it grows from is the caller's concern.
enum class TextFieldAutoSize { NONE, LEFT, CENTER, RIGHT };

// A box of text drawn with FreeType, in one format. Lines break at line feeds, carriage returns and
// CR LF pairs, and with wordWrap also where the next glyph would pass the box's inner width. The text starts
// GUTTER pixels inside the box on each side. Device fonts (embedFonts off, or a name not embedded) are always
// fitted to the pixel grid.
class TextField {
public:
    static constexpr double GUTTER = 2;

    TextFormat format;
    bool embedFonts = false;
    GridFitType gridFitType = GridFitType::PIXEL;
    AntiAliasType antiAliasType = AntiAliasType::NORMAL;
    TextFieldAutoSize autoSize = TextFieldAutoSize::NONE;
    // Breaks a line too long for the box after its last space (inside a word that has none); only when
    // autoSize is NONE.
    bool wordWrap = false;
    // Applied, in order, to the drawn text before it is composited.
    std::vector<GlowFilter> filters;

    TextField();
    ~TextField();
    TextField(const TextField&);
    TextField& operator=(const TextField&);

    void setText(std::u16string TEXT);
    void setTextUtf8(std::string_view TEXT);
    const std::u16string& text() const { return _text; }

    // The box when autoSize is NONE (100 x 100 until set).
    void setSize(double WIDTH, double HEIGHT);

    // The width of the longest line and the height of all lines, in pixels; 0 for no text.
    double textWidth() const;
    double textHeight() const;
    // The box: the text plus the gutters when autoSized, else the size set.
    double width() const;
    double height() const;

    // What Bitmap::draw(TextField) does: the box's top-left corner goes to MATRIX's origin, and the text
    // is rasterised at MATRIX's scale, so enlarged text stays sharp.
    void drawInto(Bitmap& TARGET, const AffineMatrix& MATRIX, const std::optional<ColorTransform>& COLOR,
                  const std::optional<PixelRect>& CLIP, bool SMOOTHING) const;

    struct Layout;

private:
    Layout computeLayout(double SCALE) const;
    const Layout& measured() const;
    void renderGlyphs(Bitmap& INTO, double SCALE, double OFFSET_X, double OFFSET_Y,
                      const PixelRect& CLIP) const;

    std::u16string _text;
    double _width = 100;
    double _height = 100;
    mutable std::unique_ptr<Layout> _cache;
    mutable std::string _cacheKey;
};

} // namespace platform
