// A page opened during a session whose pictures or atlas tables were damaged since the start (a broken
// update, a failing card): it never stays loading. Scenery goes missing quietly; without anything else the
// page gives way to the page below it, and with no page left the game ends with a clear line.
#include "core/GPUManager.h"
#include "model/TrackData.h"
#include "support/SessionFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

enum class Damage { MISSING, TRUNCATED, NOISE };

struct Case {
    const char* name;
    // Under the application folder, or "track:N" for the ground picture of track N.
    std::string file;
    Damage how;
    // The page opened after the damage, with its data: a pack id, or a track id for "game".
    std::string page;
    int data;
    // The page shown at the end; empty: the game ends with its line.
    std::string shown;
};

std::string noise(std::size_t SIZE) {
    std::string bytes(SIZE, '\0');
    for (std::size_t i = 0; i < SIZE; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
    return bytes;
}

void damage(const std::filesystem::path& FILE, Damage HOW) {
    std::string bytes;
    {
        std::ifstream in(FILE, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The copy's files are hard links to the built ones: a damaged file is written anew.
    std::filesystem::remove(FILE);
    if (HOW == Damage::MISSING) return;
    std::ofstream out(FILE, std::ios::binary);
    out << (HOW == Damage::TRUNCATED ? bytes.substr(0, bytes.size() / 3) : noise(bytes.size()));
}

class DamagedPagesTest : public SessionFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        traces = true;
        folderPrefix = "skidloop-damaged-";
        copy = std::filesystem::temp_directory_path() /
               ("skidloop-damaged-app-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(copy);
        std::filesystem::copy(SKIDLOOP_ASSETS_DIR, copy,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links);
        application = copy;
        SessionFixture::SetUp();
    }
    void TearDown() override {
        SessionFixture::TearDown();
        std::filesystem::remove_all(copy);
        // The session's folder is named after the test, whose name holds the parameter's folder.
        std::error_code notEmpty;
        std::filesystem::remove(dir.parent_path(), notEmpty);
    }
    bool logged(const std::string& TEXT) const { return engine_test::logHas(log, TEXT); }
    bool shown(const std::string& ID) const {
        PageBase* page = engine->page();
        return page && page->id == ID && page->_inited;
    }

    std::filesystem::path copy;
};

} // namespace

TEST_P(DamagedPagesTest, APageOpenedLaterNeverHangs) {
    const Case& c = GetParam();
    // The session's first page, the main menu, is up: the start is over.
    ASSERT_TRUE(pumpUntil([&] { return shown("main"); }));
    // The menu again after another page, so that it loads its atlases anew.
    if (c.page == "main") {
        ASSERT_NE(open("packs"), nullptr);
        ASSERT_TRUE(shown("packs"));
    }
    std::filesystem::path file = copy / c.file;
    if (c.file.starts_with("track:")) {
        TrackData* track = engine->model->getTrack(std::stoi(c.file.substr(6)));
        ASSERT_TRUE(track && track->fileBackground);
        file = *track->fileBackground;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    ASSERT_EQ(file.string().rfind(copy.string(), 0), 0U) << "only the test's own copy is damaged: " << file;
    damage(file, c.how);
    // Weather comes with the top level only.
    engine->setQuality(4);
    if (c.page == "game")
        engine->setPage(PageFactory::make("game", engine->model->getTrack(c.data), false));
    else if (c.page == "tracks")
        engine->setPage(PageFactory::make("tracks", c.data, false));
    else
        engine->setPage(PageFactory::make(c.page));
    if (c.shown.empty()) {
        ASSERT_TRUE(pumpUntil([&] { return runtime->exitCode() != 0; }, 30)) << ::testing::PrintToString(log);
        EXPECT_EQ(runtime->exitCode(), 1);
        EXPECT_TRUE(logged("Skid Loop cannot go on: " + file.string() + " is damaged: reinstall the game"))
            << ::testing::PrintToString(log);
        return;
    }
    ASSERT_TRUE(pumpUntil([&] { return shown(c.shown); }, 30))
        << "on " << (engine->page() ? engine->page()->id : "no page") << "\n"
        << ::testing::PrintToString(log);
    EXPECT_EQ(runtime->exitCode(), 0);
    const bool fellBack = c.shown != c.page;
    EXPECT_EQ(logged("cannot be shown, " + file.string() + " is damaged"), fellBack)
        << ::testing::PrintToString(log);
    if (!fellBack) {
        EXPECT_TRUE(logged("goes on without the atlas")) << ::testing::PrintToString(log);
    }
    // What is shown stays: a few seconds of frames later it is the same page, still drawn.
    for (int i = 0; i < 120; ++i)
        runtime->stepFrame();
    EXPECT_TRUE(shown(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPagesTest,
    ::testing::Values(
        Case{"race_without_its_HUD_table", "1x/gui/gui_atlas.xml", Damage::MISSING, "game", 1, "tracks"},
        Case{"race_with_its_HUD_picture_of_noise", "1x/gui/gui.png", Damage::NOISE, "game", 1, "tracks"},
        Case{"race_with_its_ground_picture_of_noise", "track:1", Damage::NOISE, "game", 1, "game"},
        Case{"race_with_its_clouds_cut_short", "cloud.png", Damage::TRUNCATED, "game", 204, "game"},
        Case{"grid_with_its_tiles_of_noise", "1x/gui/selector.png", Damage::NOISE, "tracks", 0, "main"},
        Case{"pack_list_with_a_tile_table_of_noise", "1x/gui/selector_atlas.xml", Damage::NOISE, "packs", 0,
             "main"},
        Case{"main_menu_with_its_picture_cut_short", "1x/gui/main.png", Damage::TRUNCATED, "main", 0, ""}),
    [](const ::testing::TestParamInfo<Case>& INFO) { return std::string(INFO.param.name); });
