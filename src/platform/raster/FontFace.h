#pragma once
// FreeType stays inside the raster code: only its .cpp files include this header.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

namespace platform {

// One loaded font file, kept in memory for the life of the face.
class FontFace {
public:
    // Null, with ERROR filled, when the file cannot be read or is no font FreeType knows.
    static std::unique_ptr<FontFace> load(FT_Library LIBRARY, const std::string& PATH, std::string& ERROR);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    FT_Face face() const { return _face; }
    const std::string& path() const { return _path; }
    bool isBold() const { return (_face->style_flags & FT_STYLE_FLAG_BOLD) != 0; }
    // 0 when the face has no glyph for the character.
    FT_UInt glyphIndex(char32_t CODE) const { return FT_Get_Char_Index(_face, CODE); }
    // Sets the size in pixels (points at 72 dpi), only when it changes.
    bool setPixelSize(double PIXELS);

private:
    FontFace() = default;
    std::vector<FT_Byte> _bytes;
    FT_Face _face = nullptr;
    std::string _path;
    double _size = -1;
};

} // namespace platform
