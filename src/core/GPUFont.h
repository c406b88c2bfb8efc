#pragma once
// One bitmap font: the glyphs of a bitmap-font XML descriptor laid over one sub-texture of an atlas, and
// the layout of strings into GPUText boxes (wrapping, shrinking to fit, alignment, line limit). Characters
// are UTF-16 code units; a surrogate pair is two missing characters.
#include "core/CharLocation.h"
#include "core/GPUChar.h"
#include "core/GPUText.h"
#include "core/GPUTexture.h"

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GPUFont {
public:
    // An embedded descriptor: its name and XML text, compiled in (core/EmbeddedFonts.h).
    struct Embedded {
        std::string name;
        std::string xml;
    };
    static Embedded fontDF;
    static Embedded font20;
    // Supplies the XML text of an embedded descriptor by name ("fontDF", "fontDF_zh", "fontDF_ko",
    // "fontDF_ar", "font20", "font20_0x"); false for another name.
    static bool setDescriptor(const std::string& NAME, std::string XML);

    // The distance-field font image of the current language.
    static std::string getFontImage();

    GPUFont(std::string ID, const Embedded& FONT_DATA, std::shared_ptr<GPUTexture> TEXTURE = nullptr,
            double XML_SCALE = 1);
    GPUFont(std::string ID, std::shared_ptr<pugi::xml_document> FONT_DATA,
            std::shared_ptr<GPUTexture> TEXTURE = nullptr, double XML_SCALE = 1);
    GPUFont(const GPUFont&) = delete;
    GPUFont& operator=(const GPUFont&) = delete;

    // Sets the texture and reads the descriptor over it, then drops the descriptor. Once per font.
    void setTexture(std::shared_ptr<GPUTexture> TEXTURE);
    // The glyph of ID's first character; null when the font lacks it or ID is empty. U+FFFD falls back to
    // "?" in a font without it.
    std::shared_ptr<GPUChar> getChar(const std::u16string& ID) const;
    std::shared_ptr<GPUChar> getChar(const std::string& ID) const;
    void parseFont(const pugi::xml_node& DATA);

    GPUText* getText(double width, double height, const std::u16string& text, double fontSize = -1,
                     const std::string& hAlign = "left", const std::string& vAlign = "top",
                     bool autoScale = false, int kerning = 0, double leading = 0,
                     std::int32_t multiline = 2147483647);
    GPUText* getText(double width, double height, const std::string& text, double fontSize = -1,
                     const std::string& hAlign = "left", const std::string& vAlign = "top",
                     bool autoScale = false, int kerning = 0, double leading = 0,
                     std::int32_t multiline = 2147483647);

    void dispose();

    double size() const { return _size; }
    double lineHeight() const { return _lineHeight; }
    const std::string& name() const { return _name; }

    std::string id;
    std::shared_ptr<GPUTexture> texture;

private:
    static constexpr char16_t REPLACEMENT = 0xFFFD;
    using Line = std::vector<CharLocation*>;

    static Embedded fontDF_zh;
    static Embedded fontDF_ko;
    static Embedded fontDF_ar;
    static Embedded font20_0x;

    // One layout attempt in a box of W x H font units; fills _lines and leaves the pen's last line top in Y.
    bool arrangeChars(const std::u16string& TEXT, double W, double H, int KERNING, double LEADING,
                      std::int32_t LIMIT, bool AUTO_SCALE, double& Y);
    CharLocation* takeLocation();
    void releaseLines();

    std::string _name;
    double _size = 0;
    double _lineHeight = 0;
    double _offsetY = 0;
    double _scale = 1;
    std::map<int, std::shared_ptr<GPUChar>> _chars;
    std::vector<std::unique_ptr<CharLocation>> _locations;
    std::vector<CharLocation*> _freeLocations;
    std::vector<Line> _lines;
    std::shared_ptr<pugi::xml_document> _descriptor;
};
