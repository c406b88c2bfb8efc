/*
 * Checks each language of a translation file by switching Translation to it, building the font
 * that language selects and looking up the characters of its texts and list items. Translation's
 * file path and current language are global state, so the code borrows them for the length of the
 * loop and hands the path back at the end. Nothing else may use Translation while it runs.
 */
#include "fonts/FontCoverage.h"

#include "core/GPUFont.h"
#include "core/GPUTexture.h"
#include "translations/Translation.h"
#include "utils/Utf16.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <set>

namespace fonts {

namespace {

// "fontDF_zh" for the image "fontDF_zh.png" of the current language.
std::string variantName() {
    std::string image = GPUFont::getFontImage();
    return image.substr(0, image.rfind('.'));
}

std::string describe(char16_t C) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(C));
    return std::string(code) + " '" + utf16ToUtf8(std::u16string(1, C)) + "'";
}

} // namespace

std::vector<std::string> checkCoverage(const std::string& TRANSLATION_FILE) {
    std::vector<std::string> problems;
    std::ifstream in(TRANSLATION_FILE, std::ios::binary);
    // The parse does not throw: a file that is malformed or did not open gives a discarded value,
    // which fails is_array() below.
    nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    if (!in.is_open() || !file.is_array()) return {"cannot read the translation file " + TRANSLATION_FILE};
    std::vector<std::string> languages;
    for (const auto& object : file)
        if (object.is_object() && object.contains("language") && object["language"].is_string())
            languages.push_back(object["language"].get<std::string>());

    const std::string savedPath = Translation::FILE_PATH;
    Translation::FILE_PATH = TRANSLATION_FILE;
    for (const std::string& language : languages) {
        Translation::reset();
        Translation::FILE_PATH = TRANSLATION_FILE;
        Translation::setLanguage(language);
        // The font that language draws with, its glyphs read as the game reads them.
        auto sheet = std::make_shared<GPUTexture>(nullptr, std::string("fontDF"), Utils::Rect{0, 0, 1, 1},
                                                  Utils::Rect{0, 0, 1, 1});
        // Built after setLanguage(), because the font image depends on the current language.
        GPUFont font("fontDF", GPUFont::fontDF, sheet);
        const std::string fontName = variantName();

        std::vector<std::pair<std::string, std::string>> texts;
        for (const std::string& name : Translation::getTextNames())
            if (const std::string* text = Translation::getText(name)) texts.emplace_back(name, *text);
        for (const std::string& name : Translation::getListNames())
            if (const auto* list = Translation::getList(name))
                for (const std::string& item : *list)
                    texts.emplace_back(name, item);
        for (const auto& [name, text] : texts) {
            // Shared by both passes: a character missing as written and lower-cased gives one line
            // for this text, while another text gets its own.
            std::set<char16_t> reported;
            // Shown as written or lower-cased, depending on the text.
            for (bool lower : {false, true}) {
                for (char16_t c : utf8ToUtf16(Translation::sanitize(text, lower))) {
                    // Line breaks need no glyph. The insert stands last, so it runs only for
                    // characters the font lacks, and its failure means the character is already
                    // reported.
                    if (c == 10 || c == 13 || font.getChar(std::u16string(1, c)) ||
                        !reported.insert(c).second)
                        continue;
                    problems.push_back(language + ": " + name + ": " + describe(c) + " missing in " +
                                       fontName);
                }
            }
        }
    }
    Translation::reset();
    // The early return above comes before the path changes, so this is the one exit that restores
    // it.
    Translation::FILE_PATH = savedPath;
    return problems;
}

} // namespace fonts
