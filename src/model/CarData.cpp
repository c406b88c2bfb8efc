/*
 * Turns one row of car data into a ready model: pack-relative names become file paths, the words
 * of the sound parameters become flags, and the colour text becomes a list of tint matrices. A bad
 * colour group is logged and leaves its slot empty; the car is still made.
 */
#include "model/CarData.h"

#include "debug.h"
#include "model/RoadData.h"
#include "utils/TextSplit.h"

#include <cctype>
#include <cstdlib>

namespace {
std::string upper(std::string S) {
    // toupper() is undefined for negative values, which a plain char can have, hence the cast
    // through unsigned char.
    for (char& c : S)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return S;
}
// A decimal integer by its leading digits (after blanks and a sign); false when there are none.
bool leadingInt(const std::string& TEXT, int& VALUE) {
    const char* s = TEXT.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (end == s) return false;
    VALUE = static_cast<int>(v);
    return true;
}
} // namespace

CarData::CarData(int ID, const std::string& NAME, double /*SCALE*/, int PACK_REF,
                 const std::string& URL_IMAGE, const std::string& URL_XML, const std::string& SOUND,
                 const std::string& SOUND_PARAMS, const std::string& COLOR)
    : id(ID), name(NAME), packRef(PACK_REF), fileImage(RoadData::packFile(PACK_REF, URL_IMAGE, true)),
      fileXml(RoadData::packFile(PACK_REF, URL_XML, false)), sound(SOUND), colors(3) {
    // The data writes a line break as a backslash followed by n; the first such pair becomes a
    // real one.
    if (auto escape = name.find("\\n"); escape != std::string::npos) name.replace(escape, 2, "\n");
    for (const std::string& word : splitText(SOUND_PARAMS, '|')) {
        const std::string w = upper(word);
        if (w == "SKID") soundSkid = true;
        if (w == "PITCH") soundPitch = true;
    }
    if (COLOR.empty()) return;
    const std::vector<std::string> values = splitText(COLOR, ',');
    UtilsColor builder;
    // Group 1 reads values 3 and 4. The third number of a group may be absent, so "10,20" is
    // complete, while "10,20,0,5" has a bad group 1.
    for (size_t k = 0; k * 3 < values.size(); ++k) {
        int h = 0, s = 0;
        if (k * 3 + 1 >= values.size() || !leadingInt(values[k * 3], h) ||
            !leadingInt(values[k * 3 + 1], s)) {
            debug("CarData(): car " + std::to_string(ID) + " has a bad colour group " + std::to_string(k) +
                  " in \"" + COLOR + "\"");
            continue;
        }
        // The percentage is relative to no change: -30 gives a factor of 0.7.
        builder.saturation(1 + s / 100.0);
        builder.hue(-h);
        builder.updateMatrix();
        // Three slots exist from the start; a fourth group extends the list.
        if (k >= colors.size()) colors.resize(k + 1);
        colors[k] = builder.matrix();
    }
}

const CarData::ColorMatrix& CarData::colorNone() {
    static const ColorMatrix none = UtilsColor().matrix();
    return none;
}

std::string CarData::toString() const {
    return "[CarData id:" + std::to_string(id) + ", sound:" + sound + ", image:" + fileImage.string() + "]";
}
