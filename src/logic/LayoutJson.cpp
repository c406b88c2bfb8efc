/*
 * Reads single values out of race layouts leniently and turns away layouts that are too big or too
 * deep to handle. A layout passes its checks from cheap to costly: the file's size on disk, the
 * bytes really read, the nesting depth of the raw text, and after parsing the size of its grid.
 * Each check gives its reason as the tail of a sentence, and an empty reason means the layout may
 * go on.
 */
#include "logic/LayoutJson.h"

#include <cstdlib>
#include <fstream>

double layoutNumber(const nlohmann::json& OBJECT, const char* KEY, double FALLBACK) {
    if (!OBJECT.is_object()) return FALLBACK;
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end()) return FALLBACK;
    if (it->is_number()) return it->get<double>();
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        char* end = nullptr;
        // Takes the number at the start of the text, so "12px" reads as 12; a text that starts
        // with none leaves end at its beginning and gives FALLBACK.
        const double v = std::strtod(s.c_str(), &end);
        if (end != s.c_str()) return v;
    }
    return FALLBACK;
}

bool layoutFlag(const nlohmann::json& OBJECT, const char* KEY) {
    if (!OBJECT.is_object()) return false;
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        // Other texts count as true, even "no" or "0.0", although layoutNumber reads the latter as
        // 0.
        return !s.empty() && s != "0" && s != "false";
    }
    return false;
}

std::string layoutText(const nlohmann::json& OBJECT, const char* KEY) {
    if (!OBJECT.is_object()) return "";
    auto it = OBJECT.find(KEY);
    if (it == OBJECT.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    // Numbers and booleans come out as JSON writes them, and an array or object as its whole JSON
    // text.
    return it->dump();
}

namespace {

std::string tooLarge(std::uintmax_t BYTES) {
    return "it is " + std::to_string(BYTES) + " bytes, more than a layout's " +
           std::to_string(LayoutLimits::MAX_BYTES);
}

} // namespace

std::optional<std::string> readLayoutFile(const std::filesystem::path& FILE, std::string* REFUSAL) {
    auto refuse = [&](std::string WHY) -> std::optional<std::string> {
        if (REFUSAL) *REFUSAL = std::move(WHY);
        return std::nullopt;
    };
    // The overloads taking an error code report failure through it instead of throwing.
    std::error_code error;
    // A FIFO or a device would block the read or never end it.
    if (!std::filesystem::is_regular_file(FILE, error))
        return refuse(error || !std::filesystem::exists(FILE, error) ? "it cannot be read"
                                                                     : "it is not a regular file");
    const std::uintmax_t bytes = std::filesystem::file_size(FILE, error);
    if (error) return refuse("it cannot be read");
    if (bytes > LayoutLimits::MAX_BYTES) return refuse(tooLarge(bytes));
    std::ifstream in(FILE, std::ios::binary);
    if (!in) return refuse("it cannot be read");
    // A file that grew since its size was taken is read no further than one chunk past the limit.
    std::string text;
    text.reserve(static_cast<std::size_t>(bytes));
    char chunk[64 * 1024];
    // The last, short read sets the stream's fail state but still delivers bytes, so the loop goes
    // by gcount, not by the stream.
    while (text.size() <= LayoutLimits::MAX_BYTES && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Only bad() marks a real read error here; the end of the file sets the fail and eof bits on a
    // normal read too.
    if (in.bad()) return refuse("it cannot be read");
    if (text.size() > LayoutLimits::MAX_BYTES) return refuse(tooLarge(text.size()));
    if (REFUSAL) REFUSAL->clear();
    return text;
}

std::string layoutTextRefusal(std::string_view TEXT) {
    if (TEXT.size() > LayoutLimits::MAX_BYTES) return tooLarge(TEXT.size());
    int depth = 0;
    // Brackets inside strings do not nest, and an escaped quote does not end its string.
    bool inString = false, escaped = false;
    for (char c : TEXT) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > LayoutLimits::MAX_DEPTH)
                return "it is nested more than " + std::to_string(LayoutLimits::MAX_DEPTH) + " deep";
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take this below zero; such a text is not JSON and fails
            // in the parser.
            --depth;
        }
    }
    return "";
}

std::string layoutSizeRefusal(const nlohmann::json& LAYOUT) {
    if (!LAYOUT.is_object()) return "";
    const double width = layoutNumber(LAYOUT, "width"), height = layoutNumber(LAYOUT, "height");
    if (width > static_cast<double>(LayoutLimits::MAX_SIDE) ||
        height > static_cast<double>(LayoutLimits::MAX_SIDE))
        return "its grid of " + layoutText(LAYOUT, "width") + " x " + layoutText(LAYOUT, "height") +
               " cells is wider than " + std::to_string(LayoutLimits::MAX_SIDE);
    // 1024 x 64 is exactly 65536 cells and passes; 1024 x 65 is 66560 and is refused.
    if (width > 0 && height > 0 && width * height > static_cast<double>(LayoutLimits::MAX_CELLS))
        return "its grid of " + layoutText(LAYOUT, "width") + " x " + layoutText(LAYOUT, "height") +
               " cells holds more than " + std::to_string(LayoutLimits::MAX_CELLS);
    // Counted separately, since the list can be longer than width and height claim.
    const auto tiles = LAYOUT.find("tiles");
    if (tiles != LAYOUT.end() && tiles->is_array() &&
        tiles->size() > static_cast<std::size_t>(LayoutLimits::MAX_CELLS))
        return "it lists " + std::to_string(tiles->size()) + " cells, more than " +
               std::to_string(LayoutLimits::MAX_CELLS);
    return "";
}
