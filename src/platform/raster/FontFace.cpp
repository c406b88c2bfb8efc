/*
 * Loads a font file into memory, opens it with FreeType and accepts it when it is scalable and has
 * a Unicode character map.
 */
#include "platform/raster/FontFace.h"

#include <cmath>
#include <fstream>

namespace platform {

std::unique_ptr<FontFace> FontFace::load(FT_Library LIBRARY, const std::string& PATH, std::string& ERROR) {
    std::ifstream in(PATH, std::ios::binary);
    if (!in) {
        ERROR = "cannot open the file";
        return nullptr;
    }
    std::unique_ptr<FontFace> f(new FontFace());
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0);
    // A failed size query gives -1 and skips the read, so it ends in the same empty-buffer error
    // as a failed read.
    if (size > 0) {
        f->_bytes.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(f->_bytes.data()), size);
        if (!in) f->_bytes.clear();
    }
    f->_path = PATH;
    if (f->_bytes.empty()) {
        ERROR = "the file is empty";
        return nullptr;
    }
    // FreeType reads from this buffer without copying it, so _bytes must not change while the face
    // is open.
    FT_Error e =
        FT_New_Memory_Face(LIBRARY, f->_bytes.data(), static_cast<FT_Long>(f->_bytes.size()), 0, &f->_face);
    if (e != 0) {
        f->_face = nullptr;
        const char* text = FT_Error_String(e);
        ERROR = std::string("not a font FreeType can read (") + (text ? text : std::to_string(e)) + ")";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(f->_face) || FT_Select_Charmap(f->_face, FT_ENCODING_UNICODE) != 0) {
        ERROR = "not a scalable font with Unicode characters";
        return nullptr;
    }
    return f;
}

FontFace::~FontFace() {
    // Runs before the members are destroyed, so the bytes outlive the face.
    if (_face) FT_Done_Face(_face);
}

bool FontFace::setPixelSize(double PIXELS) {
    if (PIXELS == _size) return true;
    // FreeType takes sizes in 64ths: 12.5 pixels become 800.
    FT_F26Dot6 size = static_cast<FT_F26Dot6>(std::lround(PIXELS * 64));
    if (size < 1 || FT_Set_Char_Size(_face, 0, size, 72, 72) != 0) return false;
    _size = PIXELS;
    return true;
}

} // namespace platform
