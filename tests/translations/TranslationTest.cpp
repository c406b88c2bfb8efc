/*
 * Checks how translated wording is loaded, cleaned, looked up and filled with numbers, and which
 * characters a page needs from a font. The text functions are tested as plain input and output
 * tables, while the file tests write a small JSON file, call setLanguage and read the static
 * members of Translation. Those members outlive a test, so the fixture resets them afterwards; the
 * plain tests count on finding the built-in English there. Within one test the state carries over
 * from call to call, and several checks depend on that.
 */
#include "translations/Translation.h"

#include "debug.h"
#include "model/Model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// Gives a test its own folder and translation file path, and collects the debug lines so that a
// test can search them.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders.
        dir = std::filesystem::temp_directory_path() /
              ("skidloop-translation-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        Translation::FILE_PATH = (dir / "translation.json").string();
        Model::DEBUG = true;
        // The callback holds this fixture's address, so TearDown has to remove it before the
        // fixture is destroyed.
        setDebugOutput([this](const std::string& LINE) { log += LINE + "\n"; });
    }
    void TearDown() override {
        Translation::reset();
        resetDebug();
        Model::resetSettings();
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // following setLanguage reads it. An earlier file is overwritten.
    void writeFile(const std::string& TEXT) {
        std::ofstream(Translation::FILE_PATH, std::ios::binary) << TEXT;
    }

    std::filesystem::path dir;
    std::string log;
};

// Builds a list value in the file's form, with semicolons only between items: parts(3, "de") gives
// "de0;de1;de2".
std::string parts(int COUNT, const std::string& PREFIX) {
    std::string text;
    for (int i = 0; i < COUNT; ++i)
        text += (i ? ";" : "") + PREFIX + std::to_string(i);
    return text;
}

} // namespace

TEST(TranslationInsertNumber, ResolvesPluralChoiceThenFirstPlaceholder) {
    struct Case {
        std::string text;
        int32_t val;
        std::string expected;
    };
    // The forms stand for one, few and many, and an empty middle form falls back to the last, so 2
    // gives "trophies". A choice with two or four forms is dropped, leaving both spaces around it.
    // Identical copies of the first choice are resolved together, but a different second one stays
    // as written. Only the first "#" takes the number. In "abc$[x|y|z" the z is consumed as the
    // closing character, so 5 picks an empty third form.
    const std::vector<Case> cases = {
        {Translation::PACKS_GET_MORE_TROPHIES, 5, "get 5 more\ntrophies"},
        {"$[trophy||trophies]", 0, "trophies"},
        {"$[trophy||trophies]", 1, "trophy"},
        {"$[trophy||trophies]", 2, "trophies"},
        {"$[trophy||trophies]", 7, "trophies"},
        {"$[one|two|many]", 2, "two"},
        {"get # more $[trophy||trophies]", 1, "get 1 more trophy"},
        {"$[a||b] and $[a||b] but $[c||d]", 1, "a and a but $[c||d]"},
        {"x $[a|b] y", 1, "x  y"},
        {"x $[a|b|c|d] y", 1, "x  y"},
        {"a # b #", 3, "a 3 b #"},
        {"# left", -3, "-3 left"},
        {"no markers here", 9, "no markers here"},
        // Unclosed: the last character closes the choice.
        {"abc$[x|y|z", 1, "abcx"},
        {"abc$[x|y|z", 5, "abc"},
        {"ещё $[кубок|кубка|кубков", 1, "ещё кубок"},
        {"ab$[", 1, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translation::insertNumber(c.text, c.val), c.expected) << c.text << " with " << c.val;
}

TEST(TranslationSanitize, MarkersThenRootLowerCase) {
    struct Case {
        std::string text;
        bool lower;
        std::string expected;
    };
    // "$N" and "$R" become control characters whether or not the text is lowered. They have to be
    // replaced first, since lowering would turn them into "$n" and "$r". The "#" and "$[" markers
    // stay for insertNumber to resolve later.
    const std::vector<Case> cases = {
        {"Press$NTo$RResume", true, "press\nto\rresume"},
        {"Press$NTo", false, "Press\nTo"},
        {"get # MORE $[A|B|C]", true, "get # more $[a|b|c]"},
        {"ÜBER GRÜNE WIESEN", true, "über grüne wiesen"},
        {"STRAẞE", true, "straße"},
        {"ÉPREUVE À L’ŒIL ÇA", true, "épreuve à l’œil ça"},
        {"ПОСЛЕДНИЙ КРУГ Ё", true, "последний круг ё"},
        {"CAÑÓN DEL DESIERTO", true, "cañón del desierto"},
        // Root mapping, not Turkish: dotted capital I keeps its dot as a combining mark.
        {"İI", true, "i\u0307i"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translation::sanitize(c.text, c.lower), c.expected) << c.text;
}

TEST_F(TranslationTest, AppliesMatchingObjectsLowerCasedExceptNotices) {
    // Two objects match "de" whatever their case, and both are applied; the French one must leave
    // no trace. The track list has 12 items, one more than the 11 names a pack holds.
    writeFile(R"([
      {"language":"fr","translations":{"MAIN_PLAY":"jouer","HELP_PUBLISHED":"publié par"}},
      {"language":"De","font":"fontLatin","brake_on_whitespaces_only":false,"right_to_left":true,
       "swap_percent":true,"translations":{
        "HELP_PUBLISHED":"Veröffentlicht VON","NOTIFY_TITLE":"Skid LOOP","error_internet_ok":"ignored",
        "ERROR_INTERNET_TITLE":"Keine Verbindung","MAIN_PLAY":"Spielen$Njetzt",
        "TRACKS3":")" +
              parts(12, "Str$N") + R"(","VERSION":"99","SWAP_PERCENT":"FALSE","SKID_LOOP":"Skid Loop",
        "main_play":"lower-case keys name nothing"}},
      {"language":"de","translations":{"GAME_LAST_LAP":"Letzte Runde"}}
    ])");
    Translation::setLanguage("DE");

    EXPECT_EQ(Translation::language, "de");
    EXPECT_EQ(Translation::HELP_PUBLISHED, "veröffentlicht von");
    // Notices keep their capitals, unlike the other texts here.
    EXPECT_EQ(Translation::NOTIFY_TITLE, "Skid LOOP");
    EXPECT_EQ(Translation::ERROR_INTERNET_TITLE, "Keine Verbindung");
    // Keys are case-sensitive, so the lower-case "error_internet_ok" is ignored and the built-in
    // text stays.
    EXPECT_EQ(Translation::ERROR_INTERNET_OK, "OK");
    EXPECT_EQ(Translation::MAIN_PLAY, "spielen\njetzt");
    EXPECT_EQ(Translation::GAME_LAST_LAP, "letzte runde");
    EXPECT_EQ(Translation::TRACKS3[0], "str\n0");
    EXPECT_EQ(Translation::TRACKS3[10], "str\n10");
    // VERSION is no translatable text, so the "99" in the file does not reach it.
    EXPECT_EQ(Translation::VERSION, 8);
    EXPECT_FALSE(Translation::BRAKE_ON_WHITELINES_ONLY);
    EXPECT_TRUE(Translation::RIGHT_TO_LEFT);
    // The flag comes from the object's own "swap_percent"; the "FALSE" among the translations has
    // no effect.
    EXPECT_TRUE(Translation::SWAP_PERCENT);
    EXPECT_EQ(Translation::FONT, Translation::FONT_LATIN);
    EXPECT_EQ(Translation::GAME_TUTORIAL, "tutorial");
}

TEST_F(TranslationTest, SwitchingKeepsWhatTheNextLanguageLacks) {
    // The German list fills all 11 places and the French one only 10, so the last place shows what
    // a shorter list leaves behind.
    writeFile(R"([
      {"language":"de","translations":{"HELP_PUBLISHED":"veröffentlicht von","TRACKS3":")" +
              parts(11, "de") +
              R"("}},
      {"language":"fr","translations":{"MAIN_PLAY":"JOUER","TRACKS3":")" +
              parts(10, "fr") + R"("}}
    ])");
    Translation::setLanguage("de");
    // No reset comes between the two calls, so French is laid over the German wording rather than
    // over the defaults.
    Translation::setLanguage("fr");
    EXPECT_EQ(Translation::language, "fr");
    EXPECT_EQ(Translation::MAIN_PLAY, "jouer");
    EXPECT_EQ(Translation::HELP_PUBLISHED, "veröffentlicht von");
    EXPECT_EQ(Translation::TRACKS3[9], "fr9");
    EXPECT_EQ(Translation::TRACKS3[10], "de10");

    // The file has no object for "ja": the code changes, but the wording stays as the last
    // language left it.
    Translation::setLanguage("ja");
    EXPECT_EQ(Translation::language, "ja");
    EXPECT_EQ(Translation::MAIN_PLAY, "jouer");
}

TEST_F(TranslationTest, BadFilesAreLoggedAndChangeNothingButTheCode) {
    struct Case {
        const char* file; // nullptr: no file at all
        const char* logged;
    };
    // The cases go from a file that is absent or does not parse, through values of the wrong type,
    // to array items that name no usable language.
    const std::vector<Case> cases = {
        {nullptr, "cannot read"},
        {"[{\"language\":\"de\",\"translations\":{\"MAIN_PLAY\":\"x\"}", "not a JSON array"},
        {"{\"language\":\"de\"}", "not a JSON array"},
        {"", "not a JSON array"},
        {"[{\"language\":\"de\",\"translations\":{\"MAIN_PLAY\":5,\"TRACKS1\":[\"a\"]}}]",
         "MAIN_PLAY is not a string"},
        {"[{\"language\":\"de\",\"translations\":[\"MAIN_PLAY\"]}]", "\"translations\" is not an object"},
        {"[{\"language\":\"de\",\"brake_on_whitespaces_only\":\"false\"}]", "is not true or false"},
        {"[7,null,{\"language\":3},{\"translations\":{\"MAIN_PLAY\":\"x\"}}]", ""},
    };
    for (const auto& c : cases) {
        // Removing the previous case's file makes the nullptr case a real absence; removing a file
        // that is not there is no error.
        std::filesystem::remove(Translation::FILE_PATH);
        if (c.file) writeFile(c.file);
        // Without this, a message from an earlier case could satisfy the search below.
        log.clear();
        Translation::setLanguage("DE");
        // The code is taken over in lower case even when the file gives nothing, while the wording
        // and flags below keep their defaults.
        EXPECT_EQ(Translation::language, "de") << c.file;
        EXPECT_EQ(Translation::MAIN_PLAY, "play") << c.file;
        EXPECT_EQ(Translation::TRACKS1[0], "dusty start") << c.file;
        EXPECT_TRUE(Translation::BRAKE_ON_WHITELINES_ONLY) << c.file;
        EXPECT_NE(log.find(c.logged), std::string::npos) << (c.file ? c.file : "no file") << "\n" << log;
    }
}

// A track's place in its list is its id minus 100 times the pack: 305 in pack 3 is place 5, and
// 9910 in pack 99 is place 10. Id 311 gives 11, one past the end, and yields empty text, as do a
// negative id and an unknown pack. The lookups by name return the address of the static member
// itself, or null for a name that is neither a text nor a list.
TEST(TranslationNames, PacksAndTracksByTheNamingRule) {
    EXPECT_EQ(Translation::getPackName(99), Translation::PACK99);
    EXPECT_EQ(Translation::getPackName(0), "green\nmeadows");
    EXPECT_EQ(Translation::getTrackName(3, 305), Translation::TRACKS3[5]);
    EXPECT_EQ(Translation::getTrackName(99, 9910), Translation::TRACKS99[10]);
    EXPECT_EQ(Translation::getText("PACK99"), &Translation::PACK99);
    EXPECT_EQ(Translation::getList("TRACKS99"), &Translation::TRACKS99);
    for (const char* missing : {"VERSION", "FONT", "SWAP_PERCENT", "SKID_LOOP", "main_play", "TRACKS10"})
        EXPECT_TRUE(!Translation::getText(missing) && !Translation::getList(missing)) << missing;
    EXPECT_EQ(Translation::getPackName(42), "");
    EXPECT_EQ(Translation::getTrackName(3, 311), "");
    EXPECT_EQ(Translation::getTrackName(3, -1), "");
    EXPECT_EQ(Translation::getTrackName(42, 4200), "");
}

TEST_F(TranslationTest, NextLanguageCyclesAndChoiceFollowsTheDevice) {
    // A valid file without languages lets the code change while the wording stays put.
    writeFile("[]");
    const std::vector<std::pair<std::string, std::string>> next = {
        {"en", "de"}, {"de", "es"}, {"it", "ar"}, {"zh", "tr"}, {"pt", "en"}, {"mx", "en"}, {"xx", "en"}};
    for (const auto& [from, to] : next) {
        // Set directly, so codes outside the cycle, such as "xx", can be tried as starting points;
        // they lead back to "en".
        Translation::language = from;
        Translation::setLanguageNext();
        EXPECT_EQ(Translation::language, to) << from;
    }

    struct Choice {
        std::vector<std::string> preferred;
        bool desktop;
        std::string expected;
    };
    // Only the first preference counts: "nl-NL" gives "en" although "de" follows it. The region
    // after "-" or "_" is cut off and case is ignored. On a desktop the answer is "en" even for
    // "de-DE".
    const std::vector<Choice> choices = {
        {{"de-DE", "fr"}, false, "de"}, {{"pt_BR"}, false, "pt"}, {{"RU"}, false, "ru"},
        {{"nl-NL", "de"}, false, "en"}, {{}, false, "en"},        {{"d"}, false, "en"},
        {{"de-DE"}, true, "en"},        {{"mx"}, false, "en"},
    };
    for (const auto& c : choices)
        EXPECT_EQ(Translation::chooseLanguage(c.preferred, c.desktop), c.expected)
            << (c.preferred.empty() ? "none" : c.preferred[0]);
}

TEST_F(TranslationTest, CharactersOfPagesAndFonts) {
    // For results: fails if a character occurs twice, then drops the order so that sets can be
    // compared.
    auto asSet = [](const std::u16string& TEXT) {
        EXPECT_EQ(std::set<char16_t>(TEXT.begin(), TEXT.end()).size(), TEXT.size()) << "characters repeat";
        return std::set<char16_t>(TEXT.begin(), TEXT.end());
    };
    // For expected texts, which are written as whole phrases and so may repeat letters.
    auto setOf = [](const std::u16string& TEXT) { return std::set<char16_t>(TEXT.begin(), TEXT.end()); };

    EXPECT_EQ(asSet(Translation::getCharacters("main", "fontLatin")), setOf(u"0123456789+-:.play"));
    // A given base replaces the default digits and signs: the expected set below has "/" but no
    // digits.
    const std::u16string base = u"/";
    EXPECT_EQ(asSet(Translation::getCharacters("main", "fontDF", &base)), setOf(u"/mute"
                                                                                u"sound effects only"
                                                                                u"music & sound effects"));
    // An unknown page still gets the default digits and signs.
    EXPECT_EQ(asSet(Translation::getCharacters("nowhere", "fontDF")), setOf(u"0123456789+-:."));

    writeFile(R"([{"language":"ru","translations":{"PACK5":"НОЧЬ ВУЛКАНА","TRACKS5":"ЗЁВ$Nв"}}])");
    Translation::setLanguage("ru");
    // The pack name was lowered on loading, so only the small letter is needed. The "#" of an
    // unfilled text counts as a character, but line breaks, which the pack names contain, do not.
    auto packs = asSet(Translation::getCharacters("packs", "fontDF"));
    EXPECT_TRUE(packs.count(u'ч') && packs.count(u'#') && !packs.count(u'Ч') && !packs.count(u'\n'));
    EXPECT_FALSE(packs.count(u'ё')); // track names are not on the pack list
    // The "all" page also takes in the track names, and with them the letter that the pack page
    // lacked.
    auto all = asSet(Translation::getCharacters("all", "fontDF"));
    EXPECT_TRUE(all.count(u'ё') && all.count(u'ч') && all.count(u'&') && all.count(u'9'));
    EXPECT_FALSE(all.count(u'\n') || all.count(u'\r'));
}
