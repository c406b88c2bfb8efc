/*
 * Checks the conversion of a translation sheet in CSV form into the JSON file that the game's
 * Translation class reads. The parsing rule is tested on its own, with sheets as text and the
 * expected language list. The other tests point the converter at a scratch folder, start it, and
 * drain the main thread queue to deliver the answer to its request; they then look at the log, the
 * written file and the values Translation takes from it. The same conversion is also run as a
 * command-line tool. A failed load or an unusable sheet must leave an existing file unchanged.
 */
#include "ConverterTranslation.h"

#include "ToolRegistry.h"
#include "platform/MainThreadQueue.h"
#include "translations/Translation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;

// Binary mode keeps the bytes as they are, which the checks for line breaks and a byte order mark
// need. A missing file reads as an empty text.
std::string readFile(const std::filesystem::path& PATH) {
    std::ifstream in(PATH, std::ios::binary);
    std::stringstream data;
    data << in.rdbuf();
    return data.str();
}

// Redirects the converter's output and Translation's input to the same scratch file, so a test can
// write with one and read with the other.
class ConverterTranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run in parallel out of each other's
        // folders. What an earlier process with the same id left there is removed first.
        dir = std::filesystem::temp_directory_path() /
              ("skidloop-converter-" + std::to_string(getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        ConverterTranslation::EMBED_FOLDER = dir.string();
        Translation::FILE_PATH = (dir / "translation.json").string();
    }
    void TearDown() override {
        // Tests may have installed a callback that refers to their own locals, so it is replaced
        // before anything else can call it. The queue is cleared too, or an undelivered answer
        // would run during the next test.
        ConverterTranslation::FETCH = savedFetch;
        ConverterTranslation::SOURCE = "content/translations.csv";
        ConverterTranslation::EMBED_FOLDER.clear();
        platform::MainThreadQueue::instance().clear();
        Translation::reset();
        std::filesystem::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the sheet is complete on disk
    // when the converter opens it.
    void writeSheet(const std::string& TEXT) { std::ofstream(dir / "sheet.csv", std::ios::binary) << TEXT; }

    std::filesystem::path dir;
    // Initialized when the fixture is constructed, before a test can replace the static callback,
    // so it holds the regular one.
    ConverterTranslation::Fetch savedFetch = ConverterTranslation::FETCH;
};

} // namespace

TEST(ConverterTranslationSheet, RowsBecomeLanguageObjects) {
    const std::string sheet = "notes above the ids,are,skipped\n"
                              "ID,en,de,,fr\n"
                              "id_font,fontLatin,fontFancy,,x\n"
                              "BRAKE_ON_WHITESPACES_ONLY,TrUe,no,,true\n"
                              "main_play,\"  \tplay \t\",spielen,,jouer\n"
                              ",row without key,is,skipped\n"
                              "\n"
                              "GAME_TARGET_COMPLETE,\"win, then\nmore\",\"sag \"\"hallo\"\"\",,x\n"
                              "TRACKS0,a;b$Nc;#,$[x||y],,x\n"
                              "SKID_LOOP,Skid Loop,Skid Loop,,x\n"
                              "MAIN_PLAY,play,SPIELEN,,x\n";
    std::vector<std::string> log;
    int errors = 0;
    // The ID row starts the table, and its first empty heading ends the languages, so the fr
    // column is ignored. Keys are matched without regard to case and stored in capitals. Quoted
    // cells may hold commas, line breaks and doubled quotes, while marks such as $N and $[x||y]
    // pass through unchanged. Rows without a key are skipped without a log entry.
    const ordered_json languages = ConverterTranslation::sheetToLanguages(
        sheet, [&](const std::string& L) { log.push_back(L); }, &errors);

    const ordered_json expected = ordered_json::parse(R"([
      {"language":"en","font":"fontLatin","brake_on_whitespaces_only":true,"translations":{
        "MAIN_PLAY":"play","GAME_TARGET_COMPLETE":"win, then\nmore","TRACKS0":"a;b$Nc;#","SKID_LOOP":"Skid Loop"}},
      {"language":"de","font":"fontFancy","brake_on_whitespaces_only":false,"translations":{
        "MAIN_PLAY":"SPIELEN","GAME_TARGET_COMPLETE":"sag \"hallo\"","TRACKS0":"$[x||y]","SKID_LOOP":"Skid Loop"}}
    ])");
    // The order of the keys counts here as well. MAIN_PLAY stays in first place although its text
    // comes from the last row: "spielen" is replaced by "SPIELEN".
    EXPECT_EQ(languages, expected);
    EXPECT_EQ(errors, 0);
    // A repeated key is reported as a warning and does not raise the error count.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("MAIN_PLAY repeats"), std::string::npos) << log[0];
}

TEST(ConverterTranslationSheet, BadSheetsAreLoggedNeverFatal) {
    struct Case {
        std::string sheet;
        std::string logged;
        bool error;
        std::string expected; // the language list as compact JSON
    };
    const std::string en =
        R"({"language":"en","font":"fontLatin","brake_on_whitespaces_only":true,"translations":)";
    const std::string de =
        R"({"language":"de","font":"fontLatin","brake_on_whitespaces_only":true,"translations":)";
    // A missing or blank cell drops the key for that language alone, and an unknown language is
    // kept; both are warnings. An unclosed quote, a missing or second ID row and a sheet without
    // text are errors, yet what could be read is still returned. Without rows for them, the font
    // is fontLatin and the brake flag is true.
    const std::vector<Case> cases = {
        {"ID,en,de\nMAIN_PLAY,play\nGAME_TUTORIAL,tutorial,Tutorial\n", "MAIN_PLAY has no cell for de", false,
         "[" + en + R"({"MAIN_PLAY":"play","GAME_TUTORIAL":"tutorial"}},)" + de +
             R"({"GAME_TUTORIAL":"Tutorial"}}])"},
        {"ID,en,de\nMAIN_PLAY,play,  \n", "MAIN_PLAY is empty for de", false,
         "[" + en + R"({"MAIN_PLAY":"play"}},)" + de + "{}}]"},
        {"ID,en,xx\nMAIN_PLAY,play,plai\n", "unknown language \"xx\"", false,
         "[" + en + R"({"MAIN_PLAY":"play"}},)" + R"({"language":"xx","font":"fontLatin",)" +
             R"("brake_on_whitespaces_only":true,"translations":{"MAIN_PLAY":"plai"}}])"},
        {"ID,en\nMAIN_PLAY,\"play\nGAME_TUTORIAL,tutorial\n", "quote is never closed", true,
         "[" + en + R"({"MAIN_PLAY":"play\nGAME_TUTORIAL,tutorial"}}])"},
        {"MAIN_PLAY,play\n", "no ID row", true, "[]"},
        {"", "no ID row", true, "[]"},
        {"ID,en\nID,de\nMAIN_PLAY,play\n", "second ID row", true, "[" + en + R"({"MAIN_PLAY":"play"}}])"},
        {"ID,en,de\nID_FONT,fontLatin,fontLatin\n", "holds no text", true, "[" + en + "{}}," + de + "{}}]"},
    };
    for (const auto& c : cases) {
        std::string log;
        int errors = 0;
        const ordered_json languages = ConverterTranslation::sheetToLanguages(
            c.sheet, [&](const std::string& L) { log += L + "\n"; }, &errors);
        // Comparing the dumped text checks the order of the keys along with their values.
        EXPECT_EQ(languages.dump(), c.expected) << c.sheet;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.sheet << "\n" << log;
        EXPECT_EQ(errors > 0, c.error) << c.sheet;
    }
}

TEST_F(ConverterTranslationTest, RunWritesTheFileThatTranslationReads) {
    writeSheet(
        "ID,en,de\n"
        "ID_FONT,fontLatin,fontLatin\n"
        "BRAKE_ON_WHITESPACES_ONLY,TRUE,FALSE\n"
        "MAIN_PLAY,play,Spielen\n"
        "PACKS_GET_MORE_TROPHIES,get # more$N$[trophy||trophies],\"noch # $[Pokal||Pokale]$Nsammeln\"\n"
        "PACK99,neon station,Neonstation\n"
        "TRACKS99,a;b;c;d;e;f;g;h;i;j;k,A;B;C;D;E;F;G;H;I;J;K\n"
        "NOTIFY_NEXT,Next,Weiter\n"
        "SWAP_PERCENT,FALSE,FALSE\n");
    ConverterTranslation::SOURCE = (dir / "sheet.csv").string();
    ConverterTranslation converter;
    // Starts the request only. The log is compared before the queue is drained, to show that the
    // file is not handled within this call.
    converter.run();
    // The answer comes later, like a download's.
    EXPECT_EQ(converter.txt, "ConverterTranslation initialized\n# loading spreadsheet - " +
                                 ConverterTranslation::SOURCE + "\n");
    platform::MainThreadQueue::instance().drain();
    EXPECT_TRUE(converter.completed());
    EXPECT_EQ(converter.txt, "ConverterTranslation initialized\n# loading spreadsheet - " +
                                 ConverterTranslation::SOURCE + "\ntranslations loaded\nCOMPLETED\n");

    const std::string written = readFile(dir / "translation.json");
    // The file is one line: breaks inside texts are stored as the escape \n.
    EXPECT_EQ(written.find('\n'), std::string::npos);
    EXPECT_FALSE(written.starts_with("\xEF\xBB\xBF"));
    Translation::setLanguage("de");
    EXPECT_EQ(Translation::MAIN_PLAY, "spielen");
    // The # takes the number, and $[Pokal||Pokale] takes its first form for 1 and its second for
    // 2. $N becomes a line break. These texts come back in small letters, whereas NOTIFY_NEXT
    // below keeps its capital.
    EXPECT_EQ(Translation::insertNumber(Translation::PACKS_GET_MORE_TROPHIES, 1), "noch 1 pokal\nsammeln");
    EXPECT_EQ(Translation::insertNumber(Translation::PACKS_GET_MORE_TROPHIES, 2), "noch 2 pokale\nsammeln");
    EXPECT_EQ(Translation::getPackName(99), "neonstation");
    // Track 9910 of pack 99 takes entry 10, counted from 0, of the list split at semicolons: the
    // eleventh, K, in small letters. An index of two digits is covered this way.
    EXPECT_EQ(Translation::getTrackName(99, 9910), "k");
    EXPECT_EQ(Translation::NOTIFY_NEXT, "Weiter");
    // English has TRUE and German has FALSE in this row, so the result shows that the German value
    // was taken.
    EXPECT_FALSE(Translation::BRAKE_ON_WHITELINES_ONLY);
    EXPECT_FALSE(Translation::SWAP_PERCENT);
}

TEST_F(ConverterTranslationTest, FailedLoadLeavesTheFileAsItWas) {
    const std::string before = R"([{"language":"en","translations":{}}])";
    std::ofstream(dir / "translation.json", std::ios::binary) << before;

    struct Case {
        std::string source;
        std::string requested; // pattern of the address the request goes to
    };
    // The bare https host is extended to the endpoint with a changing number of at least 13
    // digits. The other sources are requested as written and go to the regular fetch, which must
    // report a failure for each.
    const std::vector<Case> cases = {
        {"https://dev.invalid/", R"(https://dev\.invalid/skidloop/translations\.php\?cache=\d{13,})"},
        {"http://dev.invalid", R"(http://dev\.invalid)"},
        {"file:///etc/passwd", R"(file:///etc/passwd)"},
        {(dir / "missing.csv").string(), ".*missing\\.csv"},
    };
    for (const auto& c : cases) {
        std::string requested;
        ConverterTranslation::FETCH = [&](const std::string& URL, ConverterTranslation::Done DONE) {
            requested = URL;
            // The web host stays unreachable here: tests never leave the machine.
            if (URL.starts_with("https:"))
                platform::MainThreadQueue::instance().post([DONE] { DONE(false, ""); });
            else
                savedFetch(URL, std::move(DONE));
        };
        ConverterTranslation::SOURCE = c.source;
        ConverterTranslation converter;
        converter.run();
        platform::MainThreadQueue::instance().drain();
        // The whole address has to match, so anything added to a source that should stay as it is
        // would fail. The last pattern leaves the folder open because the scratch path varies.
        EXPECT_TRUE(std::regex_match(requested, std::regex(c.requested))) << requested;
        EXPECT_FALSE(converter.completed()) << c.source;
        EXPECT_TRUE(converter.txt.ends_with("*** FAILED TO LOAD TRANSLATIONS ***\n")) << converter.txt;
        EXPECT_EQ(readFile(dir / "translation.json"), before) << c.source;
    }
}

TEST_F(ConverterTranslationTest, ConverterGoneBeforeTheAnswerDoesNothing) {
    writeSheet("ID,en\nMAIN_PLAY,play\n");
    ConverterTranslation::SOURCE = (dir / "sheet.csv").string();
    {
        // The inner block destroys the converter while its answer is still queued. Draining
        // afterwards delivers the answer to a converter that no longer exists, which must neither
        // touch it nor write the file.
        ConverterTranslation converter;
        converter.run();
    }
    platform::MainThreadQueue::instance().drain();
    EXPECT_FALSE(std::filesystem::exists(dir / "translation.json"));
}

TEST_F(ConverterTranslationTest, CommandLineRunsTheSameConversion) {
    auto& tool = tools::toolRegistry().at("translations");
    struct Case {
        std::string sheet; // empty: no sheet file
        int exitCode;
    };
    // Exit code 0 stands for a written file and 1 for a sheet that is missing or has errors. The
    // unclosed quote counts as a failure here even though the parser still returns its text.
    const std::vector<Case> cases = {
        {"ID,en\nMAIN_PLAY,play\n", 0},
        {"ID,en\nMAIN_PLAY,\"play\n", 1},
        {"MAIN_PLAY,play\n", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        // Both files are removed so that neither the sheet nor the result of the previous case can
        // be mistaken for this one's.
        std::filesystem::remove(dir / "sheet.csv");
        std::filesystem::remove(dir / "translation.json");
        if (!c.sheet.empty()) writeSheet(c.sheet);
        EXPECT_EQ(tool.run({(dir / "sheet.csv").string(), dir.string()}), c.exitCode) << c.sheet;
        if (c.exitCode == 0) {
            EXPECT_EQ(readFile(dir / "translation.json"),
                      ConverterTranslation::sheetToLanguages(c.sheet, nullptr).dump());
        }
    }
    // What a broken download leaves never replaces a good file.
    const std::string good = R"([{"language":"en","translations":{"MAIN_PLAY":"play"}}])";
    // An empty file, a heading without rows, an error page, a sheet cut off inside a quote, and
    // 3000 zero bytes. The last is written in full because streaming a std::string does not stop
    // at a zero byte.
    for (const std::string& broken :
         {std::string(), std::string("ID,en,de\n"), std::string("<html><body>502</body></html>"),
          std::string("ID,en\nMAIN_PLAY,\"pl"), std::string(3000, '\0')}) {
        std::ofstream(dir / "translation.json", std::ios::binary) << good;
        std::ofstream(dir / "sheet.csv", std::ios::binary) << broken;
        EXPECT_EQ(tool.run({(dir / "sheet.csv").string(), dir.string()}), 1) << broken;
        EXPECT_EQ(readFile(dir / "translation.json"), good) << broken;
        EXPECT_FALSE(std::filesystem::exists(dir / "translation.json.part"));
    }
    // A wrong number of arguments has its own exit code, apart from the 1 of a failed conversion.
    EXPECT_EQ(tool.run({"only-one-argument"}), 2);
    writeSheet("ID,en\nMAIN_PLAY,play\n");
    // The sheet is valid here, so the failure comes from the target folder, which the tool does
    // not create.
    EXPECT_EQ(tool.run({(dir / "sheet.csv").string(), (dir / "no-such-folder").string()}), 1);
}
