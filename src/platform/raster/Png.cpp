/*
 * Turns PNG bytes into RGBA pixels and bitmaps back into PNG bytes, using libpng. Both decoders
 * check the signature, then run one shared routine that asks a RowTarget for memory once the
 * header is known and either fills a whole bitmap or hands rows to a callback. libpng errors jump
 * back into that routine, which frees its C memory and returns false, leaving the reason in a
 * DecodeState for the caller to log. Encoding uses libpng's simplified png_image calls instead.
 */
#include "platform/raster/Png.h"

#include "debug.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

// The most pixels we decode: 64 Mpx, a quarter of a GiB in RGBA.
constexpr uint64_t MAX_PIXELS = uint64_t(1) << 26;

// Zeroes the png_image and sets its version, as libpng's simplified API requires before use, and
// frees what libpng attached to it on whichever return encode takes.
struct ImageGuard {
    png_image image;
    ImageGuard() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~ImageGuard() { png_image_free(&image); }
};

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Doubles as libpng's error pointer and as the header facts passed to allocate. A message is cut
// to 159 characters plus the terminator.
struct DecodeState {
    char message[160];
    png_uint_32 width;
    png_uint_32 height;
    bool alpha;
};

// libpng requires that an error handler does not return, so this saves the text and jumps to the
// setjmp in decodeRgba.
void onError(png_structp PNG, png_const_charp MESSAGE) {
    auto* st = static_cast<DecodeState*>(png_get_error_ptr(PNG));
    std::snprintf(st->message, sizeof st->message, "%s", MESSAGE);
    png_longjmp(PNG, 1);
}

void onWarning(png_structp, png_const_charp) {}

void onRead(png_structp PNG, png_bytep OUT, png_size_t N) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(PNG));
    // Comparing with the bytes left avoids a sum that could wrap. With size 100 and pos 90, a
    // request for 20 exceeds the 10 left and ends the decode.
    if (N > r->size - r->pos) png_error(PNG, "the file is cut short");
    std::memcpy(OUT, r->data + r->pos, N);
    r->pos += N;
}

// Where the decoded rows go. allocate is called once the size is known and returns the RGBA destination, or
// null to refuse the picture: room for the whole picture, or, when rowDone is set, for one row, which
// rowDone takes as each row is decoded. An interlaced file, whose passes come back to every row, is decoded
// whole into a buffer of its own first and then handed over row by row.
struct RowTarget {
    uint8_t* (*allocate)(void* CONTEXT, DecodeState& ST);
    void (*rowDone)(void* CONTEXT, png_uint_32 Y, const uint8_t* RGBA);
    void* context;
};

// The libpng part, kept free of objects with destructors because errors leave it by longjmp.
bool decodeRgba(std::span<const uint8_t> BYTES, DecodeState& ST, RowTarget& TARGET) {
    MemoryReader reader{BYTES.data(), BYTES.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ST, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // These change after setjmp, and a non-volatile local changed there has no defined value after
    // longjmp. The cleanup branch frees both, so the pointers themselves are volatile.
    png_bytep* volatile rows = nullptr;
    uint8_t* volatile whole = nullptr;
    // setjmp gives 0 at first; a later png_error lands here again with 1. A buffer not yet
    // allocated is still null, which free accepts.
    if (!info || setjmp(png_jmpbuf(png))) {
        std::free(rows);
        std::free(whole);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_user_limits(png, Bitmap::MAX_SIDE, Bitmap::MAX_SIDE);
    png_set_read_fn(png, &reader, onRead);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    int colour = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    ST.width = w;
    ST.height = h;
    // Read before the transforms below, which give every picture an alpha byte and would hide
    // whether the file had transparency.
    ST.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Widened to 64 bits because a 32-bit product could wrap: 65536 x 65536 would give 0. A
    // product of 8192 x 8192 equals the limit and passes.
    if (uint64_t(w) * h > MAX_PIXELS) png_error(png, "the picture is too big");
    // Everything becomes 8-bit RGBA; colour values are taken as they are stored (no gamma change).
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    // Applies the transforms to info, so the row size checked next is the output size. It must
    // match width * 4, or rows would overrun the destination: 100 pixels need 400 bytes.
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(w) * 4;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");
    uint8_t* out = TARGET.allocate(TARGET.context, ST);
    if (!out) png_error(png, "cannot hold the picture");
    // One pass means finished rows arrive in order, so a single row buffer is reused for all of
    // them.
    if (TARGET.rowDone && passes == 1) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, out, nullptr);
            TARGET.rowDone(TARGET.context, y, out);
        }
    } else {
        if (TARGET.rowDone) {
            whole = static_cast<uint8_t*>(std::malloc(rowBytes * h));
            if (!whole) png_error(png, "out of memory");
            out = whole;
        }
        rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
        if (!rows) png_error(png, "out of memory");
        for (png_uint_32 y = 0; y < h; ++y)
            rows[y] = out + y * rowBytes;
        png_read_image(png, rows);
        if (TARGET.rowDone)
            for (png_uint_32 y = 0; y < h; ++y)
                TARGET.rowDone(TARGET.context, y, out + y * rowBytes);
    }
    // Reads on to the closing chunk, so a file cut off after its last row still fails, even though
    // rowDone has had all its rows.
    png_read_end(png, nullptr);
    std::free(rows);
    std::free(whole);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool isPng(std::span<const uint8_t> BYTES) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return BYTES.size() >= 8 && std::memcmp(BYTES.data(), SIGNATURE, 8) == 0;
}

} // namespace

// libpng writes straight into the bitmap's own pixels, so its rows must lie width * 4 bytes apart.
// bmp lives in this frame, outside the longjmp, and is destroyed normally when a decode fails
// halfway.
std::optional<Bitmap> Png::decode(std::span<const uint8_t> BYTES) {
    if (!isPng(BYTES)) {
        debug("Png.decode(): not a PNG file (" + std::to_string(BYTES.size()) + " bytes)");
        return std::nullopt;
    }
    DecodeState st{};
    std::optional<Bitmap> bmp;
    auto allocate = [](void* CONTEXT, DecodeState& ST) -> uint8_t* {
        auto& b = *static_cast<std::optional<Bitmap>*>(CONTEXT);
        b.emplace(static_cast<int>(ST.width), static_cast<int>(ST.height), ST.alpha, 0);
        return b->isEmpty() ? nullptr : b->pixels();
    };
    RowTarget target{allocate, nullptr, &bmp};
    if (!decodeRgba(BYTES, st, target)) {
        debug(std::string("Png.decode(): cannot decode the picture: ") + st.message);
        return std::nullopt;
    }
    return bmp;
}

bool Png::decodeRows(std::span<const uint8_t> BYTES, const std::function<bool(int, int, bool)>& START,
                     const std::function<void(int, std::span<const uint8_t>)>& ROW) {
    if (!isPng(BYTES)) {
        debug("Png.decodeRows(): not a PNG file (" + std::to_string(BYTES.size()) + " bytes)");
        return false;
    }
    struct Rows {
        const std::function<bool(int, int, bool)>& start;
        const std::function<void(int, std::span<const uint8_t>)>& row;
        std::vector<uint8_t> buffer;
    } rows{START, ROW, {}};
    auto allocate = [](void* CONTEXT, DecodeState& ST) -> uint8_t* {
        auto& r = *static_cast<Rows*>(CONTEXT);
        if (!r.start(static_cast<int>(ST.width), static_cast<int>(ST.height), ST.alpha)) return nullptr;
        r.buffer.resize(size_t(ST.width) * 4);
        return r.buffer.data();
    };
    auto rowDone = [](void* CONTEXT, png_uint_32 Y, const uint8_t* RGBA) {
        auto& r = *static_cast<Rows*>(CONTEXT);
        // The span's length comes from the row buffer, width * 4 bytes, even when RGBA points into
        // the whole-picture buffer of an interlaced file.
        r.row(static_cast<int>(Y), std::span<const uint8_t>(RGBA, r.buffer.size()));
    };
    DecodeState st{};
    RowTarget target{allocate, rowDone, &rows};
    if (!decodeRgba(BYTES, st, target)) {
        debug(std::string("Png.decodeRows(): cannot decode the picture: ") + st.message);
        return false;
    }
    return true;
}

std::optional<Bitmap> Png::readFile(const std::string& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    if (!in) {
        debug("Png.readFile(): cannot open " + PATH);
        return std::nullopt;
    }
    // The extra parentheses stop the line from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bmp = decode(bytes);
    if (!bmp) debug("Png.readFile(): cannot decode " + PATH);
    return bmp;
}

std::vector<uint8_t> Png::encode(const Bitmap& BITMAP) {
    if (BITMAP.isEmpty()) {
        debug("Png.encode(): the bitmap is empty, nothing written");
        return {};
    }
    std::vector<uint8_t> rgb;
    const void* src = BITMAP.pixels();
    ImageGuard g;
    g.image.width = BITMAP.width();
    g.image.height = BITMAP.height();
    g.image.format = PNG_FORMAT_RGBA;
    if (!BITMAP.transparent()) {
        g.image.format = PNG_FORMAT_RGB;
        rgb.resize(static_cast<size_t>(BITMAP.width()) * BITMAP.height() * 3);
        const uint8_t* p = BITMAP.pixels();
        for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3)
            std::memcpy(&rgb[j], p + i, 3);
        src = rgb.data();
    }
    png_alloc_size_t size = 0;
    // With a null buffer libpng just reports the size needed; the second call below does the
    // writing.
    if (!png_image_write_to_memory(&g.image, nullptr, &size, 0, src, 0, nullptr)) {
        debug(std::string("Png.encode(): ") + g.image.message);
        return {};
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&g.image, out.data(), &size, 0, src, 0, nullptr)) {
        debug(std::string("Png.encode(): ") + g.image.message);
        return {};
    }
    out.resize(size);
    return out;
}

bool Png::writeFile(const std::string& PATH, const Bitmap& BITMAP) {
    std::vector<uint8_t> bytes = encode(BITMAP);
    if (bytes.empty()) return false;
    std::string tmp = PATH + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out so that a full disk shows in the test below, which also
        // catches a failed open.
        out.flush();
        if (!out) {
            debug("Png.writeFile(): cannot write " + PATH);
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, PATH, ec);
    if (ec) {
        debug("Png.writeFile(): cannot write " + PATH + ": " + ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace platform
