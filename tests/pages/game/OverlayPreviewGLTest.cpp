// Both overlays drawn on llvmpipe at every asset scale, in English and in German (the longest texts), as
// pictures under the build's previews: every text stays inside its panel and on the screen.
#include "pages/CachedTextAtlas.h"
#include "pages/game/LayerGameEnd.h"
#include "pages/game/LayerGameStart.h"
#include "pages/game/OverlayFixture.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/ReadBackLayer.h"

namespace {

// Renders the start overlay and the race-end overlay through a real GL context, checks where their
// glyphs and buttons lie, and writes each result as a picture. The test body walks the scales and
// languages: it sets the translation, opens a window, builds the stage on the window's context,
// then adds one overlay at a time, lets the tweens run, measures it and saves it. Measuring comes
// after the tweens, since sprites still moving in would give false positions. Each overlay is
// removed and destroyed before the next one is drawn, and the stage goes before the window whose
// context it uses.
class OverlayPreviewGLTest : public OverlayFixture {
protected:
    // The tweens only: drawing every frame of a 2x screen on llvmpipe would take long.
    void tick(int N) {
        for (int i = 0; i < N; ++i)
            host->tweens().update();
    }
    // Draws the stage once with a read-back layer on top and writes the picture.
    void save(const std::string& NAME) {
        auto shot = std::make_shared<ReadBackLayer>(gui);
        // The stage draws only layers that hold something.
        GPUSprite* blank = GPUSprite::getInstance(gui->getTexture(std::string("shade")));
        // Invisible, so it makes the layer count as filled without leaving a mark on the picture.
        blank->visible(false);
        shot->addChild(blank);
        // Added last, so it lies above the overlay and reads the frame after the overlay has been
        // drawn.
        stage->addLayer(shot);
        stage->draw();
        stage->removeLayer(shot);
        shot->destroy();
        const std::filesystem::path previews = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
        std::filesystem::create_directories(previews);
        // The shared pointer still holds the layer after destroy(), so this reference into it
        // stays valid.
        const auto& image = shot->image;
        // A failed ASSERT leaves only this helper; the calling test goes on with its next step.
        ASSERT_GT(image.width, 0);
        platform::Bitmap picture =
            platform::Bitmap::fromPixels(image.width, image.height, image.pixels, false);
        EXPECT_TRUE(platform::Png::writeFile((previews / (NAME + ".png")).string(), picture));
    }
    // Every glyph of GROUP (its channel-1 sprites) inside the box (X, Y, W, H), give or take the glyphs' own
    // soft edge.
    static void inside(const GPUSpriteGroup& GROUP, double X, double Y, double W, double H,
                       const std::string& WHAT) {
        // The tolerance grows with the assets: 5 pixels at scale 1, 9 at scale 2.
        const double edge = 1 + 4 * Engine::SCALE;
        for (const GPUSprite* sprite : GROUP.sprites) {
            // Hidden sprites and those of other channels are passed over, so a group without
            // visible channel-1 sprites passes with nothing checked.
            if (!sprite->visible() || sprite->channel != 1) continue;
            EXPECT_GE(sprite->left(), X - edge) << WHAT;
            EXPECT_LE(sprite->right(), X + W + edge) << WHAT;
            EXPECT_GE(sprite->top(), Y - edge) << WHAT;
            EXPECT_LE(sprite->bottom(), Y + H + edge) << WHAT;
        }
    }
    // Returns the atlas of the game's words, loaded and uploaded, or null after a recorded failure
    // if it never arrived. The callback may answer late, so the queue is pumped until it has
    // filled the local variable it captures by reference.
    std::shared_ptr<GPUAtlas> words() {
        CachedTextAtlas texts(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
        std::shared_ptr<GPUAtlas> atlas;
        texts.obtain([&](std::shared_ptr<GPUAtlas> A) { atlas = std::move(A); });
        EXPECT_TRUE(pumpUntil([&] { return atlas != nullptr; }));
        if (atlas) {
            atlas->load();
            atlas->uploadTexture(*stage->gpuContext);
        }
        addFontDF();
        return atlas;
    }
};

} // namespace

TEST_F(OverlayPreviewGLTest, BothOverlaysAtEveryScaleInEnglishAndGerman) {
    for (const Scale& scale : SCALES) {
        for (const char* language : {"en", "de"}) {
            const std::string name = std::string(scale.root, 2) + "-" + language;
            SCOPED_TRACE(name);
            // Translation is static state that outlives a round, so it is reset first; path and
            // language then have to be set before the overlays are built with their texts.
            Translation::reset();
            // Without the build's sheet German would silently show the English texts.
            const auto sheet = std::filesystem::path(SKIDLOOP_ASSETS_DIR) / "translation.json";
            ASSERT_TRUE(std::filesystem::exists(sheet)) << sheet << " is missing: the build makes it";
            Translation::FILE_PATH = sheet.string();
            Translation::setLanguage(language);
            // Declared inside the loop, so the window closes at the end of the round, after the
            // stage has been reset below.
            GLTestWindow window(scale.width, scale.height);
            ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
            makeStage(scale, window.context());
            const double s = scale.scale;
            // Width and height of a start row in pixels, cut to whole numbers: 440 by 80 at scale
            // 1, 880 by 160 at scale 2.
            const int P = static_cast<int>(440 * s), h = static_cast<int>(80 * s);
            TrackData& track = *tracks[0];
            tracks[1]->locked = false;

            // The start overlay on a fresh track with a record, the two-trophy row chosen: the note shows.
            track.trophies = 0;
            track.lapTimes = std::vector<int>{28500, 58200};
            auto start = std::make_shared<LayerGameStart>(&track, gui, car, font);
            stage->addLayer(start);
            start->animateIn(0);
            tick(70);
            start->selectTrophyTarget(2);
            for (std::size_t i = 0; i < start->panels.size(); ++i) {
                const auto& row = start->panels[i];
                // The box reaches further left than the panel while its right edge stays at x + P.
                // At scale 1 it starts 104 + 4 = 108 pixels before the panel and is 548 wide.
                inside(*row.panel, row.panel->x() - static_cast<int>(1.3 * h) - 4 * s, row.panel->y(),
                       P + static_cast<int>(1.3 * h) + 4 * s, h, "start row " + std::to_string(i));
            }
            save("overlay-start-" + name);
            stage->removeLayer(start);
            start->destroy();

            auto atlas = words();
            struct Result {
                const char* picture;
                bool packUnlocked, trackUnlocked;
                int diff, current, fresh, target;
            };
            // The difference is added to 57000 for the race time: -720 gives 56280, and 1340 gives
            // 58340.
            std::vector<Result> results = {{"overlay-result-", false, true, -720, 1, 3, 3},
                                           {"overlay-result-lost-", false, false, 1340, 1, 1, 2}};
            if (scale.scale == 1) results.push_back({"overlay-result-pack-", true, false, -720, 3, 3, 3});
            for (const Result& r : results) {
                SCOPED_TRACE(r.picture);
                auto end = std::make_shared<LayerGameEnd>(
                    gui, font, atlas, window.context(), &track, tracks[1].get(), r.packUnlocked,
                    r.trackUnlocked, 57000 + r.diff, r.diff, r.current, r.fresh, r.target, false);
                stage->addLayer(end);
                bool inited = false;
                // Connected before init2(), so the signal is caught even if it fires during that
                // call.
                end->signalInited.add([&] { inited = true; });
                end->init2();
                ASSERT_TRUE(pumpUntil([&] { return inited; }));
                end->animateIn(0);
                tick(300);
                std::vector<const LayerGameEnd::Panel*> panels = {&end->panelTrophy, &end->panelTime};
                if (end->panelUnlock) panels.push_back(&*end->panelUnlock);
                for (const auto* panel : panels) {
                    inside(*panel->panel, panel->panel->x(), panel->panel->y(), panel->width, panel->height,
                           "result panel");
                    EXPECT_GE(panel->panel->y() - 10 * s, -1) << "on the screen";
                    EXPECT_LE(panel->panel->y() + panel->height, scale.height);
                }
                // The casts give the braced list one element type; without them the loop could not
                // deduce it from differing button types.
                for (const GPUSprite* button :
                     {static_cast<GPUSprite*>(end->btnMenu), static_cast<GPUSprite*>(end->btnNext),
                      static_cast<GPUSprite*>(end->btnRestart)}) {
                    EXPECT_GE(button->left(), 0);
                    EXPECT_LE(button->right(), scale.width);
                    EXPECT_GE(button->top(), 0);
                    EXPECT_LE(button->bottom(), scale.height);
                }
                save(r.picture + name);
                stage->removeLayer(end);
                end->destroy();
            }
            // Released sprites are freed while the window and its context still exist; the manager
            // and the stage follow.
            GPUSprite::freeReleased();
            manager.reset();
            stage.reset();
        }
    }
}

// A track name whose bytes are not UTF-8 (a damaged text) stands on the start overlay with a mark where each
// undecodable byte was, at every scale; the pictures go to the previews to be looked at.
TEST_F(OverlayPreviewGLTest, AnUndecodableTrackNameShowsItsMarks) {
    for (const Scale& scale : SCALES) {
        const std::string name = std::string(scale.root, 2);
        SCOPED_TRACE(name);
        Translation::reset();
        Translation::TrackNames* names = Translation::getList("TRACKS0");
        ASSERT_NE(names, nullptr);
        TrackData& track = *tracks[0];
        (*names)[static_cast<std::size_t>(track.id % 100)] = "Fl\xC3ipped \xFF\xFE"
                                                             "byte";
        GLTestWindow window(scale.width, scale.height);
        ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
        makeStage(scale, window.context());
        track.trophies = 0;
        auto start = std::make_shared<LayerGameStart>(&track, gui, car, font);
        stage->addLayer(start);
        start->animateIn(0);
        tick(70);
        save("overlay-start-undecodable-" + name);
        stage->removeLayer(start);
        start->destroy();
        GPUSprite::freeReleased();
        manager.reset();
        stage.reset();
    }
    EXPECT_FALSE(logged("Missing character: 65533"));
}
