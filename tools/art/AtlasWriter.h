#pragma once
// Packs named pictures into one atlas page (PNG) with its sub-texture table (XML) in the form GPUAtlas
// reads, and makes the quantised previews and contact sheets the art tests look at.
#include "platform/raster/Bitmap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace art {

struct Picture {
    std::string name;
    // The whole, untrimmed frame at the atlas's scale: where the drawing sits inside it is its anchor.
    platform::Bitmap bitmap;
    // Whether the fully transparent border is cut off (the frame keeps the untrimmed size).
    bool trim = true;
};

class AtlasWriter {
public:
    // The transparent first entry: GPUAtlas falls back to its first sub-texture for an unknown name, and
    // that must draw nothing.
    static constexpr const char* EMPTY_NAME = "_empty";
    // Transparent pixels kept around every picture, so that filtering never reaches a neighbour.
    static constexpr int PADDING = 2;

    explicit AtlasWriter(std::string NAME, int MAX_SIDE = 2048);

    // A later picture of the same name replaces the earlier one.
    void add(Picture PICTURE);
    const std::vector<Picture>& pictures() const { return _pictures; }

    // Writes FOLDER/NAME.png and FOLDER/NAME.xml (folders made as needed), the same bytes for the same
    // pictures whatever order they were added in. False with ERROR when they do not fit one page of
    // MAX_SIDE or a file cannot be written.
    bool write(const std::filesystem::path& FOLDER, std::string& ERROR) const;

    // The packed page and its table text without writing them; false with ERROR as for write.
    bool build(platform::Bitmap& PAGE, std::string& XML, std::string& ERROR) const;

private:
    std::string _name;
    int _maxSide;
    std::vector<Picture> _pictures;
};

// The smallest rectangle holding every pixel with alpha above 0; empty (0 x 0) for a blank bitmap.
platform::PixelRect opaqueBounds(const platform::Bitmap& BITMAP);

// The picture as the game shows it after a 16-bit upload: premultiplied, each channel rounded to 4 bits
// (transparent bitmaps, 4444) or to 5-6-5 bits (opaque ones), then back to straight alpha.
platform::Bitmap quantise16(const platform::Bitmap& BITMAP);

// The pictures side by side in rows on a grey checkerboard, each over its name, COLUMNS to a row (0 picks
// about a square sheet), each enlarged by ZOOM (nearest pixel). Opaque.
platform::Bitmap contactSheet(const std::vector<Picture>& PICTURES, int COLUMNS = 0, int ZOOM = 1);

} // namespace art
