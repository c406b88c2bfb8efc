// The shipped translation sheet: every language complete, its markers well formed, English in step with the
// built-in defaults, and the application folder's file made from it.
#include "ConverterTranslation.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;

std::string readFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

std::vector<std::string> split(const std::string& TEXT, char AT) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = TEXT.find(AT, start)) != std::string::npos; start = at + 1)
        parts.push_back(TEXT.substr(start, at - start));
    parts.push_back(TEXT.substr(start));
    return parts;
}

std::string oneLine(std::string TEXT) {
    for (char& c : TEXT)
        if (c == '\n' || c == '\r') c = ' ';
    return TEXT;
}

class TranslationSheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string sheet =
            readFile(std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content/translations.csv");
        languages =
            ConverterTranslation::sheetToLanguages(sheet, [](const std::string& L) { problems += L + "\n"; });
    }
    void TearDown() override { Translation::reset(); }

    static inline ordered_json languages;
    static inline std::string problems;
};

} // namespace

TEST_F(TranslationSheetTest, ConvertsWithoutAProblem) {
    EXPECT_EQ(problems, "");
    std::vector<std::string> codes;
    for (const auto& object : languages)
        codes.push_back(object["language"]);
    EXPECT_EQ(codes, (std::vector<std::string>{"en", "de", "fr", "es", "it", "pt", "ru"}));
}

TEST_F(TranslationSheetTest, EveryLanguageHasEveryEntryWithWellFormedMarkers) {
    const ordered_json& english = languages.at(0)["translations"];
    // "$" only starts a line break, a half line or a plural choice of three forms.
    const std::regex dollar(R"(\$(?!N|R|\[[^\]|]*\|[^\]|]*\|[^\]|]*\]))");
    for (const auto& object : languages) {
        const std::string code = object["language"];
        const ordered_json& texts = object["translations"];
        EXPECT_EQ(object["font"], "fontLatin") << code;
        EXPECT_EQ(object["brake_on_whitespaces_only"], true) << code;
        for (const auto& name : Translation::getTextNames()) {
            ASSERT_TRUE(texts.contains(name)) << code << " lacks " << name;
            const std::string text = texts[name];
            EXPECT_FALSE(std::regex_search(text, dollar)) << code << " " << name << ": " << text;
            EXPECT_EQ(text.find(';'), std::string::npos) << code << " " << name;
            // A screen fills "#": every language keeps exactly the English number of them.
            const std::string en = english[name];
            EXPECT_EQ(std::count(text.begin(), text.end(), '#'), std::count(en.begin(), en.end(), '#'))
                << code << " " << name << ": " << text;
        }
        for (const auto& name : Translation::getListNames()) {
            ASSERT_TRUE(texts.contains(name)) << code << " lacks " << name;
            const auto items = split(texts[name], ';');
            EXPECT_EQ(items.size(), Translation::TRACK_NAMES) << code << " " << name;
            for (const auto& item : items) {
                EXPECT_FALSE(item.empty() || item.find('$') != std::string::npos ||
                             item.find('#') != std::string::npos)
                    << code << " " << name << ": \"" << item << "\"";
            }
        }
        for (const auto& [key, value] : texts.items())
            EXPECT_TRUE(Translation::getText(key) || Translation::getList(key) || key == "SWAP_PERCENT" ||
                        key == "SKID_LOOP")
                << code << " has the unknown row " << key;
    }
}

TEST_F(TranslationSheetTest, ShippedFileIsTheSheetAndEnglishMatchesTheDefaults) {
    const std::filesystem::path shipped = std::filesystem::path(SKIDLOOP_ASSETS_DIR) / "translation.json";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped << " is missing: the build makes it";
    EXPECT_EQ(readFile(shipped), languages.dump());

    // Defaults before the file, English from it: the same wording, line breaks apart (pack names are on
    // one line in the sheet) and plural forms resolved.
    std::vector<std::pair<std::string, std::string>> defaults;
    for (const auto& name : Translation::getTextNames())
        defaults.emplace_back(name, *Translation::getText(name));
    std::vector<Translation::TrackNames> lists;
    for (const auto& name : Translation::getListNames())
        lists.push_back(*Translation::getList(name));

    Translation::FILE_PATH = shipped.string();
    Translation::setLanguage("en");
    // (The built-in "get # more\ntrophies" has no singular; the sheet's plural choice gives it one.)
    for (const auto& [name, text] : defaults)
        EXPECT_EQ(oneLine(Translation::insertNumber(*Translation::getText(name), 7)),
                  oneLine(Translation::insertNumber(text, 7)))
            << name;
    for (std::size_t i = 0; i < lists.size(); ++i)
        EXPECT_EQ(*Translation::getList(Translation::getListNames()[i]), lists[i])
            << Translation::getListNames()[i];

    // Every other language words each entry its own way; only these read the same in some of them.
    const std::set<std::string> shared = {"NOTIFY_TITLE", "ERROR_INTERNET_OK", "GAME_TUTORIAL"};
    for (const std::string code : {"de", "fr", "es", "it", "pt", "ru"}) {
        Translation::reset();
        Translation::FILE_PATH = shipped.string();
        Translation::setLanguage(code);
        for (const auto& [name, text] : defaults)
            if (!shared.count(name)) {
                EXPECT_NE(*Translation::getText(name), text) << code << " " << name;
            }
    }
}
