// The race HUD and its clock over the recording stage, with the shipped gui table and fonts, the fake
// runtime's tweens and a recording audio backend: the clock and split tables, the pause and resume
// timeline, the notices, the sound cycle, the press indicator, the tutorial it hosts, and the page switch
// inside the menu button's own click.
#include "pages/game/LayerUI.h"

#include "Engine.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/PageFactory.h"
#include "pages/game/LayerUITime.h"
#include "pages/game/TutorialBasic.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"
#include "sound/SoundManager.h"
#include "support/StageFixture.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"

#include "HudAssets.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

// The race page as far as the HUD sees it: it owns both layers and answers the menu by opening the track
// grid, which destroys it inside the click.
class HudPage : public PageBase {
public:
    // The page shares ownership of both layers with the fixture. Once a test resets its own `ui`
    // and `time`, the page holds the last lasting references, so destroying the page ends the
    // layers.
    HudPage(GPUStage& STAGE, std::shared_ptr<LayerUI> UI, std::shared_ptr<LayerUITime> TIME)
        : PageBase("game"), hudStage(&STAGE), ui(std::move(UI)), time(std::move(TIME)) {}
    // The layers go in with the HUD first and the clock second, the same order `build` uses.
    // Completion is dispatched last, when the layers are on the stage and the menu handler is
    // connected.
    void init(std::function<void()> ON_COMPLETE) override {
        PageBase::init(std::move(ON_COMPLETE));
        hudStage->addLayer(ui);
        hudStage->addLayer(time);
        // The handler captures nothing: setPage destroys this page and its HUD while the handler
        // is still running, so a captured `this` would dangle.
        ui->signalMenu.add([] { Engine::instance->setPage(PageFactory::make("tracks")); });
        signalComplete.dispatch();
    }
    // Records the argument instead of leaving the page, so a test can count the calls and see
    // their values.
    void endRace(int TROPHIES) override { ended.push_back(TROPHIES); }
    // Layers leave the stage before they are destroyed, and the references are dropped after that.
    // Both pointers are empty afterwards, so a second call would dereference null.
    void destroy() override {
        hudStage->removeLayer(ui);
        hudStage->removeLayer(time);
        ui->destroy();
        time->destroy();
        ui.reset();
        time.reset();
        PageBase::destroy();
    }
    GPUStage* hudStage;
    std::shared_ptr<LayerUI> ui;
    std::shared_ptr<LayerUITime> time;
    std::vector<int> ended;
};

// Builds the surroundings the HUD needs: platform, audio, engine, sounds and fonts. Tests call
// `build` for a track, move time with `frames`, touch with `tap`, then read the public members of
// the layers. Tween time and the runtime's clock are separate: `frames` steps the tweens, while
// `runtime->advanceTime` moves the clock in milliseconds.
class LayerUITest : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        display = std::make_unique<hud_test::Display>(1136, 640);
        platform::Folders folders;
        folders.application = std::filesystem::path(testing::TempDir()) / "hud-app";
        folders.storage = std::filesystem::path(testing::TempDir()) / "hud-storage";
        std::filesystem::create_directories(folders.storage);
        auto fake = std::make_unique<platform::FakeRuntime>();
        // The raw pointer is taken before the move, since the platform owns the runtime from the
        // next line on. The recording audio below is handled the same way.
        runtime = fake.get();
        host = std::make_unique<platform::Platform>(std::move(fake), folders);
        // The audio backend works on the platform's task queue, so the platform has to exist
        // first.
        auto recording = std::make_unique<platform::RecordingAudio>(host->tasks());
        audio = recording.get();
        host->audio.fill<platform::Audio>(std::move(recording));
        engine = std::make_unique<Engine>();
        // What the manager wants to persist lands in `stored`, where the sound cycle test reads it
        // back under the key "mute".
        sounds = std::make_unique<SoundManager>(
            [this](const std::string& KEY, int VALUE) { stored[KEY] = VALUE; });
        // Start in the last mode of the cycle, so the first tap on the sound button wraps round to
        // 0.
        sounds->mute(2);
        sounds->appMuted(false);
        sounds->appActive(true);
        engine->sounds = sounds.get();
        gui = hud_test::guiAtlas(false);
        fontDF = hud_test::fontAtlas(false);
        hud_test::registerFonts(*manager, gui, fontDF);
    }
    // The layers go first, while the stage, atlases and tweens still exist; a test that handed
    // them to a page has already emptied the pointers, hence the checks. The engine goes before
    // the sound manager because it keeps a raw pointer to it, and the platform outlasts both.
    void TearDown() override {
        if (ui) ui->destroy();
        if (time) time->destroy();
        ui.reset();
        time.reset();
        StageFixture::TearDown();
        engine.reset();
        sounds.reset();
        host.reset();
        PageFactory::reset();
        display.reset();
    }
    // The HUD gets a raw pointer to `track`, and calling this again replaces that track. A test
    // that builds twice must therefore first take the old layers off the stage and destroy them.
    void build(int TRACK_ID) {
        track = std::make_unique<TrackData>(TRACK_ID, std::nullopt, "", 3, "", "0_0", "", std::nullopt,
                                            nullptr, nullptr, nullptr, nullptr);
        // The clock layer comes first because the HUD's constructor takes it.
        time = std::make_shared<LayerUITime>(gui);
        ui = std::make_shared<LayerUI>(track.get(), gui, time, fontDF);
        stage->addLayer(ui);
        stage->addLayer(time);
    }
    // One update is one frame, and 60 of them make a second in the timings below: a two second
    // split is gone after 120. A count of zero or less runs none.
    void frames(int N) {
        for (int i = 0; i < N; ++i)
            host->tweens().update();
    }
    // Press and release come at the same point with no frame between, so a transition that the
    // press starts has not moved yet at the release.
    void tap(double X, double Y) {
        stage->onTouch("mouseDown", X, Y);
        stage->onTouch("mouseUp", X, Y);
    }
    // Counts from the start of the test, matching the end of the path so that the folder does not
    // matter. Tests that care about a single action compare with an earlier count.
    int plays(const std::string& ID) const {
        int n = 0;
        for (const auto& playback : audio->playbacks())
            n += playback.path.ends_with(SoundManager::effectFile(ID));
        return n;
    }
    GPUFont& font(const std::string& ID) { return *manager->getFont(ID); }
    // The notices shown: at most one may be.
    std::vector<std::string> notices() const {
        // The time and sound notices exist only while shown, so their pointers tell. The drag
        // notice is a lasting text that is switched by its visibility. The order here is fixed,
        // which lets tests compare whole lists.
        std::vector<std::string> shown;
        if (ui->notifyTimeText()) shown.push_back("time");
        if (ui->notifySoundText()) shown.push_back("sound");
        if (ui->notifyDragText()->visible()) shown.push_back("drag");
        return shown;
    }
    bool inLayer(const GPUSpriteGroup& GROUP) const {
        for (const GPUSprite* sprite : GROUP.sprites)
            if (sprite->layer != ui.get()) return false;
        // An empty group counts as not in the layer; otherwise a tutorial without sprites would
        // pass the check.
        return !GROUP.sprites.empty();
    }

    std::unique_ptr<hud_test::Display> display;
    // Borrowed from `host`, like `audio` below; both dangle once the platform is reset.
    platform::FakeRuntime* runtime = nullptr;
    std::unique_ptr<platform::Platform> host;
    platform::RecordingAudio* audio = nullptr;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<SoundManager> sounds;
    std::map<std::string, int> stored;
    std::shared_ptr<GPUAtlas> gui, fontDF;
    // Declared before the layers, so it outlives the HUD that points to it: members are destroyed
    // in reverse order.
    std::unique_ptr<TrackData> track;
    std::shared_ptr<LayerUITime> time;
    std::shared_ptr<LayerUI> ui;
};

TEST_F(LayerUITest, ClockAndLapCounterSwapOnlyTheirDigits) {
    build(5);
    ASSERT_EQ(time->txtTime->sprites.size(), 7u);
    ASSERT_EQ(time->txtLaps->sprites.size(), 3u);
    const std::vector<double> xs = {time->txtTime->sprites[0]->x(), time->txtTime->sprites[6]->x()};
    // A second is 60 frames and a tenth is 6. 3599 is 59 s and 59 frames, and 59 / 6 gives the 9
    // tenths of 00:59.9. 360000 frames are 100 minutes, one more than two digits can hold, so the
    // clock wraps to zero.
    struct Case {
        std::uint32_t frames;
        std::u16string clock;
    } cases[] = {
        {0, u"00:00.0"}, {3599, u"00:59.9"}, {3600, u"01:00.0"}, {360000, u"00:00.0"}, {359999, u"99:59.9"}};
    for (const Case& c : cases) {
        time->setTime(c.frames);
        EXPECT_EQ(hud_test::shown(*time->txtTime, font(LayerUITime::FONT_BLUE)), c.clock) << c.frames;
    }
    EXPECT_EQ(time->txtTime->sprites[0]->x(), xs[0]) << "positions stay";
    EXPECT_EQ(time->txtTime->sprites[6]->x(), xs[1]);
    // Only a glyph whose picture changes is uploaded again.
    time->setTime(6);
    // Clears the dirty flags left by the previous change, so whatever is dirty below comes from
    // the next setTime. Frames 6 and 7 both read 0.1 s, so no glyph changes.
    time->prepare();
    time->setTime(7);
    for (const GPUSprite* glyph : time->txtTime->sprites)
        EXPECT_FALSE(glyph->dirty);
    // 12 frames are 0.2 s: the tenths at index 6 are the one glyph that differs from 0.1 s.
    time->setTime(12);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_EQ(time->txtTime->sprites[i]->dirty, i == 6) << i;
    // The template has one digit for each number, so lap 12 shows its last digit, 2.
    time->setLaps(12, 3);
    EXPECT_EQ(hud_test::shown(*time->txtLaps, font(LayerUITime::FONT_RED)), u"2/3");
    time->setLaps(1, 2);
    EXPECT_EQ(hud_test::shown(*time->txtLaps, font(LayerUITime::FONT_RED)), u"1/2");
}

TEST_F(LayerUITest, ATemplateCharacterWithoutItsGlyphShortensTheListAndNothingReadsPastIt) {
    // A clock font with digits only: ":" and "." make no sprites.
    auto digits = std::make_shared<pugi::xml_document>();
    std::string xml =
        "<font><info face=\"d\" size=\"20\" padding=\"0,0,0,0\"/><common lineHeight=\"24\"/><chars>";
    // Ten glyphs side by side, 18 wide: the 7 sits at x = 126. With no entry for ":", "." or "/",
    // layout skips those characters.
    for (int c = '0'; c <= '9'; ++c)
        xml += "<char id=\"" + std::to_string(c) + "\" x=\"" + std::to_string((c - '0') * 18) +
               "\" y=\"0\" width=\"18\" height=\"24\" xoffset=\"0\" yoffset=\"0\" xadvance=\"18\"/>";
    digits->load_string((xml + "</chars></font>").c_str());
    // Registered under the ids of the shipped fonts and before `build`, because the layers lay out
    // their templates when they are constructed.
    manager->addFont(
        std::make_shared<GPUFont>(LayerUITime::FONT_BLUE, digits, gui->getTexture("font_20_blue")));
    manager->addFont(
        std::make_shared<GPUFont>(LayerUITime::FONT_RED, digits, gui->getTexture("font_20_red")));
    build(5);
    // "00:00.0" keeps five of its seven characters and "0/0" two of its three, so template indices
    // no longer match sprite indices.
    ASSERT_EQ(time->txtTime->sprites.size(), 5u);
    ASSERT_EQ(time->txtLaps->sprites.size(), 2u);
    time->setTime(3599);
    // The lap goes to index 0 and shows 4. The total belongs to index 2, which the two-sprite list
    // does not have, so the sprite at index 1 keeps the template's 0.
    time->setLaps(4, 5);
    EXPECT_EQ(hud_test::shown(*time->txtTime, font(LayerUITime::FONT_BLUE)).substr(0, 2), u"00");
    EXPECT_EQ(hud_test::shown(*time->txtLaps, font(LayerUITime::FONT_RED)), u"40") << "index 2 has no sprite";
}

TEST_F(LayerUITest, SplitShowsSignedDifferenceInGreenAheadAndRedOtherwiseForTwoSeconds) {
    build(5);
    // Sign, minute, colon, two digits of seconds, point and three digits of milliseconds: nine
    // glyphs.
    ASSERT_EQ(ui->lapTxt->sprites.size(), 9u);
    // Differences are in milliseconds: 75500 is 1 min 15.5 s. Zero counts as not ahead, so it gets
    // "+" and red. Minutes stop at 9 while the rest stays exact: 615000 is 10:15.000 and shows
    // 9:15.000. The smallest int has no positive counterpart in an int, so its magnitude needs a
    // wider or unsigned type; 2147483648 ms leaves 23.648 s past the full minutes.
    struct Case {
        int diff;
        std::u16string text;
        int colour;
    } cases[] = {{-1234, u"\u22120:01.234", GPUText::GREEN},
                 {0, u"+0:00.000", GPUText::RED},
                 {75500, u"+1:15.500", GPUText::RED},
                 {615000, u"+9:15.000", GPUText::RED},
                 {-2147483647 - 1, u"\u22129:23.648", GPUText::GREEN}};
    for (const Case& c : cases) {
        ui->showIntermediateLapTime(c.diff, false);
        EXPECT_EQ(hud_test::shown(*ui->lapTxt, font("fontDF")), c.text) << c.diff;
        for (const GPUSprite* glyph : ui->lapTxt->sprites)
            EXPECT_EQ(glyph->variable(), c.colour) << c.diff;
        EXPECT_TRUE(ui->lapPanel->sprites.front()->visible());
        EXPECT_FALSE(ui->lapLastPanel->sprites.front()->visible()) << "not the last lap";
    }
    EXPECT_EQ(plays(SoundManager::LAST_LAP), 0);
    // Pictures in one draw, texts in a second; the clock in one of its own.
    const std::size_t before = count("drawTriangles");
    stage->draw();
    EXPECT_EQ(count("drawTriangles") - before, 3u);
    ui->hideIntermediateLapTime();
    ui->showIntermediateLapTime(500, true);
    EXPECT_TRUE(ui->lapLastPanel->sprites.front()->visible());
    EXPECT_EQ(plays(SoundManager::LAST_LAP), 1);
    // Checked one frame before the end and at the end, 119 + 1 = 120, so a timer that is off by
    // one in either direction fails.
    frames(119);
    EXPECT_TRUE(ui->lapPanel->sprites.front()->visible());
    frames(1);
    EXPECT_FALSE(ui->lapPanel->sprites.front()->visible());
    EXPECT_FALSE(ui->lapLastPanel->sprites.front()->visible());
    // A hide cancels the pending one: the next split gets its full two seconds.
    ui->showIntermediateLapTime(1, false);
    frames(60);
    ui->hideIntermediateLapTime();
    ui->showIntermediateLapTime(2, false);
    // Had the first split's timer survived, it would have fired 60 frames into this one, well
    // before the check.
    frames(119);
    EXPECT_TRUE(ui->lapPanel->sprites.front()->visible());
}

// The split is laid out once and its glyphs swapped: each must land where a layout of the text it shows
// would put it (a "+" swapped into the hyphen's place once sat a third of a line low, over the first digit).
TEST_F(LayerUITest, SplitGlyphsSitWhereALayoutOfTheirTextPutsThem) {
    build(5);
    GPUText& split = *ui->lapTxt;
    // Both signs, zero, and values that change every digit place: 86420 reads +1:26.420 and
    // -599999 reads 9:59.999 with the minus sign.
    for (int diff : {-1234, 1234, 0, 86420, -599999}) {
        SCOPED_TRACE(diff);
        ui->showIntermediateLapTime(diff, false);
        const std::u16string text = hud_test::shown(split, font("fontDF"));
        ASSERT_EQ(text.find(u'?'), std::u16string::npos) << "every glyph known";
        // The reference is laid out from scratch in the same box, size and alignment, then moved
        // to the split's position so that the edges can be compared directly.
        GPUText* fresh = font("fontDF").getText(split.width, split.height, text, GPUText::SIZE_20, "center",
                                                "center", false, 0, 0, 1);
        fresh->x(split.x());
        fresh->y(split.y());
        ASSERT_EQ(fresh->sprites.size(), split.sprites.size());
        for (std::size_t i = 0; i < split.sprites.size(); ++i) {
            const GPUSprite &a = *split.sprites[i], &b = *fresh->sprites[i];
            EXPECT_EQ(a.texture(), b.texture()) << i;
            EXPECT_NEAR(a.left(), b.left(), 1e-6) << i;
            EXPECT_NEAR(a.top(), b.top(), 1e-6) << i;
            EXPECT_NEAR(a.right(), b.right(), 1e-6) << i;
            EXPECT_NEAR(a.bottom(), b.bottom(), 1e-6) << i;
        }
        fresh->destroy();
    }
}
TEST_F(LayerUITest, PauseAndResumeLeaveTouchRoutingForTheirTransitions) {
    build(5);
    const double s = Engine::SCALE, W = Engine::WIDTH;
    ui->paused(true);
    EXPECT_FALSE(ui->touchable);
    EXPECT_TRUE(ui->notifyResumeText()->visible());
    EXPECT_EQ(ui->notifyResumeText()->x(), W) << "starts right of the screen";
    // The pause transition gives touch back on its 37th frame, so the layer is checked at 36 and
    // again one frame later.
    frames(36);
    EXPECT_FALSE(ui->touchable);
    frames(1);
    EXPECT_TRUE(ui->touchable);
    // The two rows trade places: 46 units down is the visible row, 46 up is above the screen.
    // Pausing raises the pause button and lowers menu and sound; resuming does the opposite.
    EXPECT_EQ(ui->btnPause->y(), -46 * s);
    EXPECT_EQ(ui->btnMenu->y(), 46 * s);
    EXPECT_EQ(ui->btnSound->y(), 46 * s);
    EXPECT_EQ(ui->notifyResumeText()->x(), (W - 400 * s) / 2);

    // A resume while the pause still slides: the pause's return is cancelled, the resume's holds.
    ui->paused(false);
    // A resume is shorter than a pause, 34 frames against 37; finishing it here gives the next
    // pause a settled start.
    frames(34);
    ui->paused(true);
    frames(20);
    const double menuY = ui->btnMenu->y();
    ui->paused(false);
    EXPECT_EQ(ui->btnMenu->y(), menuY) << "the reverse starts where the buttons stand";
    // The pause began 20 frames before this resume, so its own return of touch would fall 17
    // frames into it. At 33 frames the layer must still be out of touch routing, and the resume's
    // 34th frame brings it back.
    frames(33);
    EXPECT_FALSE(ui->touchable) << "not at the pause's 37th frame";
    EXPECT_TRUE(ui->notifyResumeText()->visible());
    frames(1);
    EXPECT_TRUE(ui->touchable);
    EXPECT_FALSE(ui->notifyResumeText()->visible());
    EXPECT_EQ(ui->btnPause->y(), 46 * s);
    EXPECT_EQ(ui->btnMenu->y(), -46 * s);
    EXPECT_EQ(ui->notifyResumeText()->x(), -400 * s);
}

TEST_F(LayerUITest, ButtonsReportAndATouchDuringATransitionGoesToTheLayersBelow) {
    build(5);
    int restarts = 0, pauses = 0;
    ui->signalRestart.add([&] { ++restarts; });
    ui->signalPause.add([&] {
        ++pauses;
        ui->paused(true);
    });
    // A sprite as large as the screen stands in for the race under the HUD and counts each press
    // that the HUD lets through.
    auto below = addLayer(true, true);
    GPUSprite* catcher = below->addChild(sprite(0, 0));
    catcher->setSize(0, 0, Engine::WIDTH, Engine::HEIGHT);
    catcher->touchable = true;
    int reached = 0;
    catcher->signalTouchPress().add([&] { ++reached; });
    stage->setLayerBelow(below, ui);

    tap(ui->btnRestart->x(), ui->btnRestart->y());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(reached, 0) << "a button keeps its press from the race";
    tap(ui->btnPause->x(), ui->btnPause->y());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(plays(SoundManager::CLICK_0), 2);
    // The pause handler made the whole HUD untouchable, so even a press right on the restart
    // button falls through to the catcher.
    tap(ui->btnRestart->x(), ui->btnRestart->y());
    EXPECT_EQ(restarts, 1) << "out of touch routing while the buttons move";
    EXPECT_EQ(reached, 1);
    frames(37);
    tap(10, Engine::HEIGHT - 10);
    EXPECT_EQ(reached, 2) << "a press off the buttons reaches the race";
}

TEST_F(LayerUITest, NoticesShowOneAtATimeAndSlideOnTheirTimers) {
    build(5);
    // The button height sets both ends of the slide: the notice starts fully above the screen and
    // comes to rest with its top level with the button's.
    const double s = Engine::SCALE, h = ui->btnPause->frame().height;
    ui->notifyTime("finish first to\nget 1 trophy", 0.5);
    GPUText* notice = ui->notifyTimeText();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->x(), std::trunc(ui->btnPause->x() + ui->btnPause->frame().width / 2 + 20 * s));
    EXPECT_EQ(notice->y(), -h - 10 * s);
    frames(30);
    EXPECT_NEAR(notice->y(), -h - 10 * s, 1e-9) << "waits half a second";
    frames(18);
    EXPECT_EQ(notice->y(), 46 * s - h / 2);
    // The notice slides for 18 frames and begins to leave 120 frames after its slide-in started,
    // so 102 remain once it has arrived. The way out takes 18 more: with the half second wait it
    // is gone at 30 + 120 + 18 = 168.
    frames(102 + 17);
    EXPECT_TRUE(ui->notifyTimeText()) << "still sliding out";
    frames(1);
    EXPECT_FALSE(ui->notifyTimeText()) << "released once out of sight";

    // The drag notice is not restarted while it shows; a time notice removes it.
    ui->notifyDrag("drag");
    frames(60);
    ui->notifyDrag("drag");
    // Brings the total since the first call to 138, which is 120 + 18. A restart by the second
    // call would have kept the notice up until frame 198.
    frames(120 + 18 - 60);
    EXPECT_EQ(notices(), std::vector<std::string>{}) << "hidden on its first timer";
    ui->notifyDrag("drag");
    EXPECT_EQ(notices(), std::vector<std::string>{"drag"});
    ui->notifyTime("beat your\npersonal record", 0.5);
    EXPECT_EQ(notices(), std::vector<std::string>{"time"});
    // A new time notice replaces the old one with its own timers.
    frames(100);
    ui->notifyTime("finish first to\nget 2 trophies", 0);
    // With no delay the new notice lasts 138 frames from here. The replaced one had 68 frames left
    // of its 168, so a surviving timer would have removed the new text early.
    frames(120 + 17);
    EXPECT_TRUE(ui->notifyTimeText());
    frames(1);
    EXPECT_FALSE(ui->notifyTimeText());
    // Asked while the resume notice still slides out: right of the sound button, in the fixed row.
    ui->paused(true);
    frames(37);
    ui->paused(false);
    frames(5);
    ui->notifyTime("x");
    EXPECT_EQ(ui->notifyTimeText()->x(),
              std::trunc(ui->btnSound->x() + ui->btnSound->frame().width / 2 + 20 * s));
    frames(18);
    // The row is the fixed 46 units, not the button's current height, because the sound button is
    // sliding off the screen at this moment.
    EXPECT_EQ(ui->notifyTimeText()->y(), 46 * s - h / 2);
    ui->notifyTime();
    EXPECT_FALSE(ui->notifyTimeText()) << "none removes it at once";
}

TEST_F(LayerUITest, SoundButtonCyclesTheStoredModeWithItsNoticeAndPicture) {
    build(5);
    // The sound button is on the screen only while paused, and the transition must end before it
    // takes touches.
    ui->paused(true);
    frames(37);
    ui->notifyDrag("drag");
    // Starting from mode 2, three taps give 0, 1, 2. Mode 0 silences the effects, so the tap that
    // enters it adds no click and the one that leaves it does.
    struct Step {
        int mode;
        const std::string* text;
        int clicks;
    } steps[] = {{0, &Translation::GAME_SOUND_0, 0},
                 {1, &Translation::GAME_SOUND_1, 1},
                 {2, &Translation::GAME_SOUND_2, 2}};
    for (const Step& step : steps) {
        tap(ui->btnSound->x(), ui->btnSound->y());
        EXPECT_EQ(sounds->mute(), step.mode);
        EXPECT_EQ(stored["mute"], step.mode);
        EXPECT_EQ(ui->btnSound->texture(), gui->getTexture("btnSound" + std::to_string(step.mode)));
        EXPECT_EQ(plays(SoundManager::CLICK_0), step.clicks) << "the click follows the new mode";
        EXPECT_EQ(notices(), std::vector<std::string>{"sound"});
        GPUText* notice = ui->notifySoundText();
        EXPECT_EQ(notice->x(),
                  std::trunc(ui->btnSound->x() + ui->btnSound->frame().width / 2 + 20 * Engine::SCALE));
        // Spaces and line breaks have no sprites, so the notice must hold exactly as many as there
        // are other characters.
        const auto glyphs =
            std::count_if(step.text->begin(), step.text->end(), [](char C) { return C != ' ' && C != '\n'; });
        EXPECT_EQ(notice->sprites.size(), static_cast<std::size_t>(glyphs));
        frames(18);
        EXPECT_EQ(notice->y(), ui->btnSound->y() - ui->btnSound->frame().height / 2);
    }
    frames(120);
    EXPECT_EQ(notices(), std::vector<std::string>{});
    // The picture follows a mode changed elsewhere at the next pause.
    sounds->mute(1);
    ui->paused(false);
    ui->paused(true);
    EXPECT_EQ(ui->btnSound->texture(), gui->getTexture("btnSound1"));
}

TEST_F(LayerUITest, PressIndicatorGrowsShrinksAndExistsOnTheFirstThreeTracksOnly) {
    // Track ids count from zero: 3 is the first without an indicator. The calls below must then do
    // nothing rather than follow the null pointer.
    build(3);
    EXPECT_FALSE(ui->pressIndicator);
    ui->setPress(1, 2);
    ui->showPress(true);
    ui->showPress(false);
    ui->destroy();
    stage->removeLayer(ui);
    stage->removeLayer(time);
    time->destroy();

    build(2);
    GPUSprite* press = ui->pressIndicator;
    ASSERT_TRUE(press);
    EXPECT_FALSE(press->visible());
    // Coordinates are rounded to whole pixels, with halves going up.
    ui->setPress(100.5, 200.4);
    EXPECT_EQ(press->x(), 101);
    EXPECT_EQ(press->y(), 200);
    ui->showPress(true);
    EXPECT_TRUE(press->visible());
    frames(12);
    EXPECT_EQ(press->scale(), 1);
    ui->showPress(false);
    frames(6);
    EXPECT_EQ(press->scale(), 1) << "waits six frames";
    // A release waits six frames and then shrinks for six, so this is halfway through the shrink.
    // The new press has to cancel both the shrink and the hide that ends it.
    frames(3);
    const double shrinking = press->scale();
    ui->showPress(true);
    EXPECT_TRUE(press->visible()) << "a press before the hide keeps it shown";
    frames(1);
    EXPECT_NE(press->scale(), shrinking);
    frames(11);
    EXPECT_EQ(press->scale(), 1);
    ui->showPress(false);
    frames(12);
    EXPECT_EQ(press->scale(), 0);
    EXPECT_FALSE(press->visible());
}

TEST_F(LayerUITest, HostsTheFirstTracksTutorialUntilItLeavesOrAPauseRemovesIt) {
    build(0);
    // -1 asks the current tutorial to leave; other values name a tutorial to show.
    ui->showTutorial(-1);
    EXPECT_FALSE(ui->tutorial()) << "nothing to let leave";
    ui->showTutorial(3);
    EXPECT_FALSE(ui->tutorial()) << "no tutorial of that id";
    ui->showTutorial(0);
    ASSERT_TRUE(ui->tutorial());
    EXPECT_TRUE(inLayer(*ui->tutorial()));
    const auto* basic = dynamic_cast<const TutorialBasic*>(ui->tutorial());
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->_finger->channel, 0) << "pictures on the gui atlas";
    EXPECT_EQ(basic->_text0->sprites.front()->channel, 0);
    EXPECT_EQ(basic->_text0->sprites.back()->channel, 1) << "texts on the font";
    EXPECT_EQ(basic->_title->sprites.front()->channel, 1);
    ui->setPress(1, 1);
    ui->showPress(false);
    frames(12);
    EXPECT_FALSE(ui->pressIndicator->visible());
    // A pause while it shows removes it at once and brings the indicator back.
    std::vector<GPUSprite*> members = ui->tutorial()->sprites;
    ui->paused(true);
    EXPECT_FALSE(ui->tutorial());
    EXPECT_TRUE(ui->pressIndicator->visible());
    for (const GPUSprite* sprite : members)
        EXPECT_NE(sprite->layer, ui.get());
    // Ten seconds, longer than the minimum display and the slide-out together, so any callback
    // left behind would have run.
    frames(600);
    EXPECT_FALSE(ui->tutorial());

    // Asked to leave after the minimum display: out 13 frames after its slide-out starts.
    ui->paused(false);
    ui->showTutorial(0);
    // The minimum display is measured on the runtime's clock, not in tween frames, so seven
    // seconds here satisfy it without a single update.
    runtime->advanceTime(7000);
    ui->showTutorial(-1);
    frames(12);
    EXPECT_TRUE(ui->tutorial());
    frames(1);
    EXPECT_FALSE(ui->tutorial());
    // A pause while it leaves removes it too, and its pending leave never touches the next one.
    ui->showTutorial(0);
    // Asked at once, the leave stays pending until the minimum display is over, and the pause has
    // to cancel it. The 600 frames run for the next tutorial go past that moment.
    ui->showTutorial(-1);
    ui->paused(true);
    EXPECT_FALSE(ui->tutorial());
    ui->paused(false);
    ui->showTutorial(0);
    frames(600);
    EXPECT_TRUE(ui->tutorial());
    ui->destroyTutorial();

    // The child count before and after shows that replacing a tutorial leaves none of the old
    // sprites in the layer.
    const int alone = ui->numChildren;
    ui->showTutorial(0);
    const int with = ui->numChildren;
    ui->showTutorial(0);
    EXPECT_TRUE(ui->tutorial()) << "a new one in place of the old";
    EXPECT_EQ(ui->numChildren, with);
    ui->destroyTutorial();
    EXPECT_EQ(ui->numChildren, alone);
}

TEST_F(LayerUITest, DeveloperTapOnTheClockEndsTheRaceOfTheGamePage) {
    build(5);
    auto page = std::make_shared<HudPage>(*stage, ui, time);
    // `build` already put the layers on the stage and the page adds them itself in init, so they
    // come off first.
    stage->removeLayer(ui);
    stage->removeLayer(time);
    engine->setPage(page);
    const Utils::Rect& panel = ui->panelBounds();
    EXPECT_EQ(panel.x, 10 - GPUPanel9::defaultPadding);
    tap(panel.x + panel.width / 2, panel.y + panel.height / 2);
    EXPECT_EQ(page->ended, std::vector<int>{-1});
    // The flag is read when the tap arrives, not when the HUD is built, so the same HUD ignores
    // the second tap.
    Model::DEBUG = false;
    tap(panel.x + panel.width / 2, panel.y + panel.height / 2);
    EXPECT_EQ(page->ended, std::vector<int>{-1}) << "developers only";
    // Dropping the fixture's references leaves the layers to the page and keeps TearDown from
    // destroying them again.
    ui.reset();
    time.reset();
    engine->setPage(nullptr);
}

// Under the sanitiser this is the proof: the click's own walk, the button's sound step and the stage's
// touch loop all run on after the handler destroyed the HUD, its buttons and its page.
TEST_F(LayerUITest, MenuClickQuitsInsideItsOwnHandlerWithoutClickOrUseAfterFree) {
    build(0);
    std::weak_ptr<LayerUI> weakUi = ui;
    auto page = std::make_shared<HudPage>(*stage, ui, time);
    stage->removeLayer(ui);
    stage->removeLayer(time);
    std::weak_ptr<HudPage> weakPage = page;
    engine->setPage(page);
    page.reset();
    // The menu button is above the screen until a pause brings it down, and it takes touches after
    // the 37th frame.
    ui->paused(true);
    frames(37);
    // Tutorial, notice and split all have timers or tweens under way at the click, so destroying
    // the HUD has to stop each of them.
    ui->showTutorial(0);
    ui->notifyTime("finish first to\nget 3 trophies", 0.5);
    ui->showIntermediateLapTime(10, true);
    // Position and indicator are fetched now, since `ui` is given up before the tap. The indicator
    // is read again later, after it has returned to its pool.
    const double x = ui->btnMenu->x(), y = ui->btnMenu->y();
    GPUSprite* indicator = ui->pressIndicator;
    ui.reset();
    time.reset();
    const int clicksBefore = plays(SoundManager::CLICK_0);
    tap(x, y);
    EXPECT_EQ(engine->page()->id, "tracks");
    EXPECT_TRUE(weakUi.expired()) << "the layer went once the touch walk ended";
    EXPECT_EQ(plays(SoundManager::CLICK_0), clicksBefore) << "no click once the handler destroyed the HUD";
    EXPECT_TRUE(stage->layers().empty());
    // Its pooled indicator carries no tween to its next user; nothing the HUD started runs on.
    EXPECT_TRUE(indicator->inPool());
    EXPECT_FALSE(host->tweens().isTweening(indicator));
    // The engine keeps the page it replaced until its next tween step, so the page can expire only
    // after this call, unlike the layer, which is gone as soon as the touch ends.
    engine->onTweenStep();
    EXPECT_TRUE(weakPage.expired());
    // Long enough for everything started above: the notice would end after 168 frames, the split
    // after 120, and the tutorial's leave about 6 s after it was shown.
    frames(400);
}

TEST_F(LayerUITest, TutorialCardsArriveThenTheFingerPressesAndLiftsInItsCycle) {
    const double s = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    // No layer or HUD is involved here, so the test drives the tutorial's own animation directly.
    TutorialBasic tutorial(gui);
    EXPECT_FALSE(tutorial._target->visible()) << "only the HUD's own indicator is seen";
    EXPECT_EQ(tutorial.hintX(), 0.8 * W);
    EXPECT_EQ(tutorial.hintY(), H - 180 * s);
    tutorial.animateIn();
    struct Finger {
        double x, y, scale;
    };
    // The finger waits below the bottom edge, comes up to the hint point and shrinks to 1.25 for
    // the press, then lifts off at 1.5 near the edge without leaving the screen.
    const Finger start{roundHalfUp(0.8 * W + 10 * s), roundHalfUp(H + 60 * s), 1.5};
    const Finger press{0.8 * W, H - 180 * s, 1.25};
    const Finger lift{roundHalfUp(0.8 * W + 10 * s), roundHalfUp(H - 20 * s), 1.5};
    // The title arrives at 60 and the cards follow 9 frames apart, at 69 and 78. The finger
    // travels from 90 to 120, holds for 90 frames, lifts by 240 and rests until 272. The next
    // presses land at 302 and 484, so the cycle repeats every 182 frames.
    struct Check {
        int frame;
        Finger finger;
        bool title, upper, lower;
    } checks[] = {
        {0, start, false, false, false}, {59, start, false, false, false}, {60, start, true, false, false},
        {68, start, true, false, false}, {69, start, true, true, false},   {78, start, true, true, true},
        {90, start, true, true, true},   {120, press, true, true, true},   {210, press, true, true, true},
        {240, lift, true, true, true},   {272, lift, true, true, true},    {302, press, true, true, true},
        {392, press, true, true, true},  {454, lift, true, true, true},    {484, press, true, true, true}};
    int now = 0;
    for (const Check& c : checks) {
        // Frames in the table are absolute and only the difference is run, so the rows must stay
        // in ascending order.
        frames(c.frame - now);
        now = c.frame;
        EXPECT_EQ(tutorial._finger->x(), c.finger.x) << "frame " << now;
        EXPECT_EQ(tutorial._finger->y(), c.finger.y) << "frame " << now;
        EXPECT_EQ(tutorial._finger->scale(), c.finger.scale) << "frame " << now;
        EXPECT_EQ(tutorial._title->x() == tutorial.leftIn(), c.title) << "frame " << now;
        EXPECT_EQ(tutorial._text0->x() == tutorial.leftIn(), c.upper) << "frame " << now;
        EXPECT_EQ(tutorial._text1->x() == tutorial.leftIn(), c.lower) << "frame " << now;
    }
    tutorial.destroy(false);
    EXPECT_FALSE(host->tweens().isTweening(tutorial._finger));
}

TEST_F(LayerUITest, TutorialLeavesAfterSixSecondsOnScreenAndTheHudRemovesItThirteenFramesLater) {
    const double s = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    for (double seconds : {1.0, 10.0}) {
        build(0);
        ui->showTutorial(0);
        auto* tutorial = dynamic_cast<TutorialBasic*>(ui->tutorial());
        ASSERT_TRUE(tutorial);
        // Tweens and the runtime's clock are both moved by the same time, because the animation
        // follows the first and the minimum display the second.
        frames(static_cast<int>(seconds * 60));
        runtime->advanceTime(seconds * 1000);
        ui->showTutorial(-1);
        frames(12);
        EXPECT_EQ(tutorial->_finger->x(), 0.8 * W) << "the finger leaves at once";
        EXPECT_EQ(tutorial->_finger->y(), H + 80 * s);
        EXPECT_EQ(tutorial->_finger->scale(), 1);
        // The slide-out starts once six seconds are over: 5 s after a touch at 1 s, at once after 10 s.
        const int out = seconds < 6 ? 300 : 0;
        // Twelve frames of the wait have run already. In the ten second case this asks for -12,
        // which runs nothing: those twelve frames were the whole slide-out.
        frames(out - 12);
        if (out) {
            EXPECT_EQ(tutorial->_title->x(), tutorial->leftIn());
            frames(1);
            EXPECT_NE(tutorial->_title->x(), tutorial->leftIn()) << "sliding out";
            // With the one frame above this completes the 12-frame slide-out. The tutorial still
            // belongs to the HUD then and is removed on the frame after.
            frames(11);
        }
        EXPECT_EQ(tutorial->_title->x(), tutorial->leftOut());
        EXPECT_EQ(tutorial->_text1->x(), tutorial->leftOut());
        ASSERT_EQ(ui->tutorial(), tutorial);
        frames(1);
        EXPECT_FALSE(ui->tutorial()) << seconds;
        EXPECT_TRUE(ui->pressIndicator->visible());
        stage->removeLayer(ui);
        stage->removeLayer(time);
        ui->destroy();
        time->destroy();
    }
}

} // namespace
