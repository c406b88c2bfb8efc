// The pack list drawn on llvmpipe with the shipped art at the three asset scales, at the start of the list
// and scrolled to its end, and in every shipped language, written under the build's previews.
#include "support/PacksFixture.h"

#include "platform/gpu/GLSurface.h"
#include "platform/raster/Png.h"
#include "support/ReadBackLayer.h"
#include "support/ShownText.h"
#include "translations/Translation.h"

#include <SDL2/SDL.h>

namespace {

// Here the folder ends in a slash, so it can be compared with the assets root as it stands.
struct Screen {
    const char* folder;
    int w, h;
};

class PackPictures : public PacksFixture {
protected:
    // The reader leaves the stage while the engine still exists, and the window goes last because
    // the surface was built on it. The checks cover a test that stopped before these were made.
    void TearDown() override {
        if (reader) {
            if (engine && engine->stageGPU) engine->stageGPU->removeLayer(reader);
            reader->destroy();
            reader.reset();
        }
        PacksFixture::TearDown();
        if (window) SDL_DestroyWindow(window);
    }
    void installSurface() override {
        // Runs once per process, and later instances reuse the result. The last argument of setenv
        // is 0, so a driver already named in the environment is kept.
        static const bool ready = [] {
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        }();
        ASSERT_TRUE(ready) << "no offscreen video driver";
        // SDL reads the GL attributes when it creates the window, so they have to be set before.
        platform::GLSurface::prepareWindowAttributes();
        window = SDL_CreateWindow("packs", 0, 0, screenW, screenH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        platformHost->gpu.fill<platform::GPUSurface>(
            std::make_unique<platform::GLSurface>(window, platformHost->tasks()));
    }
    // The next drawn frame, as the player sees it.
    platform::Bitmap shot() {
        // The reader is made at the first shot and kept for the next ones. It joins the stage
        // after the page's layers, so it reads them too.
        if (!reader) {
            auto clear = std::make_shared<GPUAtlas>("clear", nullptr,
                                                    std::make_shared<platform::Bitmap>(1, 1, true, 0));
            clear->load();
            reader = std::make_shared<ReadBackLayer>(clear, GPUManager::PROG_DEFAULT);
            reader->isUI = true;
            reader->addChild(GPUSprite::getInstance(clear->getTexture()));
            engine->stageGPU->addLayer(reader);
        }
        // Emptied first, so a frame that was not read back gives a picture of size 0 instead of
        // the previous one.
        reader->image = {};
        frames(1);
        return platform::Bitmap::fromPixels(reader->image.width, reader->image.height, reader->image.pixels,
                                            false);
    }

    SDL_Window* window = nullptr;
    std::shared_ptr<ReadBackLayer> reader;
};

class PagePacksGLTest : public PackPictures, public ::testing::WithParamInterface<Screen> {};

TEST_P(PagePacksGLTest, PreviewsAtTheStartAndTheEnd) {
    const Screen screen = GetParam();
    start(screen.w, screen.h);
    ASSERT_EQ(Engine::ASSETS_ROOT, screen.folder);
    // Some packs won, one bonus open, the next asking for more.
    std::vector<std::pair<int, int>> records;
    // A record's number is the pack times 100 plus the track. Eleven tracks of pack 0 and four of
    // pack 1 with 3 trophies each make 33 + 12 = 45, stored before the page opens.
    for (int i = 0; i < 11; ++i)
        records.emplace_back(i, 3);
    for (int i = 0; i < 4; ++i)
        records.emplace_back(100 + i, 3);
    storeRecords(records);
    openPacks();
    frames(90);
    const std::filesystem::path out = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(out);
    const std::string name = std::string("packs-") + std::string(screen.folder).substr(0, 2);
    for (const char* where : {"start", "end"}) {
        SCOPED_TRACE(where);
        if (std::string(where) == "end") {
            // The scroll is set directly, and the frames after it let the page follow.
            rows().scroll = rows().maxScroll();
            frames(2);
        }
        const platform::Bitmap picture = shot();
        ASSERT_EQ(picture.width(), screen.w);
        ASSERT_EQ(picture.height(), screen.h);
        EXPECT_TRUE(platform::Png::writeFile((out / (name + "-" + where + ".png")).string(), picture));
        // Something other than the backdrop stands where the first (or last) picture of the top row is.
        const auto& item = itemOf(std::string(where) == "start" ? 0 : 8);
        // From layer to stage to pixels: an image at -380 and 180 wide has its middle at -290,
        // which is 190 on a stage 960 wide at scroll 0, and SCALE_STAGE turns that into pixels.
        // Only x depends on the scroll.
        const int x =
            static_cast<int>(screenX(item.image->x() + item.image->width() / 2) * Engine::SCALE_STAGE);
        const int y = static_cast<int>((item.image->y() + item.image->height() / 2) * Engine::SCALE_STAGE);
        // The mask drops the alpha, so colours alone are compared.
        const int corner = static_cast<int>(picture.getPixel32(2, 2) & 0xFFFFFF);
        EXPECT_NE(static_cast<int>(picture.getPixel32(x, y) & 0xFFFFFF), corner);
    }
}

// The generator cuts the slash off because gtest allows only letters, digits and underscores in
// these names.
INSTANTIATE_TEST_SUITE_P(Scales, PagePacksGLTest,
                         ::testing::Values(Screen{"0x/", 480, 320}, Screen{"1x/", 1136, 640},
                                           Screen{"2x/", 2048, 1536}),
                         [](const ::testing::TestParamInfo<Screen>& INFO) {
                             return std::string(INFO.param.folder).substr(0, 2);
                         });

// The list in every shipped language at 1x, and in Russian, whose names are the longest, at 0x and 2x: every
// title at the size of the others, on one line or broken at a blank into two, shrunk only for a word too long
// for its item; its lines end above the picture and stay on screen.
struct Language {
    const char* code;
    Screen screen;
};

class PagePacksLanguageGLTest : public PackPictures, public ::testing::WithParamInterface<Language> {
protected:
    void TearDown() override {
        PackPictures::TearDown();
        Translation::reset();
    }
};

TEST_P(PagePacksLanguageGLTest, TitlesAtOneSizeBrokenOnlyAtBlanks) {
    const Language language = GetParam();
    start(language.screen.w, language.screen.h);
    Translation::FILE_PATH = std::string(SKIDLOOP_ASSETS_DIR) + "/translation.json";
    Translation::setLanguage(language.code);
    ASSERT_EQ(Translation::language, language.code);
    if (std::string(language.code) != "en") {
        ASSERT_NE(Translation::getPackName(0), "green meadows");
    }
    openPacks();
    frames(90);
    GPUFont& font = *GPUManager::instance->getFont("fontDF");
    const double full = GPUText::SIZE_20 / font.size();
    for (const LayerPacks::Item& item : rows().items()) {
        const std::string name = item.pack->name();
        SCOPED_TRACE(name);
        const GPUText& title = *item.title;
        ASSERT_FALSE(title.sprites.empty());
        const Shown shown = shownText(title.sprites);
        EXPECT_LE(shown.lines, 2);
        // Shrunk only where one word alone is wider than the item at the full size.
        bool wordTooLong = false;
        std::size_t from = 0;
        while (from <= name.size()) {
            const std::size_t blank = std::min(name.find(' ', from), name.size());
            GPUText* word =
                font.getText(10000, 1000, Translation::sanitize(name.substr(from, blank - from), true),
                             GPUText::SIZE_20, "left", "top", false, 0, 0, 1);
            wordTooLong = wordTooLong || word->textWidth > item.image->width();
            word->destroy();
            from = blank + 1;
        }
        if (!wordTooLong) {
            for (const GPUSprite* glyph : title.sprites) {
                EXPECT_DOUBLE_EQ(glyph->scale(), full);
            }
        }
        // The lines' boxes, ascent to descent, end at the picture's top; the first starts on screen. The
        // title's own y is its offset in the item, which the item's panel placed.
        const double top = item.panel->y() + title.y();
        EXPECT_GE(top, 0);
        EXPECT_LE(top + shown.lines * font.lineHeight() * title.sprites.front()->scale(),
                  item.image->y() + 1);
    }
    const std::filesystem::path out = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(out);
    const std::string name =
        "packs-" + std::string(language.screen.folder).substr(0, 2) + "-" + language.code;
    EXPECT_TRUE(platform::Png::writeFile((out / (name + "-start.png")).string(), shot()));
    rows().scroll = rows().maxScroll();
    frames(2);
    EXPECT_TRUE(platform::Png::writeFile((out / (name + "-end.png")).string(), shot()));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PagePacksLanguageGLTest,
    ::testing::Values(Language{"en", {"1x/", 1136, 640}}, Language{"de", {"1x/", 1136, 640}},
                      Language{"fr", {"1x/", 1136, 640}}, Language{"es", {"1x/", 1136, 640}},
                      Language{"it", {"1x/", 1136, 640}}, Language{"pt", {"1x/", 1136, 640}},
                      Language{"ru", {"1x/", 1136, 640}}, Language{"ru", {"0x/", 480, 320}},
                      Language{"ru", {"2x/", 2048, 1536}}),
    [](const ::testing::TestParamInfo<Language>& INFO) {
        return std::string(INFO.param.code) + "_" + std::string(INFO.param.screen.folder).substr(0, 2);
    });

} // namespace
