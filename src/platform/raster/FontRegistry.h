#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FontFace;

// The fonts text fields draw with. Embedded fonts are font files of the application folder, registered
// under a name. Device fonts are the DejaVu faces of the system: "_sans", "_serif" and "_typewriter",
// and any other name not embedded falls back to "_sans". A character a face lacks is looked up along
// a chain of the other DejaVu faces of the same weight.
class FontRegistry {
public:
    // Where the device faces live (Debian's fonts-dejavu-core).
    static std::string DEVICE_FONT_DIR;

    // False, with a log line, when the file does not load; an earlier face under the name stays.
    static bool registerEmbedded(const std::string& NAME, const std::string& PATH, bool BOLD = false);
    // Registers every .ttf/.otf file of DIR under its file name without extension; "Name-Bold.ttf" is the
    // bold face of "Name". Returns how many faces loaded.
    static int registerFolder(const std::string& DIR);
    static bool isEmbedded(const std::string& NAME);
    // The names, sorted.
    static std::vector<std::string> embeddedFonts();
    // Whether the embedded font NAME has a glyph for every character of TEXT (line feeds and carriage
    // returns left out). False for a name that is not embedded.
    static bool hasGlyphs(const std::string& NAME, std::u16string_view TEXT);

    // Test hook: forgets the embedded fonts and the loaded device faces, restores DEVICE_FONT_DIR.
    static void reset();

    // For the text fields. The faces to look a character up in, best first; empty when not even a device
    // face loads. SYNTHETIC_BOLD is set when BOLD was asked for and the first face has no bold design.
    // Callers hold mutex() while they use the faces.
    static std::vector<FontFace*> faceChain(const std::string& NAME, bool EMBEDDED, bool BOLD,
                                            bool& SYNTHETIC_BOLD);
    // Grows whenever the registrations change, so measures can be cached.
    static unsigned generation();
    static std::recursive_mutex& mutex();
};

} // namespace platform
