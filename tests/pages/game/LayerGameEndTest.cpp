// The result overlay on the recording stage: what each outcome shows, the entry's timeline on the frame
// pump (panels, the falling word and its "boom", the cups, the buttons, the unlock case), sharing once, a
// missing unlock picture, and destroy in mid-entry.
#include "pages/game/LayerGameEnd.h"

#include "model/dataservice/FBLib.h"
#include "model/dataservice/skidlooplib/SLLib.h"
#include "pages/CachedTextAtlas.h"
#include "pages/game/OverlayFixture.h"
#include "platform/native/FakeExtensionHost.h"
#include "platform/native/FakeSocialExtension.h"
#include "utils/Rounding.h"

namespace {

// Counts how often the overlay asks for a rating and shows nothing, so a test can tell exactly
// when and how often the question came.
class RatingLib : public SLLib {
public:
    bool showRating() override {
        ++ratings;
        return true;
    }
    int ratings = 0;
};

class LayerGameEndTest : public OverlayFixture {
protected:
    void SetUp() override {
        OverlayFixture::SetUp();
        // The model shares ownership of the library and keeps it alive. The raw pointer in rating
        // only reads the counter, so it must not be used once model.slLibrary is replaced.
        auto lib = std::make_shared<RatingLib>();
        rating = lib.get();
        model.slLibrary = lib;
        // With the next track open, a win offers btnNext. Only WhatEachOutcomeShows sets the lock
        // again, case by case.
        tracks[1]->locked = false;
    }
    void TearDown() override {
        // FB_ENABLED is static and outlives the fixture. Left true by supportSharing, it would
        // carry over into tests that expect no share button.
        Model::FB_ENABLED = false;
        OverlayFixture::TearDown();
    }
    // The four words as the race page makes them, in memory (no cache folder needed for the result).
    void makeWords() {
        // Needs makeStage first, because the texture is uploaded through the stage's context. The
        // atlas arrives in a callback, so the pump runs until done is set and only then is words
        // used.
        CachedTextAtlas texts(CachedTextAtlas::KEY_GAME, CachedTextAtlas::gameWords());
        bool done = false;
        texts.obtain([&](std::shared_ptr<GPUAtlas> ATLAS) {
            words = std::move(ATLAS);
            done = true;
        });
        ASSERT_TRUE(pumpUntil([&] { return done; }));
        words->load();
        words->uploadTexture(*stage->gpuContext);
        addFontDF();
    }
    // Call it before make, so that the flag, the native social extension and model.facebook are
    // all in place when the layer decides whether to build btnFB and txtShare.
    void supportSharing() {
        Model::FB_ENABLED = true;
        auto fakeHost = std::make_unique<platform::native::FakeExtensionHost>();
        fakeHost->setSocialExtension(std::make_shared<platform::native::FakeSocialExtension>());
        host->native.fill<platform::native::ExtensionHost>(std::move(fakeHost));
        model.facebook = std::make_shared<FBLib>();
    }
    // The numbers of one race. A diff of 0 or less is a win, current holds the trophies from
    // before, fresh what this race is worth, and target the driver raced against, with 4 standing
    // for the own record. Cases that list four values leave both unlock flags false.
    struct Result {
        int diff = -500;
        int current = 0;
        int fresh = 3;
        int target = 3;
        bool packUnlocked = false;
        bool trackUnlocked = false;
    };
    // The time to beat stays 57000 and the driven time follows from diff: -500 gives 56500, 800
    // gives 57800. Track 0 is the one raced and track 1 the next. The layer is on the stage at
    // once, but its content exists only after build.
    std::shared_ptr<LayerGameEnd> make(const Result& R) {
        auto layer = std::make_shared<LayerGameEnd>(gui, font, words, fake, tracks[0].get(), tracks[1].get(),
                                                    R.packUnlocked, R.trackUnlocked, 57000 + R.diff, R.diff,
                                                    R.current, R.fresh, R.target, false);
        stage->addLayer(layer);
        return layer;
    }
    // Builds the content and waits for signalInited.
    void build(LayerGameEnd& LAYER) {
        bool inited = false;
        // Connected before init2, so the signal is caught however early it comes.
        LAYER.signalInited.add([&] { inited = true; });
        LAYER.init2();
        ASSERT_TRUE(pumpUntil([&] { return inited; }));
    }
    // The word is recognised by the texture name of the win panel's first sprite. A texture
    // without a name gives an empty string, which fails the comparison instead of throwing.
    static std::string wordOf(const LayerGameEnd& LAYER) {
        return LAYER.panelWin.panel->sprites.at(0)->texture()->name.value_or("");
    }
    void tap(const GPUSprite* S) {
        // The centre is taken from the edges as they are at this moment, so a button that is still
        // moving or growing is hit where it now stands. No frame passes between press and release.
        const double x = (S->left() + S->right()) / 2, y = (S->top() + S->bottom()) / 2;
        stage->onTouch("mouseDown", x, y);
        stage->onTouch("mouseUp", x, y);
        GPUSprite::freeReleased();
    }

    RatingLib* rating = nullptr;
    std::shared_ptr<GPUAtlas> words;
};

} // namespace

TEST_F(LayerGameEndTest, WhatEachOutcomeShows) {
    makeStage(SCALES[1]);
    makeWords();
    struct Case {
        const char* what;
        Result result;
        bool nextLocked;
        const char* word;
        // A reference on purpose: the test compares addresses, so it must name the very string in
        // Translation. A copy would have the same text but never the same address.
        const std::string& message;
        std::size_t cups;
        bool next;
        int ratings;
    };
    // Some rows differ from their neighbours in one respect. {-10, 2, 1, 1} still shows the two
    // cups already owned, although this race is worth one. {800, 0, 1, 2} and {800, 3, 3, 4} are
    // both lost and show no cups, but only the track that already has trophies offers the next
    // one. {-1, 3, 4, 4} beats the record, yet shows three cups and asks for no rating.
    const std::vector<Case> cases = {
        {"three trophies on a fresh track",
         {-500, 0, 3, 3},
         false,
         "epic",
         Translation::GAME_END_COMPLETED,
         3,
         true,
         1},
        {"one-trophy driver beaten on a two-trophy track",
         {-10, 2, 1, 1},
         false,
         "nice",
         Translation::GAME_END_AGAIN_3,
         2,
         true,
         0},
        {"a first trophy", {-10, 0, 1, 1}, false, "fine", Translation::GAME_END_AGAIN_2, 1, true, 1},
        {"won without a trophy", {0, 0, 0, 1}, false, "fine", Translation::GAME_END_AGAIN_1, 0, true, 0},
        {"lost on a fresh track",
         {800, 0, 1, 2},
         false,
         "oops",
         Translation::GAME_TARGET_COMPLETE,
         0,
         false,
         0},
        {"lost against the record", {800, 3, 3, 4}, false, "oops", Translation::GAME_END_LOSE, 0, true, 0},
        {"record equalled", {0, 3, 4, 4}, false, "epic", Translation::GAME_END_EQUAL_PB, 3, true, 0},
        {"new record", {-1, 3, 4, 4}, false, "epic", Translation::GAME_END_NEW_PB, 3, true, 0},
        {"won, the next track still locked",
         {-10, 0, 1, 1},
         true,
         "fine",
         Translation::GAME_END_AGAIN_2,
         1,
         false,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tracks[1]->locked = c.nextLocked;
        rating->ratings = 0;
        // An equal time counts as won, so a diff of 0 opens with "win".
        const char* opening = c.result.diff <= 0 ? "win" : "fail";
        // The sound is played by the constructor, before any content is built. The counter runs on
        // through all cases, hence the comparison with the value taken just before.
        const int before = played(opening);
        auto layer = make(c.result);
        EXPECT_EQ(played(opening), before + 1);
        build(*layer);
        EXPECT_EQ(wordOf(*layer), c.word);
        EXPECT_EQ(&LayerGameEnd::messageFor(layer->won(), c.result.diff, c.result.target, layer->trophyNew()),
                  &c.message);
        EXPECT_EQ(layer->cups.size(), c.cups);
        EXPECT_EQ(layer->btnNext->visible(), c.next);
        EXPECT_EQ(layer->btnFB, nullptr) << "no social network here";
        EXPECT_EQ(layer->txtShare != nullptr, c.result.diff <= 0) << "the label is made after a win";
        if (layer->txtShare) {
            EXPECT_FALSE(layer->txtShare->visible());
        }
        layer->animateIn(0);
        frames(30);
        EXPECT_TRUE(layer->touchable) << "without a share button the entry ends at 0.4 s";
        EXPECT_EQ(rating->ratings, c.ratings);
        // Starts at -1, which no correct answer equals, so a signal that never comes fails the
        // check below. The 60 frames bring the entry to frame 90, where the buttons are fully
        // grown, and the 85 after the tap cover the exit. Restart then offers the target one above
        // trophyNew().
        int again = -1;
        layer->signalPlay.add([&](int N) { again = N; });
        frames(60);
        tap(layer->btnRestart);
        frames(85);
        EXPECT_EQ(again, layer->trophyNew() + 1);
        stage->removeLayer(layer);
        layer->destroy();
    }
}

TEST_F(LayerGameEndTest, EntryTimeline) {
    makeStage(SCALES[1]);
    makeWords();
    auto layer = make({-500, 0, 3, 3});
    build(*layer);
    // Before the entry only the trophy and time panels are stacked: 210 + 10 + 80 = 300, which
    // leaves (640 - 300) / 2 = 170. Once the word has its place the trophy panel ends lower, at
    // 230.
    const int T = static_cast<int>(layer->panelTrophy.panel->y());
    EXPECT_EQ(T, (640 - (210 + 10 + 80)) / 2);
    layer->animateIn(0);
    std::vector<int> swooshAt, boomAt, cupAt[3];
    std::vector<double> wordY;
    double nextScaleAt59 = -1, nextScaleAt90 = -1;
    // One frame at a time, with the counters read before and after, so f is the frame in which a
    // sound began. At 60 frames a second, frame 24 is 0.4 s. Two plays of one sound within a
    // single frame would be noted once.
    for (int f = 1; f <= 240; ++f) {
        const int swooshes = played("swoosh_2"), booms = played("boom");
        const int cupsBefore[3] = {played("cup1"), played("cup2"), played("cup3")};
        frames(1);
        if (played("swoosh_2") > swooshes) swooshAt.push_back(f);
        if (played("boom") > booms) boomAt.push_back(f);
        for (int i = 0; i < 3; ++i)
            if (played("cup" + std::to_string(i + 1)) > cupsBefore[i]) cupAt[i].push_back(f);
        wordY.push_back(layer->panelWin.panel->y());
        if (f == 59) nextScaleAt59 = layer->btnNext->scale();
        if (f == 90) nextScaleAt90 = layer->btnNext->scale();
    }
    EXPECT_EQ(swooshAt, (std::vector<int>{24, 30})) << "trophy panel at 0.4 s, time panel at 0.5 s";
    // Index 70 holds the position after frame 71, one frame short of 1.2 s at frame 72. Index 76
    // is frame 77, when the fall has begun.
    EXPECT_EQ(wordY[70], -120) << "the word waits above the screen until 1.2 s";
    EXPECT_GT(wordY[76], -120);
    // Must stop the test on failure, since the next lines read boomAt[0].
    ASSERT_EQ(boomAt.size(), 1u);
    EXPECT_GT(boomAt[0], 73);
    EXPECT_LT(boomAt[0], 97);
    // The cups follow each other by half a second: 2.5 s, 3 s and 3.5 s.
    EXPECT_EQ(cupAt[0], std::vector<int>{150});
    EXPECT_EQ(cupAt[1], std::vector<int>{180});
    EXPECT_EQ(cupAt[2], std::vector<int>{210});
    EXPECT_EQ(nextScaleAt59, 0) << "the buttons grow from 1 s";
    EXPECT_NEAR(nextScaleAt90, 1, 1e-9);
    // Stacked: word, trophy, time, centred, 10 apart.
    const double g = 10;
    // With the word in place the stack is 210 + 10 + 80 + 10 + 110 = 420 high, so the word rests
    // at 110, the trophy panel at 230 and the time panel at 450.
    EXPECT_EQ(layer->panelWin.panel->y(), (640 - (210 + g + 80 + g + 110)) / 2);
    EXPECT_EQ(layer->panelTrophy.panel->y(), layer->panelWin.panel->y() + 110 + g);
    EXPECT_EQ(layer->panelTime.panel->y(), layer->panelTrophy.panel->y() + 210 + g);
    EXPECT_EQ(layer->panelTrophy.panel->x(), (960 - 440) / 2);
    for (GPUSprite* cup : layer->cups)
        EXPECT_DOUBLE_EQ(cup->scale(), 0.8);
}

// Without a share button the layer takes touches at 0.4 s, while the buttons wait at scale 0 until 1 s: a tap
// on a button's very centre then does nothing, and the same tap once it has grown works.
TEST_F(LayerGameEndTest, ButtonsNotGrownYetTakeNoTap) {
    makeStage(SCALES[1]);
    makeWords();
    auto layer = make({800, 0, 1, 2});
    build(*layer);
    int again = 0, menu = 0;
    layer->signalPlay.add([&](int) { ++again; });
    layer->signalMenu.add([&] { ++menu; });
    layer->animateIn(0);
    frames(30);
    ASSERT_TRUE(layer->touchable);
    ASSERT_EQ(layer->btnRestart->scale(), 0);
    tap(layer->btnRestart);
    tap(layer->btnMenu);
    // Only frame 40 is reached, still before the buttons start at frame 60. A scale above 0 here
    // could therefore come only from the taps.
    frames(10);
    EXPECT_EQ(layer->btnRestart->scale(), 0) << "no press tween grew it early";
    EXPECT_TRUE(layer->touchable) << "no exit began";
    frames(60);
    // At frame 100 the button has grown and the tap counts. The total of 1 also shows that the
    // early tap was not kept and answered later.
    tap(layer->btnRestart);
    frames(90);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(menu, 0);
    stage->removeLayer(layer);
    layer->destroy();
}

// A race that opens the next pack shows its poster: the word flies back up at 3 s, the poster falls at
// 3.5 s, and the buttons come 2 s later than without it.
TEST_F(LayerGameEndTest, UnlockPosterShiftsTheEntry) {
    makeStage(SCALES[1]);
    makeWords();
    auto layer = make({-500, 2, 3, 3, true, false});
    build(*layer);
    // Prints the log on failure, because a poster that cannot be found is reported there rather
    // than thrown.
    ASSERT_TRUE(layer->panelUnlock) << ::testing::PrintToString(log);
    EXPECT_EQ(layer->panelUnlock->width, 436);
    EXPECT_EQ(layer->panelUnlock->height, 236);
    layer->animateIn(0);
    std::vector<int> booms, swooshes;
    double nextAt179 = -1, nextAt200 = -1;
    for (int f = 1; f <= 300; ++f) {
        const int b = played("boom"), s = played("swoosh_2");
        frames(1);
        if (played("boom") > b) booms.push_back(f);
        if (played("swoosh_2") > s) swooshes.push_back(f);
        if (f == 179) nextAt179 = layer->btnNext->scale();
        if (f == 200) nextAt200 = layer->btnNext->scale();
    }
    EXPECT_EQ(booms.size(), 2u) << "the word and the poster each strike once";
    // The first two are the panels as in the plain entry. The third, at frame 180, is the word
    // leaving at 3 s, the moment from which the buttons grow as well; without a poster they start
    // at frame 60.
    EXPECT_EQ(swooshes, (std::vector<int>{24, 30, 180}));
    EXPECT_EQ(nextAt179, 0);
    EXPECT_GT(nextAt200, 0.5);
    EXPECT_TRUE(layer->touchable);
    const double g = 10, E = 640;
    // The word is gone by now and takes no room: 236 + 10 + 210 + 10 + 80 = 546, so the poster
    // rests at 47 and the trophy panel at 293.
    EXPECT_EQ(layer->panelUnlock->panel->y(), roundHalfUp((E - (236 + g + 210 + g + 80)) / 2));
    EXPECT_EQ(layer->panelTrophy.panel->y(), layer->panelUnlock->panel->y() + 236 + g);
}

// Without its poster the result is built as when no pack follows: no panel, no shift, and the buttons.
TEST_F(LayerGameEndTest, MissingUnlockPictureStillGivesButtons) {
    makeStage(SCALES[1]);
    makeWords();
    // Ids for which no poster is found. The race still reports an unlocked pack, so the layer has
    // to fall back by itself.
    pack0->id = 40;
    pack1->id = 41;
    auto layer = make({-500, 0, 3, 3, true, false});
    build(*layer);
    EXPECT_FALSE(layer->panelUnlock);
    EXPECT_TRUE(logged("no unlock picture"));
    layer->animateIn(0);
    // Frame 90 lies well before the 3 s at which a poster entry would start its buttons, so full
    // size here proves that nothing was shifted.
    frames(90);
    EXPECT_TRUE(layer->touchable);
    EXPECT_NEAR(layer->btnMenu->scale(), 1, 1e-9);
    EXPECT_TRUE(layer->btnNext->visible());
}

TEST_F(LayerGameEndTest, ShareOnce) {
    supportSharing();
    makeStage(SCALES[1]);
    makeWords();
    auto layer = make({-500, 0, 3, 3});
    build(*layer);
    ASSERT_NE(layer->btnFB, nullptr);
    ASSERT_NE(layer->txtShare, nullptr);
    EXPECT_TRUE(layer->btnFB->visible());
    EXPECT_TRUE(layer->txtShare->visible());
    EXPECT_EQ(layer->btnFB->bottom(), layer->btnNext->top() - 16);
    EXPECT_LT(layer->txtShare->y() + layer->btnNext->height(), layer->btnFB->top());
    layer->animateIn(0);
    frames(90);
    EXPECT_FALSE(layer->touchable) << "the entry waits for the share button: 1.6 s";
    frames(10);
    EXPECT_TRUE(layer->touchable);
    int shares = 0;
    layer->signalFB.add([&] { ++shares; });
    // No frame runs between the two taps or before the checks, so the first tap must hide the
    // button and its label and close the way for the second at once.
    tap(layer->btnFB);
    tap(layer->btnFB);
    EXPECT_EQ(shares, 1);
    EXPECT_FALSE(layer->btnFB->visible());
    EXPECT_FALSE(layer->txtShare->visible());
}

// Dropped in mid-entry: nothing of the layer runs any more, but the music still comes back and the rating is
// still asked when the entry would have ended.
TEST_F(LayerGameEndTest, DestroyInTheMiddleOfTheEntry) {
    // With a share button the entry lasts until 1.6 s, frame 96. Dropping the layer at frame 80 is
    // thus in mid-entry, and 20 frames later that end has passed.
    supportSharing();
    makeStage(SCALES[1]);
    makeWords();
    auto layer = make({-500, 0, 3, 3});
    build(*layer);
    layer->animateIn(0);
    frames(80);
    stage->removeLayer(layer);
    layer->destroy();
    layer.reset();
    frames(20);
    EXPECT_EQ(rating->ratings, 1) << "at 1.6 s";
    // Runs on to frame 340, far beyond frame 180 where the second cup would have sounded.
    frames(240);
    EXPECT_DOUBLE_EQ(sounds->volumeMusic(), 1);
    EXPECT_EQ(played("cup2"), 0) << "the cups of a dropped overlay stay quiet";
}

// The race page drops the overlay inside its answer to a button, that is inside the exit's delayed call.
TEST_F(LayerGameEndTest, DroppedFromItsOwnSignal) {
    makeStage(SCALES[1]);
    makeWords();
    for (int button = 0; button < 3; ++button) {
        SCOPED_TRACE(button);
        auto layer = make({-500, 0, 3, 3});
        build(*layer);
        int answers = 0;
        // Takes layer by reference and gives up the test's own pointer, so the layer may lose its
        // last outside owner while its signal is still being sent. The code that sends it must not
        // depend on that owner.
        auto drop = [&] {
            ++answers;
            stage->removeLayer(layer);
            layer->destroy();
            layer.reset();
        };
        // All three signals share one handler, so a count of 1 also shows that a tap on one button
        // does not set off another's answer.
        layer->signalMenu.add(drop);
        layer->signalPlay.add(drop);
        layer->signalNext.add(drop);
        layer->animateIn(0);
        frames(100);
        tap(button == 0 ? layer->btnMenu : button == 1 ? layer->btnRestart : layer->btnNext);
        frames(100);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(layer, nullptr);
    }
}
