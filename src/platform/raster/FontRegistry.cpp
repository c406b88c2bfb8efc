/*
 * Keeps the loaded fonts in one shared state and turns a font name into an ordered list of faces
 * to search. Embedded fonts are loaded when registered, device fonts when a chain first needs
 * them, and both stay loaded until reset() or, for an embedded face, a replacement. The public
 * methods lock one recursive mutex around that state, while the internal helpers expect it to be
 * held already. A generation counter moves on with each registration and reset, so that callers
 * can tell when cached measures are out of date.
 */
#include "platform/raster/FontRegistry.h"

#include "debug.h"
#include "platform/raster/FontFace.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

namespace platform {

namespace {

const char* const DEFAULT_DEVICE_FONT_DIR = "/usr/share/fonts/truetype/dejavu";

struct DeviceFamily {
    const char* name;
    const char* regular;
    const char* bold;
};

// The faces of fonts-dejavu-core, in fall-back order after the asked family.
const DeviceFamily DEVICE_FAMILIES[] = {
    {"_sans", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"},
    {"_serif", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"},
    {"_typewriter", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"},
};

// Either face may be null; faceChain() and hasGlyphs() then use the other one.
struct Embedded {
    std::unique_ptr<FontFace> regular;
    std::unique_ptr<FontFace> bold;
};

struct State {
    // Declared first so that it is released last, after every face.
    FT_Library library = nullptr;
    // Remembers a failed start, so FreeType is not started again for each request and the message
    // is logged once.
    bool libraryFailed = false;
    std::map<std::string, Embedded> embedded;
    std::map<std::string, std::unique_ptr<FontFace>> device; // by file name
    std::set<std::string> deviceFailed;
    unsigned generation = 1;

    // The faces must go first: FT_Done_FreeType also frees faces still open in the library, and
    // the FontFace destructors would then release them a second time.
    ~State() {
        embedded.clear();
        device.clear();
        if (library) FT_Done_FreeType(library);
    }

    FT_Library lib() {
        if (!library && !libraryFailed) {
            if (FT_Init_FreeType(&library) != 0) {
                library = nullptr;
                libraryFailed = true;
                debug("FontRegistry: FreeType does not start, no text can be drawn");
            }
        }
        return library;
    }
};

State& state() {
    static State s;
    return s;
}

// Returns the cached face or loads it on first use; null when it cannot be had. A file that failed
// is not tried again until reset(). The caller holds the mutex.
FontFace* deviceFace(const char* FILE) {
    State& st = state();
    auto it = st.device.find(FILE);
    if (it != st.device.end()) return it->second.get();
    if (st.deviceFailed.count(FILE) || !st.lib()) return nullptr;
    std::string error;
    std::string path = (std::filesystem::path(FontRegistry::DEVICE_FONT_DIR) / FILE).string();
    auto face = FontFace::load(st.lib(), path, error);
    if (!face) {
        // Once per file: a missing system font would otherwise flood the log.
        st.deviceFailed.insert(FILE);
        debug("FontRegistry: device font " + path + " does not load: " + error);
        return nullptr;
    }
    return st.device.emplace(FILE, std::move(face)).first->second.get();
}

} // namespace

std::string FontRegistry::DEVICE_FONT_DIR = DEFAULT_DEVICE_FONT_DIR;

// Recursive because a caller holds it while using the faces and calls faceChain(), which locks it
// again on the same thread.
std::recursive_mutex& FontRegistry::mutex() {
    static std::recursive_mutex m;
    return m;
}

bool FontRegistry::registerEmbedded(const std::string& NAME, const std::string& PATH, bool BOLD) {
    std::lock_guard lock(mutex());
    State& st = state();
    if (NAME.empty()) {
        debug("FontRegistry: a font needs a name, " + PATH + " not registered");
        return false;
    }
    if (!st.lib()) return false;
    std::string error;
    auto face = FontFace::load(st.lib(), PATH, error);
    if (!face) {
        debug("FontRegistry: font " + NAME + " from " + PATH + " does not load: " + error);
        return false;
    }
    Embedded& e = st.embedded[NAME];
    (BOLD ? e.bold : e.regular) = std::move(face);
    // The assignment above destroys a face it replaces, so pointers to it from an earlier
    // faceChain() are dead from here on.
    ++st.generation;
    return true;
}

int FontRegistry::registerFolder(const std::string& DIR) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::directory_iterator it(DIR, ec), end; !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char C) { return std::tolower(C); });
        if ((ext == ".ttf" || ext == ".otf") && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // A listing that breaks off midway registers nothing, since loading starts only after this
    // check.
    if (ec) {
        debug("FontRegistry: cannot list fonts in " + DIR + ": " + ec.message());
        return 0;
    }
    // Directory order is unspecified, and a later file replaces an earlier one of the same name
    // and weight. Sorted, Name.ttf follows Name.otf and wins if it loads.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const fs::path& p : files) {
        std::string stem = p.stem().string();
        const std::string suffix = "-Bold";
        // The strict comparison keeps a name from becoming empty: a file called "-Bold.ttf" is
        // registered as the regular face of "-Bold".
        bool bold = stem.size() > suffix.size() && stem.ends_with(suffix);
        if (bold) stem.resize(stem.size() - suffix.size());
        loaded += registerEmbedded(stem, p.string(), bold) ? 1 : 0;
    }
    return loaded;
}

bool FontRegistry::isEmbedded(const std::string& NAME) {
    std::lock_guard lock(mutex());
    auto it = state().embedded.find(NAME);
    return it != state().embedded.end() && (it->second.regular || it->second.bold);
}

std::vector<std::string> FontRegistry::embeddedFonts() {
    std::lock_guard lock(mutex());
    std::vector<std::string> names;
    for (const auto& [name, e] : state().embedded)
        if (e.regular || e.bold) names.push_back(name);
    return names;
}

bool FontRegistry::hasGlyphs(const std::string& NAME, std::u16string_view TEXT) {
    std::lock_guard lock(mutex());
    auto it = state().embedded.find(NAME);
    if (it == state().embedded.end()) return false;
    // Only one face is examined: the bold one counts just when there is no regular face.
    FontFace* face = it->second.regular ? it->second.regular.get() : it->second.bold.get();
    if (!face) return false;
    for (size_t i = 0; i < TEXT.size(); ++i) {
        char32_t c = TEXT[i];
        if (c == u'\n' || c == u'\r') continue;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < TEXT.size() && TEXT[i + 1] >= 0xDC00 &&
            TEXT[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 +
            // 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (TEXT[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false; // half a surrogate pair is no character
        }
        if (face->glyphIndex(c) == 0) return false;
    }
    return true;
}

void FontRegistry::reset() {
    std::lock_guard lock(mutex());
    State& st = state();
    st.embedded.clear();
    st.device.clear();
    st.deviceFailed.clear();
    DEVICE_FONT_DIR = DEFAULT_DEVICE_FONT_DIR;
    // Counts on instead of starting over, so that measures cached before the reset do not match a
    // later generation.
    ++st.generation;
}

unsigned FontRegistry::generation() {
    std::lock_guard lock(mutex());
    return state().generation;
}

std::vector<FontFace*> FontRegistry::faceChain(const std::string& NAME, bool EMBEDDED, bool BOLD,
                                               bool& SYNTHETIC_BOLD) {
    std::lock_guard lock(mutex());
    State& st = state();
    std::vector<FontFace*> chain;
    SYNTHETIC_BOLD = false;
    auto it = EMBEDDED ? st.embedded.find(NAME) : st.embedded.end();
    if (it != st.embedded.end() && (it->second.regular || it->second.bold)) {
        FontFace* wanted = BOLD ? it->second.bold.get() : it->second.regular.get();
        FontFace* other = BOLD ? it->second.regular.get() : it->second.bold.get();
        chain.push_back(wanted ? wanted : other);
        // If only a regular face is registered, a bold request gets that face with the flag set,
        // unless the file itself is marked bold. The check above ensures that other is not null
        // when wanted is.
        SYNTHETIC_BOLD = BOLD && !wanted && !other->isBold();
    }
    // The asked device family first (any other name means "_sans"), then the others in table order.
    size_t first = 0;
    for (size_t i = 0; i < std::size(DEVICE_FAMILIES); ++i)
        if (NAME == DEVICE_FAMILIES[i].name) first = i;
    // For "_serif" the order becomes serif, sans, typewriter.
    std::vector<size_t> order{first};
    for (size_t i = 0; i < std::size(DEVICE_FAMILIES); ++i)
        if (i != first) order.push_back(i);
    // Faces that do not load are left out, so the chain can be shorter than the table or empty.
    for (size_t i : order)
        if (FontFace* face = deviceFace(BOLD ? DEVICE_FAMILIES[i].bold : DEVICE_FAMILIES[i].regular))
            chain.push_back(face);
    return chain;
}

} // namespace platform
