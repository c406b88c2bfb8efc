/*
 * Packs a list of uniquely named pictures into one texture page and writes an XML table telling
 * where each landed. The pictures are collected first; build then trims and sorts them, tries page
 * sizes from small to large until the packer places every one, and copies the pixels over, while
 * write puts that result on disk. Nothing is cached, so each build works from the current list.
 * Two independent helpers serve for looking at art: one rounds a bitmap to 16-bit colour, the
 * other lays pictures out on a labelled sheet.
 */
#include "art/AtlasWriter.h"

#include "art/Canvas.h"
#include "platform/raster/Png.h"
#include "utils/MaxRects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace art {

AtlasWriter::AtlasWriter(std::string NAME, int MAX_SIDE) : _name(std::move(NAME)), _maxSide(MAX_SIDE) {}

// Replaces in place and so keeps names unique, which build relies on: its sort by name then has no
// ties that could let the order of adding show in the output.
void AtlasWriter::add(Picture PICTURE) {
    for (auto& p : _pictures)
        if (p.name == PICTURE.name) {
            p = std::move(PICTURE);
            return;
        }
    _pictures.push_back(std::move(PICTURE));
}

// An opaque bitmap is returned whole without a scan. Otherwise each pixel's alpha byte is tested;
// drawn columns 3 to 5 give left 3 and width 5 - 3 + 1 = 3.
platform::PixelRect opaqueBounds(const platform::Bitmap& BITMAP) {
    if (BITMAP.isEmpty()) return {0, 0, 0, 0};
    if (!BITMAP.transparent()) return BITMAP.rect();
    // The bounds start inside out, so the first drawn pixel sets all four, and right stays -1 only
    // when there is none.
    int left = BITMAP.width(), top = BITMAP.height(), right = -1, bottom = -1;
    const uint8_t* p = BITMAP.pixels();
    for (int y = 0; y < BITMAP.height(); ++y)
        for (int x = 0; x < BITMAP.width(); ++x)
            if (p[(static_cast<size_t>(y) * BITMAP.width() + x) * 4 + 3] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

namespace {

// One row of the table while build runs. The bitmap pointer refers into _pictures, which must not
// change meanwhile; x and y are where the kept part starts on the page, inside its padding.
struct Entry {
    std::string name;
    const platform::Bitmap* bitmap = nullptr; // null for the empty entry
    platform::PixelRect source{0, 0, 1, 1};   // the kept part of the bitmap
    int frameWidth = 1, frameHeight = 1;
    int x = 0, y = 0;
};

std::string number(int V) {
    return std::to_string(V);
}

// Makes a name fit for a double-quoted XML attribute, which is why the apostrophe may stay. One
// pass over the input means the ampersands it writes are not escaped again.
std::string escaped(const std::string& TEXT) {
    std::string out;
    for (char c : TEXT)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

} // namespace

// PAGE and XML are assigned only after everything has been placed, so a failed build leaves both
// as they were and sets ERROR alone.
bool AtlasWriter::build(platform::Bitmap& PAGE, std::string& XML, std::string& ERROR) const {
    std::vector<Entry> entries;
    // Must stay at index 0: the packing order below skips over it, and the table lists it first.
    entries.push_back(Entry{EMPTY_NAME});
    std::vector<const Picture*> sorted;
    for (const auto& p : _pictures)
        sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(),
              [](const Picture* A, const Picture* B) { return A->name < B->name; });
    for (const Picture* p : sorted) {
        // The reserved name is refused because a second entry of that name would clash with the
        // one added above.
        if (p->name.empty() || p->name == EMPTY_NAME || p->bitmap.isEmpty()) {
            ERROR = "atlas " + _name + ": picture \"" + p->name + "\" has no name or no pixels";
            return false;
        }
        Entry e{p->name, &p->bitmap};
        e.frameWidth = p->bitmap.width();
        e.frameHeight = p->bitmap.height();
        // A 64 x 64 frame drawn only in columns 10 to 29 and rows 5 to 44 keeps source {10, 5, 20,
        // 40}, while frameWidth and frameHeight stay 64.
        e.source = p->trim ? opaqueBounds(p->bitmap) : p->bitmap.rect();
        // A blank picture keeps one transparent pixel, so that it still has a place.
        if (e.source.width == 0) e.source = {0, 0, 1, 1};
        entries.push_back(e);
    }

    // Packing order: tallest first (then widest, then by name) packs tighter and stays deterministic; the
    // empty entry goes first so that it takes the page's top-left corner.
    std::vector<Entry*> order;
    // These pointers are taken after the last push_back; adding to entries later could move them
    // and leave order dangling.
    for (auto& e : entries)
        order.push_back(&e);
    std::stable_sort(order.begin() + 1, order.end(), [](const Entry* A, const Entry* B) {
        if (A->source.height != B->source.height) return A->source.height > B->source.height;
        if (A->source.width != B->source.width) return A->source.width > B->source.width;
        return A->name < B->name;
    });

    // Page sizes in growing area, square or twice as wide as high.
    std::vector<std::pair<int, int>> sizes;
    // Gives 16x16, 32x16, 32x32, 64x32 and so on, each with twice the area of the one before, so
    // the first that fits is the smallest. A limit between powers of two rounds down: 1000 stops
    // at 512. A limit below 16 gives no size and build fails.
    for (int side = 16; side <= _maxSide; side *= 2) {
        if (side / 2 >= 16) sizes.emplace_back(side, side / 2);
        sizes.emplace_back(side, side);
    }
    long area = 0;
    int widest = 0, tallest = 0;
    for (const auto& e : entries) {
        // Padding counts on both sides, so a 20 x 40 picture needs 24 x 44 = 1056 pixels.
        area += static_cast<long>(e.source.width + 2 * PADDING) * (e.source.height + 2 * PADDING);
        widest = std::max(widest, e.source.width + 2 * PADDING);
        tallest = std::max(tallest, e.source.height + 2 * PADDING);
    }
    int pageW = 0, pageH = 0;
    for (auto [w, h] : sizes) {
        // Pages that cannot hold the pictures' area or the largest one are not tried.
        if (static_cast<long>(w) * h < area || w < widest || h < tallest) continue;
        // Enough area does not prove that the shapes fit, so each size gets a fresh packer and a
        // real attempt. Positions left by a failed attempt do no harm, since a successful one sets
        // them for every entry.
        MaxRects packer(w, h);
        bool fits = true;
        for (Entry* e : order) {
            auto node = packer.insert(std::make_shared<MaxRectsNode>(e->name, e->source.width + 2 * PADDING,
                                                                     e->source.height + 2 * PADDING));
            if (!node) {
                fits = false;
                break;
            }
            // The node includes the padding, so the picture itself starts PADDING further in on
            // both axes.
            e->x = node->x + PADDING;
            e->y = node->y + PADDING;
        }
        packer.destroy();
        if (fits) {
            pageW = w, pageH = h;
            break;
        }
    }
    // A width of 0 means that no candidate size held everything.
    if (pageW == 0) {
        ERROR = "atlas " + _name + ": " + std::to_string(entries.size()) + " pictures (" +
                std::to_string(area) + " pixels with padding) do not fit one page of " +
                std::to_string(_maxSide) + " x " + std::to_string(_maxSide);
        return false;
    }

    // The page starts out transparent, and only kept pixels are copied in, so padding, gaps and
    // the empty entry need no clearing.
    PAGE = platform::Bitmap(pageW, pageH, true, 0);
    std::ostringstream xml;
    xml << "<TextureAtlas>";
    // Rows follow entries, the empty one and then by name, not the packing order.
    for (const auto& e : entries) {
        if (e.bitmap) PAGE.copyPixels(*e.bitmap, e.source, e.x, e.y);
        // The frame offset is negative because it gives the untrimmed frame's corner as seen from
        // the kept part: a source starting at (10, 5) gives frameX -10 and frameY -5.
        xml << "<SubTexture name=\"" << escaped(e.name) << "\" x=\"" << number(e.x) << "\" y=\""
            << number(e.y) << "\" width=\"" << number(e.source.width) << "\" height=\""
            << number(e.source.height) << "\" frameX=\"" << number(-e.source.x) << "\" frameY=\""
            << number(-e.source.y) << "\" frameWidth=\"" << number(e.frameWidth) << "\" frameHeight=\""
            << number(e.frameHeight) << "\"/>";
    }
    xml << "</TextureAtlas>";
    XML = xml.str();
    return true;
}

// The PNG goes first, so when the XML cannot be written the new PNG is already in the folder.
bool AtlasWriter::write(const std::filesystem::path& FOLDER, std::string& ERROR) const {
    platform::Bitmap page;
    std::string xml;
    if (!build(page, xml, ERROR)) return false;
    std::error_code ec;
    // The error code keeps this from throwing and is not read; a folder that could not be made
    // shows up as a failed write below.
    std::filesystem::create_directories(FOLDER, ec);
    const auto png = FOLDER / (_name + ".png");
    if (!platform::Png::writeFile(png.string(), page)) {
        ERROR = "atlas " + _name + ": cannot write " + png.string();
        return false;
    }
    const auto xmlPath = FOLDER / (_name + ".xml");
    std::ofstream out(xmlPath, std::ios::binary | std::ios::trunc);
    out << xml;
    // Closing flushes the buffer, so the check after it also catches errors that appear only then,
    // such as a full disk, as well as a failed open.
    out.close();
    if (!out) {
        ERROR = "atlas " + _name + ": cannot write " + xmlPath.string();
        return false;
    }
    return true;
}

platform::Bitmap quantise16(const platform::Bitmap& BITMAP) {
    platform::Bitmap out = BITMAP;
    if (out.isEmpty()) return out;
    // Each value to its nearest level of MAX and back to 8 bits, looked up.
    auto table = [](unsigned MAX) {
        // With MAX 15, the value 100 becomes level (1500 + 127) / 255 = 6 and comes back as (1530
        // + 7) / 15 = 102.
        std::array<uint8_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v)
            t[v] = static_cast<uint8_t>((((v * MAX + 127) / 255) * 255 + MAX / 2) / MAX);
        return t;
    };
    static const std::array<uint8_t, 256> t4 = table(15), t5 = table(31), t6 = table(63);
    const uint8_t *q4 = t4.data(), *q5 = t5.data(), *q6 = t6.data();
    const bool alpha = out.transparent();
    uint8_t* p = out.pixels();
    const size_t n = static_cast<size_t>(out.width()) * out.height();
    for (size_t i = 0; i < n; ++i, p += 4) {
        if (!alpha) {
            // Green has the 6-bit table, red and blue the 5-bit one; the alpha byte is left alone.
            p[0] = q5[p[0]], p[1] = q6[p[1]], p[2] = q5[p[2]];
            continue;
        }
        // Alpha of 8 or less rounds to 0, and the pixel then becomes all zero, which also avoids
        // dividing by it below.
        const unsigned a = q4[p[3]];
        for (int c = 0; c < 3; ++c) {
            // Colour is multiplied by the original alpha but divided by the rounded one, which is
            // where the visible shift comes from. Colour 200 at alpha 100 is 78 premultiplied,
            // rounds to 85, and divided by the rounded alpha 102 comes back as 213.
            const unsigned q = q4[(p[c] * p[3] + 127) / 255];
            p[c] = static_cast<uint8_t>(a == 0 ? 0 : std::min(255u, (q * 255 + a / 2) / a));
        }
        // Written last, because the colour loop still needs the original alpha.
        p[3] = static_cast<uint8_t>(a);
    }
    return out;
}

platform::Bitmap contactSheet(const std::vector<Picture>& PICTURES, int COLUMNS, int ZOOM) {
    const int zoom = std::max(1, ZOOM);
    const int n = static_cast<int>(PICTURES.size());
    // Ten pictures give 4 columns and so 3 rows; an empty list still gives one column, which keeps
    // the divisions below valid.
    const int columns = COLUMNS > 0 ? COLUMNS : std::max(1, static_cast<int>(std::ceil(std::sqrt(n))));
    const int gap = 8, label = 14;
    std::vector<int> colW(columns, 40), rowH((n + columns - 1) / columns + 1, 0);
    // Each column is as wide as its widest picture, with at least 40 pixels, and each row as high
    // as its tallest.
    for (int i = 0; i < n; ++i) {
        colW[i % columns] = std::max(colW[i % columns], PICTURES[i].bitmap.width() * zoom);
        rowH[i / columns] = std::max(rowH[i / columns], PICTURES[i].bitmap.height() * zoom);
    }
    int width = gap, height = gap;
    for (int w : colW)
        width += w + gap;
    for (int r = 0; r < (n + columns - 1) / columns; ++r)
        height += rowH[r] + label + gap;
    Canvas sheet(width, std::max(height, 2 * gap));
    cairo_t* cr = sheet.cr();
    setColor(cr, 0xFF9A9A9A);
    cairo_paint(cr);
    // The checkerboard shows where a picture is transparent.
    setColor(cr, 0xFFB8B8B8);
    for (int y = 0; y < sheet.height(); y += 8)
        for (int x = (y / 8 % 2) * 8; x < sheet.width(); x += 16)
            cairo_rectangle(cr, x, y, 8, 8);
    cairo_fill(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    int y = gap;
    for (int r = 0; r * columns < n; ++r) {
        int x = gap;
        for (int c = 0; c < columns && r * columns + c < n; ++c) {
            const Picture& p = PICTURES[r * columns + c];
            setColor(cr, 0xFF202020);
            cairo_move_to(cr, x, y + label - 3);
            cairo_show_text(cr, p.name.c_str());
            if (!p.bitmap.isEmpty()) {
                Canvas pic(p.bitmap);
                cairo_save(cr);
                cairo_translate(cr, x, y + label);
                cairo_scale(cr, zoom, zoom);
                cairo_set_source_surface(cr, pic.surface(), 0, 0);
                // The filter belongs to the source pattern, so it has to be set after the surface
                // becomes the source and before painting.
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
                cairo_paint(cr);
                cairo_restore(cr);
                // The frame's outline, where the picture's anchor box lies.
                setColor(cr, 0x60FF00FF);
                cairo_set_line_width(cr, 1);
                // A line one pixel wide centred on a half coordinate fills exactly one pixel
                // column, so the outline lies just outside the picture and covers none of it.
                cairo_rectangle(cr, x - 0.5, y + label - 0.5, p.bitmap.width() * zoom + 1,
                                p.bitmap.height() * zoom + 1);
                cairo_stroke(cr);
            }
            x += colW[c] + gap;
        }
        y += rowH[r] + label + gap;
    }
    // The grey paint covered the whole sheet, so every pixel is opaque and the alpha flag can be
    // off.
    return platform::Bitmap::fromPixels(sheet.width(), sheet.height(), sheet.toPixels(), false);
}

} // namespace art
