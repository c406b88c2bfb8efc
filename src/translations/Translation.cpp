/*
 * Holds the game's texts as static strings and lets a JSON file overwrite them by name. The macro
 * lists in the header are expanded here into the variables and into tables that pair each name
 * with its variable's address and built-in default. setLanguage reads the file and hands each
 * matching object to applyLanguageObject, which finds its targets through getText and getList and
 * cleans the values with sanitize. getCharacters walks the same tables to collect the glyphs a
 * page needs. It reads the texts as they are at that moment, so its result is outdated once
 * setLanguage or reset changes them.
 */
#include "translations/Translation.h"

#include "debug.h"
#include "utils/Utf16.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

// The starting values here are repeated in reset, so a change to one has to be made in both
// places.
int32_t Translation::VERSION = 8;
std::string Translation::language = "en";
bool Translation::BRAKE_ON_WHITELINES_ONLY = true;
bool Translation::RIGHT_TO_LEFT = false;
bool Translation::SWAP_PERCENT = false;
std::string Translation::FONT_LATIN = "fontLatin";
// Copies FONT_LATIN, so it has to stay below it: variables in one source file are initialised in
// the order of their definitions.
std::string Translation::FONT = Translation::FONT_LATIN;
std::string Translation::FILE_PATH = "translation.json";

const std::vector<std::string> Translation::LANGUAGES = {"en", "de", "es", "it", "ar", "fr",
                                                         "ja", "ko", "ru", "zh", "tr", "pt"};

// Each X(NAME, DEFAULT) row becomes one definition, for example std::string Translation::MAIN_PLAY
// = "play". The lists below use __VA_ARGS__ because their eleven names are separated by commas.
#define SKIDLOOP_TRANSLATION_DEFINE(NAME, DEFAULT) std::string Translation::NAME = DEFAULT;
SKIDLOOP_TRANSLATION_TEXTS(SKIDLOOP_TRANSLATION_DEFINE)
#undef SKIDLOOP_TRANSLATION_DEFINE
#define SKIDLOOP_TRANSLATION_DEFINE(NAME, ...) Translation::TrackNames Translation::NAME = {__VA_ARGS__};
SKIDLOOP_TRANSLATION_LISTS(SKIDLOOP_TRANSLATION_DEFINE)
#undef SKIDLOOP_TRANSLATION_DEFINE

namespace {

// Ties an entry's name to the live variable and to its default. The default is kept apart because
// setLanguage overwrites the variable, and reset needs the original.
struct TextEntry {
    const char* name;
    std::string* value;
    const char* fallback;
};

// The list counterpart of TextEntry; the fallback is a full copy of the eleven default names.
struct ListEntry {
    const char* name;
    Translation::TrackNames* value;
    Translation::TrackNames fallback;
};

const std::vector<TextEntry>& textEntries() {
// #NAME turns the identifier into the lookup key, so renaming an entry also changes the key that
// translation.json must use.
#define SKIDLOOP_TRANSLATION_ROW(NAME, DEFAULT) {#NAME, &Translation::NAME, DEFAULT},
    static const std::vector<TextEntry> entries = {SKIDLOOP_TRANSLATION_TEXTS(SKIDLOOP_TRANSLATION_ROW)};
#undef SKIDLOOP_TRANSLATION_ROW
    return entries;
}

const std::vector<ListEntry>& listEntries() {
#define SKIDLOOP_TRANSLATION_ROW(NAME, ...) {#NAME, &Translation::NAME, {__VA_ARGS__}},
    static const std::vector<ListEntry> entries = {SKIDLOOP_TRANSLATION_LISTS(SKIDLOOP_TRANSLATION_ROW)};
#undef SKIDLOOP_TRANSLATION_ROW
    return entries;
}

// Index over textEntries, built on first use. The string_view keys point at the literals made by
// #NAME, which live as long as the program, so nothing is copied.
const std::unordered_map<std::string_view, std::string*>& textsByName() {
    static const auto map = [] {
        std::unordered_map<std::string_view, std::string*> m;
        for (const auto& e : textEntries())
            m.emplace(e.name, e.value);
        return m;
    }();
    return map;
}

const std::unordered_map<std::string_view, Translation::TrackNames*>& listsByName() {
    static const auto map = [] {
        std::unordered_map<std::string_view, Translation::TrackNames*> m;
        for (const auto& e : listEntries())
            m.emplace(e.name, e.value);
        return m;
    }();
    return map;
}

// Changes only A to Z and leaves all other bytes alone, so multi-byte UTF-8 characters pass
// through intact. Used for codes and keys; displayed texts go through sanitize instead.
std::string asciiLower(std::string TEXT) {
    for (char& c : TEXT)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return TEXT;
}

bool startsWithNoCase(const std::string& TEXT, std::string_view PREFIX) {
    return TEXT.size() >= PREFIX.size() &&
           asciiLower(TEXT.substr(0, PREFIX.size())) == asciiLower(std::string(PREFIX));
}

void replaceAll(std::string& TEXT, std::string_view FROM, std::string_view TO) {
    // An empty FROM would match at every position and the loop would not end as intended.
    if (FROM.empty()) return;
    // The search resumes behind the inserted text, so a TO that contains FROM is not replaced
    // again.
    for (std::size_t at = TEXT.find(FROM); at != std::string::npos; at = TEXT.find(FROM, at + TO.size()))
        TEXT.replace(at, FROM.size(), TO);
}

// Start of the last UTF-8 character, so "the last character" never cuts one in half.
std::size_t lastCharacterStart(const std::string& TEXT) {
    // TEXT must not be empty, or the subtraction wraps around. The caller has already found "$["
    // in it, so there are at least two bytes.
    std::size_t at = TEXT.size() - 1;
    // Bytes of the form 10xxxxxx continue a character, so step back over them. For "a" followed by
    // the bytes C3 A9, the index goes from 2 to 1, where C3 begins the character.
    while (at > 0 && (static_cast<unsigned char>(TEXT[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The texts each glyph font shows on each page. "fontDF" lays out the screens' texts; the display font
// draws the pages' text cut-outs.
enum class Shown { Texts, PackNames, TrackNames };
// One row per page and kind of font; a page that uses both kinds has two rows, and getCharacters
// adds up every row that matches.
struct PageTexts {
    const char* page;
    bool cutouts; // true: drawn in the display font, false: in the distance-field font
    // Every name here must exist as a text entry, because getCharacters dereferences the result of
    // getText directly.
    std::vector<const char*> names;
    std::vector<Shown> extras;
};

const std::vector<PageTexts>& pageTexts() {
    static const std::vector<PageTexts> table = {
        {"main", true, {"MAIN_PLAY"}, {}},
        {"main", false, {"GAME_SOUND_0", "GAME_SOUND_1", "GAME_SOUND_2"}, {}},
        {"packs",
         false,
         {"PACKS_SIGN_IN", "PACKS_GET_MORE_TROPHIES", "PACKS_LOCKED", "PACKS_COMPLETED"},
         {Shown::PackNames}},
        {"tracks", false, {"TRACKS_COMPLETE_TRACKS", "TRACKS_PACK_TIME"}, {Shown::PackNames}},
        {"game", true, {"GAME_END_EPIC", "GAME_END_NICE", "GAME_END_FINE", "GAME_END_OOPS"}, {}},
        {"game",
         false,
         {"GAME_START_SELECTED_CHALLENGE",
          "GAME_START_MY_TIME",
          "GAME_TARGET_COMPLETE",
          "GAME_TARGET_1",
          "GAME_TARGET_2",
          "GAME_TARGET_3",
          "GAME_TARGET_4",
          "GAME_LAST_LAP",
          "GAME_PRESS_TO_RESUME",
          "GAME_NO_DRAG",
          "GAME_TUTORIAL",
          "GAME_SOUND_0",
          "GAME_SOUND_1",
          "GAME_SOUND_2",
          "GAME_TUT0_TITLE",
          "GAME_TUT0_TEXT1",
          "GAME_TUT0_TEXT2",
          "GAME_END_EQUAL_PB",
          "GAME_END_NEW_PB",
          "GAME_END_AGAIN_1",
          "GAME_END_AGAIN_2",
          "GAME_END_AGAIN_3",
          "GAME_END_COMPLETED",
          "GAME_END_LOSE",
          "GAME_END_TRACK_UNLOCKED",
          "GAME_END_PACK_UNLOCKED",
          "GAME_END_SHARE"},
         {Shown::PackNames, Shown::TrackNames}},
    };
    return table;
}

// Copies one language object over the current values. Whatever the object lacks, or holds with the
// wrong type, stays as it was, so values from an earlier setLanguage can remain.
void applyLanguageObject(const nlohmann::json& OBJECT) {
    auto copyFlag = [&](const char* KEY, bool& TARGET) {
        auto it = OBJECT.find(KEY);
        if (it == OBJECT.end()) return;
        if (it->is_boolean())
            TARGET = it->get<bool>();
        else
            debug("Translation: \"" + std::string(KEY) + "\" is not true or false, ignored");
    };
    // The key in the file says "whitespaces" while the variable says WHITELINES; the file's
    // spelling is the one that counts.
    copyFlag("brake_on_whitespaces_only", Translation::BRAKE_ON_WHITELINES_ONLY);
    copyFlag("right_to_left", Translation::RIGHT_TO_LEFT);
    copyFlag("swap_percent", Translation::SWAP_PERCENT);

    auto translations = OBJECT.find("translations");
    if (translations == OBJECT.end()) return;
    if (!translations->is_object()) {
        debug("Translation: \"translations\" is not an object, ignored");
        return;
    }
    for (const auto& [key, value] : translations->items()) {
        std::string* text = Translation::getText(key);
        Translation::TrackNames* list = text ? nullptr : Translation::getList(key);
        if (!text && !list) continue; // sheet rows such as SWAP_PERCENT or SKID_LOOP
        if (!value.is_string()) {
            debug("Translation: the text of " + key + " is not a string, kept as it was");
            continue;
        }
        // Texts under these two prefixes keep their capitals, as their defaults do ("OK", "Skid
        // Loop"); all others are lower-cased.
        const bool lower = !startsWithNoCase(key, "NOTIFY_") && !startsWithNoCase(key, "ERROR_INTERNET_");
        const std::string& raw = value.get_ref<const std::string&>();
        if (text) {
            *text = Translation::sanitize(raw, lower);
            continue;
        }
        // Splits the string at ';' into the list's places. "a;b" sets items 0 and 1 and leaves 2
        // to 10 unchanged, while "a;" sets item 1 to an empty string. Anything after the eleventh
        // name is ignored.
        std::size_t start = 0;
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::size_t end = raw.find(';', start);
            (*list)[i] =
                Translation::sanitize(raw.substr(start, end == std::string::npos ? end : end - start), lower);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

} // namespace

void Translation::setLanguage(const std::string& ID) {
    // Set before the file is opened, so the code changes even when no text does; setLanguageNext
    // relies on it to move on.
    language = asciiLower(ID);

    std::ifstream in(FILE_PATH, std::ios::binary);
    if (!in) {
        debug("Translation: cannot read " + FILE_PATH + ", texts kept");
        return;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The false turns off exceptions: malformed input yields a discarded value, which the next
    // check catches.
    nlohmann::json file = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (file.is_discarded() || !file.is_array()) {
        debug("Translation: " + FILE_PATH + " is not a JSON array, texts kept");
        return;
    }
    for (const auto& object : file) {
        if (!object.is_object()) continue;
        auto code = object.find("language");
        if (code == object.end() || !code->is_string()) continue;
        // There is no break, so several objects with the same code are applied in file order and
        // the later one wins.
        if (asciiLower(code->get<std::string>()) == language) applyLanguageObject(object);
    }
}

void Translation::setLanguageNext() {
    auto it = std::find(LANGUAGES.begin(), LANGUAGES.end(), language);
    // The first test also protects the increment: an unknown code leaves it at end(), which must
    // not be advanced. For "pt", the last code, the increment reaches end() and the cycle restarts
    // at the front.
    if (it == LANGUAGES.end() || ++it == LANGUAGES.end())
        setLanguage(LANGUAGES.front());
    else
        setLanguage(*it);
}

std::string Translation::chooseLanguage(const std::vector<std::string>& PREFERRED, bool DESKTOP) {
    // The size test ensures there are two letters to take. Only the first preferred language
    // counts: {"nl-NL", "de-DE"} gives "en", although "de" is supported.
    if (DESKTOP || PREFERRED.empty() || PREFERRED.front().size() < 2) return "en";
    std::string code = asciiLower(PREFERRED.front().substr(0, 2));
    return std::find(LANGUAGES.begin(), LANGUAGES.end(), code) != LANGUAGES.end() ? code : "en";
}

// Replaces the plural choice first and the number sign second, so a form may itself contain "#".
// With "$[1 cup||# cups]", 1 gives "1 cup", while 5 picks "# cups" and becomes "5 cups".
std::string Translation::insertNumber(const std::string& STRING, int32_t VAL) {
    std::string result = STRING;
    std::size_t open = result.find("$[");
    if (open != std::string::npos) {
        std::size_t close = result.find(']', open + 2);
        std::size_t closeLength = 1;
        if (close == std::string::npos) {
            // Unclosed: the text's last character stands in for the bracket.
            close = lastCharacterStart(result);
            closeLength = result.size() - close;
        }
        const std::string choice = result.substr(open, close + closeLength - open);
        // When nothing lies between the brackets, or an unclosed text ends right after "$[", close
        // - open - 2 could wrap around, so the inner text is set to empty instead.
        const std::string inner =
            close > open + 2 ? result.substr(open + 2, close - open - 2) : std::string();
        std::vector<std::string> forms;
        std::size_t start = 0;
        for (std::size_t bar; (bar = inner.find('|', start)) != std::string::npos; start = bar + 1)
            forms.push_back(inner.substr(start, bar - start));
        // The piece after the last bar, or the whole inner text if there is no bar; forms
        // therefore has at least one element.
        forms.push_back(inner.substr(start));
        // Stays empty unless there are exactly three forms, in which case the whole choice
        // vanishes from the text.
        std::string chosen;
        if (forms.size() == 3)
            chosen = VAL == 1 ? forms[0] : (VAL == 2 && !forms[1].empty()) ? forms[1] : forms[2];
        // Every identical copy of the choice is replaced; a second choice with different wording
        // stays in the text as written.
        replaceAll(result, choice, chosen);
    }
    std::size_t hash = result.find('#');
    if (hash != std::string::npos) result.replace(hash, 1, std::to_string(VAL));
    return result;
}

std::string Translation::sanitize(const std::string& STR, bool FORCE_LOWERCASE) {
    std::string text = STR;
    // The markers must be replaced before lower-casing, which would turn "$N" into "$n" and keep
    // it from matching.
    replaceAll(text, "$N", "\n");
    replaceAll(text, "$R", "\r");
    if (!FORCE_LOWERCASE) return text;
    // Root locale: the full mapping that no language's tailoring changes (U+0130 becomes "i" + U+0307).
    std::string lower;
    icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

std::u16string Translation::getCharacters(const std::string& PAGE, const std::string& FONT,
                                          const std::u16string* ADDITIONAL) {
    std::string texts;
    // Picks PACK0 to PACK99 by prefix; the "PACKS_" test keeps out screen texts such as
    // PACKS_LOCKED.
    auto addPackNames = [&] {
        for (const auto& e : textEntries())
            if (std::string_view(e.name).starts_with("PACK") &&
                !std::string_view(e.name).starts_with("PACKS_"))
                texts += *e.value;
    };
    auto addTrackNames = [&] {
        for (const auto& e : listEntries())
            for (const auto& name : *e.value)
                texts += name;
    };
    // For "all" the font is not looked at; every text and every track name is taken.
    if (PAGE == "all") {
        for (const auto& e : textEntries())
            texts += *e.value;
        addTrackNames();
    } else {
        // The parameter FONT hides the static member of the same name, so the member has to be
        // written as Translation::FONT.
        const bool cutoutFont = FONT == FONT_LATIN || FONT == Translation::FONT;
        // A prefix test, so any font name that begins with "fontDF" selects the distance-field
        // rows.
        const bool fieldFont = std::string_view(FONT).starts_with("fontDF");
        for (const auto& row : pageTexts()) {
            // If no row fits the page and font, texts stays empty and the result holds just the
            // base characters.
            if (PAGE != row.page || !(row.cutouts ? cutoutFont : fieldFont)) continue;
            for (const char* name : row.names)
                texts += *getText(name);
            for (Shown extra : row.extras)
                extra == Shown::PackNames ? addPackNames() : addTrackNames();
        }
    }

    // ADDITIONAL replaces the digits and signs rather than extending them, so a caller who still
    // needs those must include them. The base set comes first and the output keeps the order of
    // first appearance.
    std::u16string all = ADDITIONAL ? *ADDITIONAL : std::u16string(u"0123456789+-:.");
    all += utf8ToUtf16(texts);
    std::u16string out;
    std::set<char32_t> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        char32_t c = all[i];
        std::size_t units = 1;
        // Joins a high and a low surrogate into one code point, so that the pair is compared and
        // copied as a whole. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired
        // surrogate is treated as a character of its own.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < all.size() && all[i + 1] >= 0xDC00 && all[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (all[i + 1] - 0xDC00);
            units = 2;
        }
        if (c != u'\n' && c != u'\r' && seen.insert(c).second) out.append(all, i, units);
        // Skips the second half of a pair; the loop's own increment covers the first unit.
        i += units - 1;
    }
    return out;
}

// The pointer leads to the live static string, so it stays valid across setLanguage and reset, and
// what it points to changes with them.
std::string* Translation::getText(std::string_view NAME) {
    auto it = textsByName().find(NAME);
    return it == textsByName().end() ? nullptr : it->second;
}

Translation::TrackNames* Translation::getList(std::string_view NAME) {
    auto it = listsByName().find(NAME);
    return it == listsByName().end() ? nullptr : it->second;
}

std::string Translation::getPackName(int32_t PACK_ID) {
    // The id goes into the name as is: 99 finds PACK99, while 10 or -1 finds no entry and ends in
    // the logged empty string.
    const std::string* text = getText("PACK" + std::to_string(PACK_ID));
    if (!text) {
        debug("Translation: no name for pack", PACK_ID);
        return "";
    }
    return *text;
}

// The list is chosen by PACK_ID alone; the hundreds in TRACK_ID are dropped without being compared
// with it. With the defaults, pack 2 and track 203 give place 3 of TRACKS2, "snowman hill".
std::string Translation::getTrackName(int32_t PACK_ID, int32_t TRACK_ID) {
    const TrackNames* list = getList("TRACKS" + std::to_string(PACK_ID));
    // Negative ids are refused here because the remainder below would let some through: -100 % 100
    // is 0, which would name the first track.
    if (!list || TRACK_ID < 0) {
        debug("Translation: no name for track", TRACK_ID, "of pack", PACK_ID);
        return "";
    }
    const auto place = static_cast<std::size_t>(TRACK_ID % 100);
    // The remainder runs from 0 to 99, but a list holds eleven names, so 11 and above have none.
    if (place >= TRACK_NAMES) {
        debug("Translation: no name for track", TRACK_ID, "of pack", PACK_ID);
        return "";
    }
    return (*list)[place];
}

std::vector<std::string> Translation::getTextNames() {
    std::vector<std::string> names;
    for (const auto& e : textEntries())
        names.emplace_back(e.name);
    return names;
}

std::vector<std::string> Translation::getListNames() {
    std::vector<std::string> names;
    for (const auto& e : listEntries())
        names.emplace_back(e.name);
    return names;
}

void Translation::reset() {
    VERSION = 8;
    language = "en";
    BRAKE_ON_WHITELINES_ONLY = true;
    RIGHT_TO_LEFT = false;
    SWAP_PERCENT = false;
    FONT_LATIN = "fontLatin";
    // Follows the line above so that it copies the restored name.
    FONT = FONT_LATIN;
    FILE_PATH = "translation.json";
    // Assigns into the existing strings, so pointers obtained from getText and getList stay valid.
    for (const auto& e : textEntries())
        *e.value = e.fallback;
    for (const auto& e : listEntries())
        *e.value = e.fallback;
}
