// The race HUD drawn on llvmpipe with the shipped gui atlas and fonts over a flat race-coloured backdrop,
// at each asset scale: racing, paused, with a split ahead and one behind, and with the first track's
// tutorial. Each picture goes to the build's previews; the checks below hold for every scale: what is on
// screen lies wholly on it, and the elements that share a scene do not overlap.
#include "pages/game/LayerUI.h"

#include "Engine.h"
#include "core/GPUStage.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/TutorialBasic.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/gpu/GLTestWindow.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"

#include "HudAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {

// Edges in stage pixels, with y growing downwards. The default box, and one whose edges meet or
// cross, counts as empty; panelBox() and overlap() rely on that.
struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

Box boxOf(const GPUSprite& SPRITE) {
    return {SPRITE.left(), SPRITE.top(), SPRITE.right(), SPRITE.bottom()};
}

// The visible members' extent.
Box boxOf(const GPUSpriteGroup& GROUP) {
    // The first visible member starts the box instead of the zero default; otherwise a panel at
    // (300, 20) would get an extent reaching back to (0, 0). Hidden members are skipped, and a
    // group with none visible gives an empty box.
    Box box;
    bool first = true;
    for (const GPUSprite* sprite : GROUP.sprites) {
        if (!sprite->visible()) continue;
        const Box b = boxOf(*sprite);
        if (first) {
            box = b;
            first = false;
        } else {
            box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
                   std::max(box.bottom, b.bottom)};
        }
    }
    return box;
}

// A nine-slice panel is drawn its padding beyond its box; neighbouring boxes may share that margin.
Box panelBox(const GPUSpriteGroup& GROUP) {
    // Takes the padding off each side to get back to the box itself. An empty extent (0, 0, 0, 0)
    // becomes (p, p, -p, -p) and so stays empty for a positive padding.
    const Box b = boxOf(GROUP);
    const double p = GPUPanel9::defaultPadding;
    return {b.left + p, b.top + p, b.right - p, b.bottom - p};
}

// Strict comparisons let boxes touch: 0..10 beside 10..20 does not overlap. An empty box overlaps
// nothing, so a hidden part has to be caught by a separate check for emptiness.
bool overlap(const Box& A, const Box& B) {
    return !A.empty() && !B.empty() && A.left < B.right && B.left < A.right && A.top < B.bottom &&
           B.top < A.bottom;
}

struct Screen {
    int width, height;
    const char* name;
};

// set brings the HUD into a state; parts is called afterwards and names the boxes that must be
// filled and lie apart. The track number goes into the TrackData that the HUD is built for.
struct Scene {
    const char* name;
    int track;
    std::function<void(LayerUI&, LayerUITime&)> set;
    std::function<std::map<std::string, Box>(LayerUI&)> parts;
};

TEST(LayerUIPreviewGL, HudAtEveryScaleStaysOnScreenWithoutOverlaps) {
    const Screen screens[] = {{480, 320, "0x"}, {1136, 640, "1x"}, {2048, 1536, "2x"}};
    platform::Folders folders;
    folders.storage = std::filesystem::path(testing::TempDir()) / "hud-preview-storage";
    std::filesystem::create_directories(folders.storage);
    auto fake = std::make_unique<platform::FakeRuntime>();
    platform::FakeRuntime* runtime = fake.get();
    platform::Platform host(std::move(fake), folders);
    host.audio.fill<platform::Audio>(std::make_unique<platform::RecordingAudio>(host.tasks()));
    Engine engine;
    SoundManager sounds;
    sounds.mute(2);
    engine.sounds = &sounds;
    // The scenes advance their animations only through these tween updates, so each is measured
    // after a fixed number of them.
    auto frames = [&](int N) {
        for (int i = 0; i < N; ++i)
            host.tweens().update();
    };
    auto button = [](const GPUSpriteButton* B) { return boxOf(*B); };
    const Scene scenes[] = {
        {"racing", 1,
         [&](LayerUI& UI, LayerUITime& TIME) {
             TIME.setTime(4321);
             TIME.setLaps(2, 3);
             // WIDTH, HEIGHT and SCALE are read when the lambda runs, once the display for the
             // screen is set up, so one list of scenes serves the three sizes.
             UI.setPress(Engine::WIDTH - 84 * Engine::SCALE, Engine::HEIGHT - 86 * Engine::SCALE);
             UI.showPress(true);
             UI.notifyDrag("drag");
             frames(18);
         },
         [&](LayerUI& UI) {
             return std::map<std::string, Box>{{"panel", panelBox(*UI.panelTime)},
                                               {"pause", button(UI.btnPause)},
                                               {"restart", button(UI.btnRestart)},
                                               {"drag", boxOf(*UI.notifyDragText())},
                                               {"press", boxOf(*UI.pressIndicator)}};
         }},
        {"paused", 5,
         [&](LayerUI& UI, LayerUITime& TIME) {
             TIME.setTime(83 * 60 + 30);
             TIME.setLaps(3, 3);
             UI.paused(true);
             // The pause comes first and gets 37 updates; the click then goes straight to the
             // sound button's signal without a touch, and 18 more updates move its notice along
             // before it is measured.
             frames(37);
             UI.btnSound->signalTouchClick().dispatch(UI.btnSound);
             frames(18);
         },
         [&](LayerUI& UI) {
             return std::map<std::string, Box>{{"panel", panelBox(*UI.panelTime)},
                                               {"menu", button(UI.btnMenu)},
                                               {"sound", button(UI.btnSound)},
                                               {"restart", button(UI.btnRestart)},
                                               {"sound notice", boxOf(*UI.notifySoundText())},
                                               {"resume", boxOf(*UI.notifyResumeText())}};
         }},
        {"split", 7,
         [&](LayerUI& UI, LayerUITime& TIME) {
             TIME.setTime(2 * 3600 / 3);
             TIME.setLaps(3, 3);
             // The split ahead passes a negative time and true, and its parts include a banner
             // beside the split panel; the split behind, below, passes false and lists the split
             // panel alone.
             UI.showIntermediateLapTime(-1234, true);
             UI.notifyTime(Translation::GAME_TARGET_2, 0);
             frames(18);
         },
         [&](LayerUI& UI) {
             return std::map<std::string, Box>{
                 {"panel", panelBox(*UI.panelTime)},     {"pause", button(UI.btnPause)},
                 {"restart", button(UI.btnRestart)},     {"time notice", boxOf(*UI.notifyTimeText())},
                 {"banner", panelBox(*UI.lapLastPanel)}, {"split", panelBox(*UI.lapPanel)}};
         }},
        {"split-behind", 7,
         [&](LayerUI& UI, LayerUITime& TIME) {
             TIME.setTime(3 * 3600 / 2);
             TIME.setLaps(2, 3);
             UI.showIntermediateLapTime(61234, false);
         },
         [&](LayerUI& UI) {
             return std::map<std::string, Box>{{"panel", panelBox(*UI.panelTime)},
                                               {"pause", button(UI.btnPause)},
                                               {"restart", button(UI.btnRestart)},
                                               {"split", panelBox(*UI.lapPanel)}};
         }},
        {"tutorial", 0,
         [&](LayerUI& UI, LayerUITime& TIME) {
             TIME.setTime(0);
             TIME.setLaps(1, 2);
             UI.setPress(0.8 * Engine::WIDTH, Engine::HEIGHT - 180 * Engine::SCALE);
             UI.showPress(true);
             UI.showTutorial(0);
             frames(120);
         },
         [&](LayerUI& UI) {
             // Relies on set having called showTutorial(0) first: the cast must find a
             // TutorialBasic, since the title and the two cards are read from it.
             auto* tutorial = dynamic_cast<TutorialBasic*>(UI.tutorial());
             return std::map<std::string, Box>{
                 {"panel", panelBox(*UI.panelTime)},          {"pause", button(UI.btnPause)},
                 {"restart", button(UI.btnRestart)},          {"title", boxOf(*tutorial->_title)},
                 {"upper card", panelBox(*tutorial->_text0)}, {"lower card", panelBox(*tutorial->_text1)},
                 {"press", boxOf(*UI.pressIndicator)}};
         }},
    };

    const std::filesystem::path out = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(out);
    for (const Screen& screen : screens) {
        hud_test::Display display(screen.width, screen.height);
        // The checks speak for a scale only if its asset folder is really the one chosen; on a
        // mismatch the test stops, as the pictures would carry the wrong name.
        ASSERT_EQ(Engine::ASSETS_ROOT, std::string(screen.name) + "/");
        GLTestWindow window(screen.width, screen.height);
        ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
        // The sprite pool is static and outlives the loop body, while window, stage and atlases
        // are made anew for each screen, so it is reset before the first sprite is taken.
        GPUSprite::resetPool();
        GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, double(screen.width), double(screen.height)},
                       Engine::SCALE_STAGE);
        stage.gpuContext = window.context();
        stage.recreateContext();
        GPUManager manager(stage);
        auto gui = hud_test::guiAtlas(true);
        auto fontDF = hud_test::fontAtlas(true);
        hud_test::registerFonts(manager, gui, fontDF);
        // One opaque pixel, stretched over the whole stage below. Its layer is added before the
        // HUD's, so the HUD is drawn over it.
        auto ground = std::make_shared<GPUAtlas>("ground", nullptr,
                                                 std::make_shared<platform::Bitmap>(1, 1, false, 0xFF6E9A5A));
        ground->load();
        auto backdrop = std::make_shared<GPULayer>(ground, GPUManager::PROG_DEFAULT);
        backdrop->isUI = true;
        backdrop->addChild(GPUSprite::getInstance(ground->getTexture()))
            ->setSize(0, 0, Engine::WIDTH, Engine::HEIGHT);
        stage.addLayer(backdrop);

        for (const Scene& scene : scenes) {
            SCOPED_TRACE(std::string(screen.name) + " " + scene.name);
            TrackData track(scene.track, std::nullopt, "", 3, "", "0_0", "", std::nullopt, nullptr, nullptr,
                            nullptr, nullptr);
            auto time = std::make_shared<LayerUITime>(gui);
            auto ui = std::make_shared<LayerUI>(&track, gui, time, fontDF);
            stage.addLayer(ui);
            stage.addLayer(time);
            scene.set(*ui, *time);

            // On screen means wholly on screen.
            for (const auto& layer :
                 {std::static_pointer_cast<GPULayer>(ui), std::static_pointer_cast<GPULayer>(time)})
                for (const GPUSprite* sprite : layer->children()) {
                    // Hidden, fully transparent or zero-scaled sprites are still children of the
                    // layer but show nothing, so their place does not matter.
                    if (!sprite->visible() || sprite->alpha() == 0 || sprite->scale() == 0) continue;
                    const Box b = boxOf(*sprite);
                    // A sprite wholly outside, such as one whose left edge is at WIDTH, is passed
                    // over; only one cut by an edge fails. Half a pixel is allowed: a visible
                    // sprite ending at WIDTH + 0.4 passes, one ending at WIDTH + 3 fails.
                    if (b.bottom <= 0 || b.top >= Engine::HEIGHT || b.right <= 0 || b.left >= Engine::WIDTH)
                        continue;
                    EXPECT_TRUE(b.left >= -0.5 && b.top >= -0.5 && b.right <= Engine::WIDTH + 0.5 &&
                                b.bottom <= Engine::HEIGHT + 0.5)
                        << "sprite " << sprite->pid << " at " << b.left << "," << b.top << " .. " << b.right
                        << "," << b.bottom;
                }
            const std::map<std::string, Box> parts = scene.parts(*ui);
            for (auto a = parts.begin(); a != parts.end(); ++a) {
                // Needed beside the overlap check, which answers false for an empty box: a part
                // that had vanished would otherwise pass.
                EXPECT_FALSE(a->second.empty()) << a->first;
                // Starting after a compares each pair once: the five parts of the racing scene
                // make ten pairs.
                for (auto b = std::next(a); b != parts.end(); ++b)
                    EXPECT_FALSE(overlap(a->second, b->second)) << a->first << " and " << b->first;
            }

            // The checks above only record failures, so the picture is still drawn and written
            // when one fails, and shows the layout that failed.
            stage.draw();
            platform::RgbaImage image = window.context()->readBackBuffer();
            platform::Bitmap picture =
                platform::Bitmap::fromPixels(image.width, image.height, image.pixels, false);
            EXPECT_TRUE(platform::Png::writeFile(
                (out / ("hud-" + std::string(scene.name) + "-" + screen.name + ".png")).string(), picture));

            // Both layers leave the stage before they are destroyed, so it no longer holds them;
            // freeReleased() then deals with the released sprites before the next scene builds its
            // HUD.
            stage.removeLayer(ui);
            stage.removeLayer(time);
            ui->destroy();
            time->destroy();
            GPUSprite::freeReleased();
        }
        stage.removeLayer(backdrop);
        backdrop->destroy();
        // The platform is shared by the screens, so tweens left over from this one would otherwise
        // run on in the next screen's updates, after their layers were destroyed.
        host.tweens().clear();
    }
    (void)runtime;
}

} // namespace
