// The developer converters (F1, F2) started outside the repository's root, as the binary itself is: the
// content sources come from the working folder when it holds them, else from the source folder the build
// was made from.
#include "ContentFolder.h"

#include "Converter.h"
#include "ConverterTranslation.h"
#include "support/AsyncFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ContentFolderTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        _saved = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(_saved);
        ContentFolder::resetSettings();
        Converter::resetSettings();
        ConverterTranslation::SOURCE = "content/translations.csv";
        ConverterTranslation::EMBED_FOLDER.clear();
        AsyncFixture::TearDown();
    }

private:
    fs::path _saved;
};

TEST_F(ContentFolderTest, TheBuildNamesTheFolderItWasMadeFrom) {
    EXPECT_EQ(fs::path(ContentFolder::BUILT_FROM), fs::path(SKIDLOOP_SOURCE_DIR));
}

TEST_F(ContentFolderTest, TheWorkingFolderComesFirstThenTheSourceFolder) {
    const fs::path source = SKIDLOOP_SOURCE_DIR;
    fs::create_directories(dir / "content");
    std::ofstream(dir / "content" / "times.csv") << "1,2\n";
    struct Case {
        fs::path asked, found;
    } cases[] = {
        {"content/times.csv", "content/times.csv"},                        // the working folder holds it
        {"content/translations.csv", source / "content/translations.csv"}, // only the source folder
        {"content/race", source / "content/race"},                         // folders too
        {"content/none.csv", "content/none.csv"},                          // nowhere: as asked, to fail
        {source / "content/dataAI.csv", source / "content/dataAI.csv"},    // absolute
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentFolder::locate(c.asked), c.found) << c.asked;
    ContentFolder::BUILT_FROM.clear();
    EXPECT_EQ(ContentFolder::locate("content/translations.csv"), fs::path("content/translations.csv"));
}

// F2 and F1 with their shipped settings, from a folder without the sheets.
TEST_F(ContentFolderTest, BothConvertersFindTheShippedSheetsFromAnotherFolder) {
    ConverterTranslation::EMBED_FOLDER = (dir / "out").string();
    fs::create_directories(dir / "out");
    ConverterTranslation translations;
    translations.run();
    ASSERT_TRUE(pumpUntil([&] { return !translations.running(); }));
    EXPECT_TRUE(translations.completed()) << translations.txt;
    EXPECT_EQ(translations.txt.find("FAILED"), std::string::npos) << translations.txt;
    EXPECT_NE(
        translations.txt.find((fs::path(SKIDLOOP_SOURCE_DIR) / "content" / "translations.csv").string()),
        std::string::npos)
        << translations.txt;
    EXPECT_TRUE(fs::exists(dir / "out" / "translation.json"));

    Converter::SAVE_DIALOG = [this](const std::string&, const fs::path&, Converter::Chosen CHOSEN) {
        platform::MainThreadQueue::instance().post([this, CHOSEN] { CHOSEN(dir / "out" / "database.db"); });
    };
    Converter database;
    database.run();
    ASSERT_TRUE(pumpUntil([&] {
        return database.state() == Converter::State::FINISHED ||
               database.state() == Converter::State::STOPPED;
    }));
    EXPECT_EQ(database.state(), Converter::State::FINISHED) << database.txt;
    EXPECT_TRUE(fs::exists(dir / "out" / "database.db"));
}

} // namespace
