/*
 * Sorts the characters of a UTF-8 text sheet by script into one sorted, duplicate-free set per
 * script. The sheet and its lower-cased copy are read as UTF-16; each unit that is neither a
 * control nor a surrogate goes to the set scriptOf picks. Only at the end are the Latin characters
 * merged into the other three sets.
 */
#include "fonts/CharacterSet.h"

#include "utils/Utf16.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <set>

namespace fonts {

Script scriptOf(char32_t C) {
    // Kana and full-width forms count as ZH too.
    if ((C >= 0x3000 && C <= 0x30FF) || (C >= 0x3400 && C <= 0x4DBF) || (C >= 0x4E00 && C <= 0x9FFF) ||
        (C >= 0xF900 && C <= 0xFAFF) || (C >= 0xFF00 && C <= 0xFFEF))
        return Script::ZH;
    if ((C >= 0x1100 && C <= 0x11FF) || (C >= 0x3130 && C <= 0x318F) || (C >= 0xAC00 && C <= 0xD7AF))
        return Script::KO;
    if ((C >= 0x0600 && C <= 0x06FF) || (C >= 0x0750 && C <= 0x077F) || (C >= 0xFB50 && C <= 0xFDFF) ||
        (C >= 0xFE70 && C <= 0xFEFF))
        return Script::AR;
    // Whatever no range above claims lands here, so Cyrillic or Greek ends up in every set.
    return Script::LATIN;
}

namespace {
bool isControl(char32_t C) {
    // U+FEFF must be dropped here, since scriptOf would take it for Arabic (0xFE70 to 0xFEFF).
    return C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == 0xFEFF || C == 0xFFFD;
}

std::u16string join(const std::set<char16_t>& BASE, const std::set<char16_t>& OWN) {
    std::set<char16_t> all = BASE;
    all.insert(OWN.begin(), OWN.end());
    return std::u16string(all.begin(), all.end());
}
} // namespace

CharacterSets characterSets(std::string_view SHEET_UTF8) {
    std::set<char16_t> latin, zh, ko, ar;
    std::set<char32_t> unsupported;
    // Printable Latin-1 is present even for an empty sheet: 95 characters up to 0x7E and 96 from
    // 0xA0.
    for (char32_t c = 0x20; c <= 0xFF; ++c)
        if (!isControl(c)) latin.insert(static_cast<char16_t>(c));
    // The lap split's minus sign, as wide as its "+".
    latin.insert(u'\u2212');

    // The game shows its texts lower-cased (root full lower-casing, as Translation::sanitize does), which
    // can make characters of its own (U+0130 gives "i" and U+0307).
    std::string lower;
    icu::UnicodeString::fromUTF8(icu::StringPiece(SHEET_UTF8.data(), static_cast<int32_t>(SHEET_UTF8.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    const std::u16string text = utf8ToUtf16(SHEET_UTF8) + utf8ToUtf16(lower);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            unsupported.insert(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        // A surrogate that reaches this point has no partner and is skipped.
        if (isControl(unit) || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
        switch (scriptOf(unit)) {
        case Script::ZH:
            zh.insert(unit);
            break;
        case Script::KO:
            ko.insert(unit);
            break;
        case Script::AR:
            ar.insert(unit);
            break;
        case Script::LATIN:
            latin.insert(unit);
            break;
        }
    }
    CharacterSets sets;
    sets.latin = std::u16string(latin.begin(), latin.end());
    // Joined after the loop because latin may grow until the last unit.
    sets.zh = join(latin, zh);
    sets.ko = join(latin, ko);
    sets.ar = join(latin, ar);
    sets.unsupported = std::u32string(unsupported.begin(), unsupported.end());
    return sets;
}

} // namespace fonts
