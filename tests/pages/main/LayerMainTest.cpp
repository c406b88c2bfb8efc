// The main menu's scene layer over in-memory atlases with known frames: the homes and the draw order, the
// fly-in with its touch gate, the fly-out, the press feedback, the sound cycle with its toast, and the
// games-service pop-out.
#include "pages/main/LayerMain.h"

#include "core/GPUFont.h"
#include "core/GPUSpriteTransformed.h"
#include "core/GPUText.h"
#include "pages/GPUSpriteButton.h"
#include "pages/main/FlyPath.h"
#include "pages/main/MainMenuFixture.h"
#include "platform/store/KeyValueStore.h"

#include <cmath>
#include <tuple>

namespace {

using main_menu_test::MainMenuFixture;

// Makes a loaded atlas over a blank bitmap. The pictures all sit at (0, 0) and overlap, which does
// no harm because the tests compare names, sizes and texture handles, not pixels.
std::shared_ptr<GPUAtlas> atlasOf(const std::string& ID,
                                  const std::vector<std::tuple<std::string, int, int>>& PICTURES) {
    auto atlas = std::make_shared<GPUAtlas>(ID, nullptr, std::make_shared<platform::Bitmap>(512, 512));
    atlas->load();
    for (const auto& [name, w, h] : PICTURES)
        atlas->addTexture(name, 0, 0, w, h, NAN, NAN, NAN, NAN);
    return atlas;
}

class LayerMainTest : public MainMenuFixture {
protected:
    // The base set-up comes first because the stage and the font manager used here are made there.
    // The picture sizes matter: fly points and touch points are worked out from them, so a changed
    // size shifts the numbers in the tests.
    void SetUp() override {
        MainMenuFixture::SetUp();
        mainAtlas = atlasOf("main", {{"shadow", 176, 88},
                                     {"logo0", 300, 90},
                                     {"logo1", 300, 90},
                                     {"btnSound0", 160, 80},
                                     {"btnSound1", 160, 80},
                                     {"btnSound2", 160, 80},
                                     {"btnSettings", 160, 80},
                                     {"btnGPlus", 80, 80},
                                     {"btnController", 80, 80},
                                     {"btnLead", 80, 80},
                                     {"btnAch", 80, 80}});
        fontAtlas = atlasOf("font_main", {{"btnPlay", 360, 360}});
        dfAtlas = std::make_shared<GPUAtlas>("fontDF", nullptr, std::make_shared<platform::Bitmap>(512, 512));
        dfAtlas->load();
        // The toast's letters come from this font, so it is registered before a test can tap the
        // sound button.
        manager->addFont(std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, dfAtlas->getTexture(), 1));
        layer = std::make_shared<LayerMain>(mainAtlas, fontAtlas, dfAtlas);
        stage->addLayer(layer);
    }
    // In and idle, the quads computed so the isometric buttons hit where they are drawn.
    void settle() {
        // 60 frames cover the whole fly-in: touches open at frame 49 and the title words land 11
        // frames later.
        layer->animateIn(0.2);
        frames(60);
        stage->draw();
    }
    std::shared_ptr<GPUAtlas> mainAtlas, fontAtlas, dfAtlas;
    std::shared_ptr<LayerMain> layer;
    // Middles of the drawn shapes at their homes: the play diamond, the sound and settings blocks.
    static constexpr double PLAY_X = 525, PLAY_Y = 338, SOUND_X = 832, SOUND_Y = 285, SETTINGS_X = 732,
                            SETTINGS_Y = 235;
};

// Homes are for the fixture's 960 x 640 screen and are set by the constructor, before any
// animation. The two pop-out buttons wait at y = 700, below the bottom edge, and the sign-in and
// games-service buttons share one place because one stands in for the other.
TEST_F(LayerMainTest, HomesAndDrawOrder) {
    struct Home {
        const char* name;
        const GPUSprite* sprite;
        double x, y;
    };
    const Home homes[] = {
        {"play", layer->btnPlay, 220, 185},
        {"play shadow", layer->shadowPlay, 210, 205},
        {"second word", layer->logo1, 130, 305},
        {"first word", layer->logo0, 44, 265},
        {"sound", layer->btnSound, 752, 245},
        {"sound shadow", layer->shadowSound, 742, 265},
        {"settings", layer->btnSettings, 652, 195},
        {"settings shadow", layer->shadowSettings, 642, 215},
        {"sign-in (centre)", layer->btnGPlus, 900, 580},
        {"games service", layer->btnController, 900, 580},
        {"leaderboards, below the screen", layer->btnLead, 900, 700},
        {"achievements, left of it", layer->btnAch, 810, 700},
    };
    for (const Home& h : homes) {
        SCOPED_TRACE(h.name);
        EXPECT_DOUBLE_EQ(h.sprite->x(), h.x);
        EXPECT_DOUBLE_EQ(h.sprite->y(), h.y);
    }
    EXPECT_DOUBLE_EQ(layer->btnPlay->scale(), 1.2);
    EXPECT_DOUBLE_EQ(layer->shadowPlay->scale(), 3.5);
    EXPECT_DOUBLE_EQ(layer->logo0->rotation(), LayerMain::LOGO_ROTATION);
    EXPECT_TRUE(layer->btnPlay->transformImage);
    EXPECT_FALSE(layer->btnSound->transformImage);
    // The fixture puts the sound mode at 2 before the layer is made, and the button takes its
    // picture from that mode.
    EXPECT_EQ(layer->btnSound->texture(), mainAtlas->getTexture("btnSound2")) << "the stored mode";
    EXPECT_TRUE(layer->isUI);
    EXPECT_FALSE(layer->touchable);

    // The round buttons first; the scene joins with the first fly-in, once.
    const std::vector<GPUSprite*> round{layer->btnGPlus, layer->btnController, layer->btnLead, layer->btnAch};
    EXPECT_EQ(layer->children(), round);
    // The second call checks that the scene is not added twice: a repeat would lengthen the child
    // list and raise the channel counts below.
    layer->animateIn(0);
    layer->animateIn(0);
    std::vector<GPUSprite*> order = round;
    for (GPUSprite* s :
         std::vector<GPUSprite*>{layer->shadowSettings, layer->shadowSound, layer->shadowPlay, layer->logo0,
                                 layer->logo1, layer->btnSound, layer->btnSettings, layer->btnPlay})
        order.push_back(s);
    EXPECT_EQ(layer->children(), order);
    // Four round buttons and eight scene sprites make twelve; play alone is on channel 1, which
    // leaves eleven on channel 0.
    EXPECT_EQ(layer->channelCount(0), 11);
    EXPECT_EQ(layer->channelCount(1), 1);
    EXPECT_EQ(layer->btnPlay->channel, 1);
}

// Follows one fly-in frame by frame: 11 + 1 + 17 + 19 + 1 = 49. The gate opens at (0.2 + 0.6) * 60
// = 48 frames plus one, so the frame before is checked as closed and the next as open.
TEST_F(LayerMainTest, FlyInStartsOffScreenTakesNoTouchForFortyEightFramesThenOpens) {
    int animatedIn = 0, plays = 0;
    layer->signalAnimatedIn.add([&] { ++animatedIn; });
    layer->signalPlayClick.add([&] { ++plays; });
    layer->animateIn(0.2);
    // At once at its fly point; a shadow at its button's.
    auto from = [](const GPUSprite* GUIDE, int DIRECTION, double X0, double Y0) {
        return FlyPath::getPoint(DIRECTION, X0, Y0, GUIDE->frame().width, GUIDE->frame().height);
    };
    const FlyPath::Point play = from(layer->btnPlay, FlyPath::UP_RIGHT, 220, 185);
    EXPECT_EQ((FlyPath::Point{layer->btnPlay->x(), layer->btnPlay->y()}), play);
    EXPECT_EQ((FlyPath::Point{layer->shadowPlay->x(), layer->shadowPlay->y()}), play);
    const FlyPath::Point sound = from(layer->btnSound, FlyPath::DOWN_RIGHT, 752, 245);
    // The shadow shares its button's fly point and does not get one from its own home. From (752,
    // 245) down-right to x = 970 is 218 across and 109 down, so both start at (970, 354); the
    // shadow's home (742, 265) would have given (970, 379).
    EXPECT_EQ((FlyPath::Point{layer->shadowSound->x(), layer->shadowSound->y()}), sound);
    EXPECT_EQ((FlyPath::Point{layer->logo1->x(), layer->logo1->y()}),
              from(layer->logo1, FlyPath::DOWN_LEFT, 130, 305));
    EXPECT_EQ((FlyPath::Point{layer->logo0->x(), layer->logo0->y()}),
              from(layer->logo0, FlyPath::UP_RIGHT, 44, 265));
    EXPECT_EQ(layer->btnGPlus->scale(), 0);

    frames(11);
    EXPECT_EQ(played(SoundManager::SWOOSH_0), 0);
    frames(1);
    EXPECT_EQ(played(SoundManager::SWOOSH_0), 1) << "after the delay's 12 frames";
    // Held through its delay: the first word leaves its point after 30 frames.
    frames(17);
    EXPECT_EQ(layer->logo0->x(), from(layer->logo0, FlyPath::UP_RIGHT, 44, 265).x);
    EXPECT_NE(layer->btnPlay->x(), play.x);
    frames(48 - 29);
    // Drawing brings the hit shapes up to date, so the taps that follow are refused by the closed
    // gate and not by stale positions.
    stage->draw();
    EXPECT_FALSE(layer->touchable);
    tap(PLAY_X, PLAY_Y);
    tap(SOUND_X, SOUND_Y);
    EXPECT_EQ(plays, 0);
    // The mode is still the fixture's 2, which shows the tap on the sound button did not cycle it.
    EXPECT_EQ(sounds->mute(), 2);
    EXPECT_EQ(animatedIn, 0);
    frames(1);
    EXPECT_TRUE(layer->touchable) << "49 frames after the fly-in began";
    EXPECT_EQ(animatedIn, 1);
    // The buttons are home by then; the title words land 11 frames later.
    EXPECT_DOUBLE_EQ(layer->btnPlay->x(), 220);
    EXPECT_DOUBLE_EQ(layer->btnSettings->y(), 195);
    EXPECT_DOUBLE_EQ(layer->btnAch->scale(), 1);
    EXPECT_NE(layer->logo0->y(), 265);
    frames(11);
    EXPECT_DOUBLE_EQ(layer->logo0->y(), 265);
    stage->draw();
    tap(PLAY_X, PLAY_Y);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(played(SoundManager::CLICK_0), 1);
}

// Counts the fly-out as 1 + 23 + 1 = 25 frames: 0.4 seconds are 24, and the callback comes one
// frame after the sprites have arrived.
TEST_F(LayerMainTest, FlyOutDropsTheToastAndTouchesAtOnceAndCompletesAfterTwentyFiveFrames) {
    settle();
    tap(SOUND_X, SOUND_Y);
    ASSERT_NE(layer->toast, nullptr);
    // The tap above moved the mode from 2 to 0, which is silent. Without going back to 2 the
    // swoosh expected below would not be heard.
    sounds->mute(2);
    int done = 0;
    layer->animateOut(0, [&] { ++done; });
    EXPECT_EQ(layer->toast, nullptr);
    // Channel 2 holds the toast's letters, so a count of zero shows that the sprites went too, not
    // only the pointer.
    EXPECT_EQ(layer->channelCount(2), 0);
    EXPECT_FALSE(layer->touchable);
    frames(1);
    EXPECT_EQ(played(SoundManager::SWOOSH_1), 1) << "as the first word starts out";
    frames(23);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(layer->btnGPlus->scale(), 0);
    // Gone along the slope: play and the first word down-left, the blocks up-left.
    auto to = [](const GPUSprite* S, int DIRECTION, double X0, double Y0) {
        return FlyPath::getPoint(DIRECTION, X0, Y0, S->frame().width, S->frame().height);
    };
    EXPECT_EQ((FlyPath::Point{layer->shadowPlay->x(), layer->shadowPlay->y()}),
              to(layer->btnPlay, FlyPath::DOWN_LEFT, 220, 185));
    // Sprites leave on the side opposite to the one they came from, so they cross the screen in
    // one direction: this word flew in from down-left and goes out up-right.
    EXPECT_EQ((FlyPath::Point{layer->logo1->x(), layer->logo1->y()}),
              to(layer->logo1, FlyPath::UP_RIGHT, 130, 305));
    EXPECT_EQ((FlyPath::Point{layer->btnSettings->x(), layer->btnSettings->y()}),
              to(layer->btnSettings, FlyPath::UP_LEFT, 652, 195));
    frames(1);
    EXPECT_EQ(done, 1);
    // Further frames check that the callback is not called a second time.
    frames(30);
    EXPECT_EQ(done, 1);
}

// The fly-out begins at frame 10, before the fly-in could report at 49, and the layer is destroyed
// 5 frames into it, before the fly-out could report at 25. The 60 frames that follow outlast both,
// so a timer left behind would raise one of the counters.
TEST_F(LayerMainTest, DestroyedMidFlightNothingRunsLater) {
    int done = 0, animatedIn = 0;
    layer->signalAnimatedIn.add([&] { ++animatedIn; });
    layer->animateIn(0.2);
    frames(10);
    layer->animateOut(0, [&] { ++done; });
    frames(5);
    stage->removeLayer(layer);
    layer->destroy();
    frames(60);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(animatedIn, 0);
    // A layer that never flew in hands back the scene it had not added.
    auto unused = std::make_shared<LayerMain>(mainAtlas, fontAtlas, dfAtlas);
    // destroy() must also cope with scene sprites that were made but not yet added as children,
    // since they join only with the first fly-in.
    unused->destroy();
    EXPECT_EQ(unused->numChildren, 0);
}

// A press moves the block 10 pixels down, 195 to 205, and the way back is just as long; both are
// over within 12 frames. Sliding off lifts it while the touch is still down, so the later release
// finds nothing pressed.
TEST_F(LayerMainTest, PressLowersABlockAndReleaseOrSlidingOffLiftsItBack) {
    settle();
    int settings = 0;
    layer->signalSettingsClick.add([&] { ++settings; });
    // The touch point is the middle of the 160 x 80 picture at its home: 652 + 80 and 195 + 40.
    stage->onTouch("mouseDown", SETTINGS_X, SETTINGS_Y);
    frames(12);
    EXPECT_DOUBLE_EQ(layer->btnSettings->y(), 205);
    stage->onTouch("mouseMove", 100, 600);
    frames(12);
    EXPECT_DOUBLE_EQ(layer->btnSettings->y(), 195);
    stage->onTouch("mouseUp", 100, 600);
    EXPECT_EQ(settings, 0) << "slid off: no click";
    stage->draw();
    tap(SETTINGS_X, SETTINGS_Y);
    EXPECT_EQ(settings, 1);
    // One click sound for two presses: the press that slid off made none.
    EXPECT_EQ(played(SoundManager::CLICK_0), 1);
    // Outside the diamond but inside the picture's box: the corner of the block's image.
    tap(652 + 5, 195 + 5);
    EXPECT_EQ(settings, 1);
}

// Modes run 2, 0, 1, 2. The click sounds before the mode changes, so it follows the old mode:
// leaving 2 is heard, leaving 0 is not, leaving 1 is heard again, which gives the totals 1, 1, 2.
TEST_F(LayerMainTest, SoundCyclesTheModesWithAToastEachAndStoresTheMode) {
    settle();
    struct Step {
        int mode;
        const char* texture;
        std::size_t glyphs; // letters of the toast, blanks left out
        int clicks;         // click sounds heard so far
    };
    // From music and effects: silent (the click before it is heard), effects only (its click is not:
    // the mode was silent), music and effects again.
    const Step steps[] = {{0, "btnSound0", 4, 1}, {1, "btnSound1", 16, 1}, {2, "btnSound2", 18, 2}};
    GPUText* previous = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        tap(SOUND_X, SOUND_Y);
        EXPECT_EQ(sounds->mute(), s.mode);
        EXPECT_EQ(layer->btnSound->texture(), mainAtlas->getTexture(s.texture));
        EXPECT_EQ(played(SoundManager::CLICK_0), s.clicks);
        // An assertion and not an expectation, because the following lines dereference the toast.
        ASSERT_NE(layer->toast, nullptr);
        EXPECT_EQ(layer->toast->sprites.size(), s.glyphs);
        EXPECT_EQ(layer->channelCount(2), static_cast<int>(s.glyphs)) << "the old toast went at once";
        EXPECT_EQ(layer->toast->y(), -90);
        // A second store opened on the same folder reads the value back, so this checks what was
        // saved and not what the sound manager remembers.
        EXPECT_EQ(platform::store::KeyValueStore(folders.storage, "skid-loop").getInt("mute"), s.mode)
            << "stored for the next start";
        previous = layer->toast;
        // Five frames are fewer than the 18 a toast needs to come down, so the next tap has to
        // replace one that is still moving.
        frames(5);
    }
    // Down, held for two seconds, up again and gone.
    EXPECT_NE(previous, nullptr);
    // With the 5 frames at the end of the loop this makes 18 since the last tap, when the toast
    // has come down from -90 to 20.
    frames(13);
    EXPECT_DOUBLE_EQ(layer->toast->y(), 20);
    EXPECT_DOUBLE_EQ(layer->toast->x(), 960 - 320);
    // The two seconds run from the tap and include the way down: 120 frames and 18 for the way up
    // make 138. 18 have passed, and one is kept back to see the toast still there on the last
    // frame before it goes.
    frames(120 + 18 - 18 - 1);
    ASSERT_NE(layer->toast, nullptr);
    frames(1);
    EXPECT_EQ(layer->toast, nullptr);
    EXPECT_EQ(layer->channelCount(2), 0);
}

// Opening swaps the places: the games-service button goes down to 700 and the two others come up
// to 580. During a move neither side takes touches, 37 frames when opening and 34 when closing,
// and each wait is checked one frame early and then on time.
TEST_F(LayerMainTest, PopOutOpensAndClosesAndAnyOtherTouchClosesIt) {
    layer->showGameCenter(true);
    EXPECT_FALSE(layer->btnGPlus->visible());
    EXPECT_TRUE(layer->btnController->visible());
    settle();
    int boards = 0, achievements = 0, plays = 0;
    layer->signalLeaderboardsClick.add([&] { ++boards; });
    layer->signalAchievementsClick.add([&] { ++achievements; });
    layer->signalPlayClick.add([&] { ++plays; });

    tap(900, 580);
    EXPECT_TRUE(layer->controllerOpen());
    EXPECT_FALSE(layer->btnLead->touchable);
    frames(36);
    EXPECT_FALSE(layer->btnController->touchable);
    frames(1);
    EXPECT_TRUE(layer->btnLead->touchable) << "37 frames after opening";
    EXPECT_DOUBLE_EQ(layer->btnController->y(), 700);
    EXPECT_DOUBLE_EQ(layer->btnLead->y(), 580);
    EXPECT_DOUBLE_EQ(layer->btnAch->y(), 580);
    // Had the repeated value started the opening again, the button would have stopped taking
    // touches for another 37 frames.
    layer->controller(true);
    EXPECT_TRUE(layer->btnLead->touchable) << "the value it has already does nothing";

    // A touch on play closes the pop-out and presses play.
    stage->onTouch("mouseDown", PLAY_X, PLAY_Y);
    EXPECT_FALSE(layer->controllerOpen());
    frames(12);
    EXPECT_DOUBLE_EQ(layer->btnPlay->y(), 195);
    // Sliding off before the release keeps this touch from counting as a click on play.
    stage->onTouch("mouseMove", 10, 10);
    stage->onTouch("mouseUp", 10, 10);
    EXPECT_EQ(plays, 0);
    frames(33 - 12);
    EXPECT_FALSE(layer->btnController->touchable);
    frames(1);
    EXPECT_TRUE(layer->btnController->touchable) << "34 frames after closing";
    EXPECT_DOUBLE_EQ(layer->btnController->y(), 580);
    EXPECT_DOUBLE_EQ(layer->btnLead->y(), 700);

    // Leaderboards and achievements close it, then ask for their screen.
    for (int* count : {&boards, &achievements}) {
        tap(900, 580);
        // Exactly the time until the two buttons take touches; a tap one frame sooner would be
        // ignored.
        frames(37);
        tap(count == &boards ? 900 : 810, 580);
        EXPECT_FALSE(layer->controllerOpen());
        EXPECT_EQ(*count, 1);
        // Lets the closing finish, so the second pass can open the pop-out again.
        frames(34);
    }
    // A sum of two shows that neither button also raised the other's signal.
    EXPECT_EQ(boards + achievements, 2);
}

} // namespace
