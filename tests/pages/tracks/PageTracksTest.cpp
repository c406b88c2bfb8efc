// The track grid in the real engine over the shipped packs: layout, tile contents from the player's
// records, the header's pack time, the rank request, swipes, taps on open and locked tiles, the back rule
// and the slides in and out.
#include "TracksFixture.h"

#include "core/GPUPanel9.h"
#include "core/GPUText.h"
#include "pages/GPUSpriteButton.h"
#include "platform/KeyCode.h"

#include <map>

#include <cmath>

namespace {

using tracks_test::Record;

class PageTracksTest : public tracks_test::TracksFixture {};

std::string textureOf(const GPUSprite* SPRITE) {
    return SPRITE && SPRITE->texture() ? SPRITE->texture()->name.value_or("") : "";
}

TEST_F(PageTracksTest, DesktopStartShowsTheGridOfPackZeroFromTheLeft) {
    start();
    ASSERT_EQ(page()->packId(), 0);
    EXPECT_TRUE(page()->animateInLeft());
    EXPECT_EQ(std::any_cast<int>(page()->constructorData), 0);
    LayerTracks* layer = grid();
    // Loaded at the left, off screen (one frame of the slide has run); the page's camera shifts by the
    // rounded scroll in clip space.
    EXPECT_GT(layer->scroll, Engine::WIDTH - 5);
    EXPECT_DOUBLE_EQ(page()->cameraMatrix[3], -2 * std::floor(layer->scroll + 0.5) / Engine::WIDTH);
    EXPECT_FALSE(layer->touchable);
    EXPECT_FALSE(header()->touchable);
    frames(12);
    EXPECT_GT(layer->scroll, 0);
    EXPECT_LT(layer->scroll, Engine::WIDTH);
    EXPECT_DOUBLE_EQ(page()->cameraMatrix[3], -2 * std::floor(layer->scroll + 0.5) / Engine::WIDTH);
    settle();
    EXPECT_EQ(layer->scroll, 0);
    EXPECT_EQ(page()->cameraMatrix[3], 0);

    // 960 x 640 at scale 1: tiles 130 wide, gaps 105 across and 22.5 down; slot 7 stays empty.
    ASSERT_EQ(layer->tiles().size(), 11U);
    struct Place {
        int index, slot;
        double x, y;
    };
    for (const Place& p : {Place{0, 0, 63, 93}, Place{3, 3, 768, 93}, Place{4, 4, 180, 245},
                           Place{6, 6, 650, 245}, Place{7, 8, 63, 398}, Place{10, 11, 768, 398}}) {
        SCOPED_TRACE(p.index);
        const LayerTracks::Tile& tile = layer->tiles()[p.index];
        EXPECT_EQ(tile.slot, p.slot);
        EXPECT_EQ(tile.x, p.x);
        EXPECT_EQ(tile.y, p.y);
        EXPECT_EQ(tile.thumbnail->x(), p.x);
        EXPECT_EQ(tile.thumbnail->y(), p.y - 42);
        EXPECT_EQ(tile.plate->y(), p.y + 130 - 48);
        EXPECT_EQ(tile.plate->width(), 130);
        ASSERT_NE(tile.number, nullptr);
        EXPECT_EQ(tile.number->sprites.size(), p.index >= 9 ? 2U : 1U);
        EXPECT_EQ(tile.number->sprites.front()->channel, 1);
    }
    // Car icons by the thumbnail's table row: "0_2" mirrored at (94, 84).
    const LayerTracks::Tile& third = layer->tiles()[2];
    EXPECT_EQ(third.track->selectorTexture, "0_2");
    ASSERT_NE(third.car, nullptr);
    EXPECT_EQ(textureOf(third.car), "car_" + std::to_string(third.track->car->id));
    EXPECT_EQ(third.car->x(), third.x + 94);
    EXPECT_EQ(third.car->y(), third.y - 42 + 84);
    EXPECT_EQ(third.car->scaleX(), -1);
    EXPECT_FALSE(LayerTracks::carPlacement("99_0").has_value());

    // A fresh player: the first track open with three empty cups, every other one locked.
    const LayerTracks::Tile& first = layer->tiles()[0];
    EXPECT_EQ(first.lock, nullptr);
    ASSERT_EQ(first.cups.size(), 3U);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(textureOf(first.cups[j]), "cupEmpty");
        EXPECT_EQ(first.cups[j]->x(), 63 + 25 + 40 * j);
        EXPECT_EQ(first.cups[j]->y(), 93 + 82 + 24);
    }
    EXPECT_EQ(textureOf(first.plate->sprites.front()), "panelDS");
    for (std::size_t i = 1; i < layer->tiles().size(); ++i) {
        const LayerTracks::Tile& tile = layer->tiles()[i];
        ASSERT_NE(tile.lock, nullptr) << i;
        EXPECT_TRUE(tile.cups.empty());
        EXPECT_EQ(tile.lock->x(), tile.x + 65);
        EXPECT_EQ(tile.lock->y(), tile.y + 82 + 24);
        EXPECT_EQ(textureOf(tile.plate->sprites.front()), "panelDD");
    }
    // Nothing raced since the start: no marker.
    for (const LayerTracks::Tile& tile : layer->tiles())
        EXPECT_EQ(tile.play, nullptr);
    // Pack 0 is the first; the packs after it stay locked up to the premium pack 9.
    EXPECT_EQ(layer->packPrevious(), nullptr);
    ASSERT_NE(layer->packNext(), nullptr);
    EXPECT_EQ(layer->packNext()->id, 9);
    // Arrows hidden just outside the screen, the previous one mirrored.
    EXPECT_EQ(layer->arrowNext()->scale(), 0);
    EXPECT_EQ(layer->arrowNext()->x(), Engine::WIDTH + layer->arrowNext()->frame().width / 2);
    EXPECT_TRUE(layer->arrowPrevious()->flipX());
    EXPECT_EQ(layer->arrowPrevious()->x(), -layer->arrowPrevious()->frame().width / 2);

    // The header: back button at the bottom left, the title, the request to complete all tracks.
    LayerTracksUI* ui = header();
    frames(12);
    EXPECT_EQ(ui->buttonBack()->left(), 10);
    EXPECT_EQ(ui->buttonBack()->bottom(), Engine::HEIGHT - 10);
    std::string name = Translation::getPackName(0);
    std::erase_if(name, [](char C) { return C == ' ' || C == '\n'; });
    EXPECT_EQ(ui->title()->sprites.size(), name.size()) << "one glyph a letter, on one line";
    EXPECT_NEAR(ui->title()->sprites.front()->bottom(), ui->title()->sprites.back()->bottom(), 12);
    EXPECT_EQ(ui->time()->variable(), GPUText::BLUE);
    EXPECT_EQ(ui->panel()->height(), 44);
    EXPECT_EQ(ui->panel()->width(), static_cast<int>(ui->time()->textWidth + 20));
    EXPECT_EQ(ui->groupTime()->x(), Engine::WIDTH - 10 - ui->panel()->width());
    EXPECT_EQ(ui->groupTime()->y(), 5);
    ASSERT_NE(engine->sounds->musicItem(), nullptr);
    EXPECT_EQ(engine->sounds->musicItem()->id, "theme");
}

} // namespace

namespace {

TEST_F(PageTracksTest, TilesShowTheRecordsCupsLocksAndTheLastTrackRaced) {
    start();
    settle();
    // Tracks 0 to 2 won with 3, 1 and 2 trophies, track 3 with a record but no trophy: tracks 0 to 3
    // open, 4 on locked behind the trophy-less track.
    writeRecords({{0, 3, {10000, 20000, 30000}},
                  {1, 1, {9000, 18000, 27000, 36000, 45000}},
                  {2, 2, {8000, 16000, 24000, 32000}},
                  {3, 0, {20000, 40000, 60000}}});
    model().lastTrackPlayed = model().getTrack(2);
    open(0);
    const std::vector<int> cups = {3, 1, 2, 0};
    for (std::size_t i = 0; i < grid()->tiles().size(); ++i) {
        SCOPED_TRACE(i);
        const LayerTracks::Tile& tile = grid()->tiles()[i];
        if (i < cups.size()) {
            ASSERT_EQ(tile.lock, nullptr);
            ASSERT_EQ(tile.cups.size(), 3U);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(textureOf(tile.cups[j]), j < cups[i] ? "cup" : "cupEmpty") << j;
        } else {
            EXPECT_NE(tile.lock, nullptr);
        }
        // The one marker, at the plate's top right corner plus 2, hanging from its bottom right.
        if (i == 2) {
            ASSERT_NE(tile.play, nullptr);
            EXPECT_EQ(tile.play->x(), tile.x + 130 + 2);
            EXPECT_EQ(tile.play->y(), tile.y + 82);
            EXPECT_EQ(tile.play->pivotX(), 1);
            EXPECT_EQ(tile.play->pivotY(), 1);
        } else {
            EXPECT_EQ(tile.play, nullptr);
        }
    }
    // A record without trophies: the pack is not complete.
    EXPECT_EQ(LayerTracksUI::timeText(*model().getPack(0)), "");
    EXPECT_EQ(header()->time()->sprites.size(), std::u16string(u"completealltracks").size());
}

// A pack of hand-made tracks for the header's rules.
struct PackOfTracks {
    PackOfTracks(const std::vector<std::optional<int>>& TIMES, int COMPLETED) {
        pack = std::make_unique<PackData>(5, "", std::nullopt, std::nullopt, "@{STORAGE}/p", "", "", "");
        pack->tracksCompleted = COMPLETED;
        for (std::size_t i = 0; i < TIMES.size(); ++i) {
            tracks.push_back(std::make_unique<TrackData>(static_cast<int>(500 + i), std::nullopt, "", 1, "",
                                                         "0_0", "", std::nullopt, pack.get(), pack.get(),
                                                         nullptr, nullptr));
            if (TIMES[i]) tracks.back()->lapTimes = std::vector<int>{1, *TIMES[i]};
            pack->tracks.push_back(tracks.back().get());
        }
    }
    std::unique_ptr<PackData> pack;
    std::vector<std::unique_ptr<TrackData>> tracks;
};

TEST(LayerTracksUITime, PackTimeOnlyOnceEveryTrackHasTrophiesAndARecord) {
    struct Case {
        const char* name;
        std::vector<std::optional<int>> times;
        int completed;
        std::string text;
    };
    for (const Case& c : {
             Case{"summed record times", {60000, 5300}, 2, "01:05.300"},
             Case{"minutes wrap at a hundred", {3000000, 3000000}, 2, "00:00.000"},
             Case{"a record without trophies", {60000, 5300}, 1, ""},
             Case{"a track without a record", {60000, std::nullopt}, 2, ""},
         }) {
        SCOPED_TRACE(c.name);
        PackOfTracks made(c.times, c.completed);
        EXPECT_EQ(LayerTracksUI::timeText(*made.pack), c.text);
    }
}

TEST_F(PageTracksTest, RankIsAskedOnlyForACompletedPackWithALeaderboard) {
    start();
    settle();
    EXPECT_TRUE(gameLib->ranks.empty()) << "a fresh pack 0 is not complete";
    PackData* pack = model().getPack(0);
    ASSERT_EQ(pack->gameCenterId, "LB_PACK0");
    struct Case {
        const char* name;
        bool allWon, allTimed, leaderboard;
        bool asked;
    };
    for (const Case& c : {Case{"complete, with a leaderboard", true, true, true, true},
                          Case{"complete, without a leaderboard", true, true, false, false},
                          Case{"a track without trophies", false, true, true, false},
                          Case{"a track without a record", true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        gameLib->ranks.clear();
        pack->tracksCompleted = c.allWon ? 11 : 10;
        for (TrackData* track : pack->tracks)
            track->lapTimes = std::vector<int>{1000};
        if (!c.allTimed) pack->tracks.back()->lapTimes.reset();
        pack->gameCenterId = c.leaderboard ? std::optional<std::string>("LB_PACK0") : std::nullopt;
        PageTracks made(0, false);
        EXPECT_EQ(gameLib->ranks,
                  c.asked ? std::vector<std::string>{"LB_PACK0"} : std::vector<std::string>{});
        made.destroy();
    }
}

TEST_F(PageTracksTest, CompletedPackShowsItsSummedTime) {
    start();
    settle();
    std::vector<Record> all;
    for (int i = 0; i < 11; ++i) {
        std::vector<int> laps(model().getTrack(i)->laps);
        for (std::size_t k = 0; k < laps.size(); ++k)
            laps[k] = 1000 * static_cast<int>(k + 1);
        laps.back() = 5000 + i;
        all.push_back({i, 1 + i % 3, laps});
    }
    writeRecords(all);
    open(0);
    // 11 x 5000 + 0 + 1 + ... + 10 ms.
    EXPECT_EQ(LayerTracksUI::timeText(*model().getPack(0)), "00:55.055");
    EXPECT_EQ(header()->time()->sprites.size(), 9U);
    EXPECT_EQ(header()->time()->variable(), GPUText::BLUE);
    EXPECT_EQ(header()->panel()->width(), static_cast<int>(header()->time()->textWidth + 20));
    EXPECT_EQ(gameLib->ranks, std::vector<std::string>{"LB_PACK0"});
}

} // namespace

namespace {

// Where a drag starts: clear of every tile and of the back button.
constexpr double FREE_X = 480, FREE_Y = 600;

TEST_F(PageTracksTest, SwipesFollowTheFingerAndReachOnlyOpenNeighbours) {
    start();
    settle();
    struct Swipe {
        const char* name;
        int pack;
        // Finger positions after the press, as offsets from it; the drag starts at the first (40 across).
        std::vector<double> moves;
        std::vector<double> scrolls;
        bool nextArrow, previousArrow;
        // The grid opened after the release, and whether it enters from the left.
        std::optional<int> opens;
        bool fromLeft;
    };
    const std::vector<Swipe> swipes = {
        {"the first open pack does not move right", 0, {40, 340}, {0, 0}, false, true, std::nullopt, false},
        {"170 beyond the drag's start shows the arrow but springs back",
         0,
         {-40, -100, -210},
         {0, 60, 170},
         true,
         false,
         std::nullopt,
         false},
        {"past 200 beyond the drag's start, over the locked packs to the premium one",
         0,
         {-40, -260},
         {0, 200},
         true,
         false,
         9,
         false},
        {"back from the premium pack to the last open pack of the first row",
         9,
         {40, 260},
         {0, -200},
         false,
         true,
         0,
         true},
        {"the last pack does not move left", 99, {-40, -300}, {0, 0}, true, false, std::nullopt, false},
    };
    for (const Swipe& s : swipes) {
        SCOPED_TRACE(s.name);
        open(s.pack);
        const std::uint64_t before = engine->pageSerial();
        LayerTracks* layer = grid();
        runtime->mouseDown(FREE_X, FREE_Y);
        runtime->stepFrame();
        for (std::size_t k = 0; k < s.moves.size(); ++k) {
            runtime->mouseMove(FREE_X + s.moves[k], FREE_Y);
            runtime->stepFrame();
            EXPECT_TRUE(layer->dragging());
            EXPECT_DOUBLE_EQ(layer->scroll, s.scrolls[k]) << k;
        }
        // The arrows grow in 0.2 s toward the side the finger went.
        frames(12);
        EXPECT_DOUBLE_EQ(layer->arrowNext()->scale(), s.nextArrow ? 1 : 0);
        EXPECT_DOUBLE_EQ(layer->arrowPrevious()->scale(), s.previousArrow ? 1 : 0);
        runtime->mouseUp(FREE_X + s.moves.back(), FREE_Y);
        runtime->stepFrame();
        frames(6);
        if (!s.opens) {
            EXPECT_DOUBLE_EQ(layer->arrowNext()->scale(), 0);
            EXPECT_DOUBLE_EQ(layer->arrowPrevious()->scale(), 0);
            frames(12);
            EXPECT_EQ(layer->scroll, 0) << "sprung back in 0.3 s";
            frames(30);
            EXPECT_EQ(engine->pageSerial(), before);
            continue;
        }
        EXPECT_TRUE(page()->leaving());
        EXPECT_FALSE(layer->touchable);
        ASSERT_TRUE(until([&] { return engine->pageSerial() != before; }));
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->packId(), *s.opens);
        EXPECT_EQ(page()->animateInLeft(), s.fromLeft);
        ASSERT_TRUE(until([this] { return grid() != nullptr; }));
        // One frame of its entry has run.
        EXPECT_NEAR(grid()->scroll, s.fromLeft ? Engine::WIDTH : -Engine::WIDTH, 5);
    }
}

TEST_F(PageTracksTest, TapsAndShortDragsOnThumbnails) {
    start();
    settle();
    LayerTracks* layer = grid();
    const LayerTracks::Tile& first = layer->tiles()[0];
    const double home = first.groupThumbnail->y();
    auto [x, y] = thumbnailCentre(0);
    // Off the thumbnail with less than 40 across: a drag, no click, no race.
    runtime->mouseDown(x, y);
    runtime->stepFrame();
    frames(12);
    EXPECT_DOUBLE_EQ(first.groupThumbnail->y(), home + 10) << "pressed down in 0.2 s";
    runtime->mouseMove(x + 20, y + 120);
    runtime->stepFrame();
    EXPECT_TRUE(layer->dragging());
    runtime->mouseUp(x + 20, y + 120);
    runtime->stepFrame();
    frames(30);
    EXPECT_DOUBLE_EQ(first.groupThumbnail->y(), home);
    EXPECT_EQ(clicks(), 0);
    EXPECT_EQ(page()->id, "tracks");
    // Under 40 across and still on it: the tap goes through and the race page of the track opens.
    runtime->mouseDown(x, y);
    runtime->stepFrame();
    runtime->mouseMove(x + 30, y + 20);
    runtime->stepFrame();
    EXPECT_FALSE(layer->dragging());
    runtime->mouseUp(x + 30, y + 20);
    runtime->stepFrame();
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(page()->leaving());
    frames(12);
    EXPECT_GT(layer->scroll, 0) << "the grid leaves to the left";
    const std::uint64_t grid = engine->pageSerial();
    ASSERT_TRUE(until([&] { return engine->pageSerial() != grid; }));
    EXPECT_EQ(engine->page()->id, "game");
    EXPECT_EQ(std::any_cast<TrackData*>(engine->page()->constructorData), model().getTrack(0));
}

TEST_F(PageTracksTest, LockedTileShakesAndHopsItsLockAndStays) {
    start();
    settle();
    const LayerTracks::Tile& tile = grid()->tiles()[1];
    ASSERT_NE(tile.lock, nullptr);
    const double homeX = tile.groupThumbnail->x(), thumbX = tile.thumbnail->x(), lockY = tile.lock->y();
    tapTile(1);
    EXPECT_EQ(clicks(), 1);
    bool shook = false, rose = false;
    for (int f = 0; f < 18; ++f) {
        shook |= tile.groupThumbnail->x() != homeX;
        rose |= tile.lock->y() < lockY - 40;
        runtime->stepFrame();
    }
    EXPECT_TRUE(shook);
    EXPECT_TRUE(rose);
    // The shake is over after 0.33 s, the lock back after 1.1 s; a second tap meanwhile ends at home too.
    frames(2);
    EXPECT_DOUBLE_EQ(tile.groupThumbnail->x(), homeX);
    EXPECT_NEAR(tile.thumbnail->x(), thumbX, 1e-9);
    EXPECT_NE(tile.lock->y(), lockY);
    tapTile(1);
    frames(10);
    tapTile(1);
    frames(70);
    EXPECT_DOUBLE_EQ(tile.groupThumbnail->x(), homeX);
    EXPECT_DOUBLE_EQ(tile.lock->y(), lockY);
    EXPECT_EQ(clicks(), 3);
    EXPECT_FALSE(page()->leaving());
    EXPECT_EQ(page()->id, "tracks");
}

// Counts the pages opened by id; each is ready at once.
class StubPage : public PageBase {
public:
    StubPage(const std::string& ID, const std::any& DATA) : PageBase(ID) { constructorData = DATA; }
    void init(std::function<void()> ON_COMPLETE) override {
        PageBase::init(std::move(ON_COMPLETE));
        signalComplete.dispatch();
    }
};

class PageTracksLeaveTest : public PageTracksTest {
protected:
    void stubPages() {
        for (const char* id : {"packs", "game"})
            PageFactory::define(id, [this, id](const std::any& DATA, bool) {
                ++made[id];
                return std::make_shared<StubPage>(id, DATA);
            });
    }
    void back() { engine->onBackPressed(platform::KeyEvent{platform::KeyCode::BACK}); }
    std::map<std::string, int> made;
};

TEST_F(PageTracksLeaveTest, OneSlideAndOnePageChangeWhateverIsPressedMeanwhile) {
    start();
    stubPages();
    // Before its layers exist the page has nothing to slide: the key is ignored.
    engine->setPage(PageFactory::make("tracks", 0, false));
    back();
    EXPECT_FALSE(page()->leaving());
    settle();
    frames(20);

    struct Case {
        const char* name;
        bool tapFirst;
        std::string opens;
    };
    for (const Case& c : {Case{"back twice", false, "packs"}, Case{"a tap, then back", true, "game"}}) {
        SCOPED_TRACE(c.name);
        made.clear();
        open(0);
        if (c.tapFirst)
            tapTile(0);
        else
            back();
        EXPECT_TRUE(page()->leaving());
        // 20 frames on, past the key's 300 ms, while the slide still runs.
        frames(20);
        ASSERT_NE(page(), nullptr);
        back();
        frames(40);
        EXPECT_EQ(engine->page()->id, c.opens);
        EXPECT_EQ(made, (std::map<std::string, int>{{c.opens, 1}}));
    }
}

TEST_F(PageTracksLeaveTest, BackButtonSlidesTheGridRightToThePackList) {
    start();
    stubPages();
    settle();
    GPUSpriteButton* button = header()->buttonBack();
    tap(button->x(), button->y());
    EXPECT_TRUE(page()->leaving());
    EXPECT_FALSE(header()->touchable);
    frames(12);
    EXPECT_LT(grid()->scroll, 0) << "the grid leaves to the right";
    frames(13);
    EXPECT_EQ(engine->page()->id, "packs");
    EXPECT_EQ(made["packs"], 1);
}

TEST_F(PageTracksTest, AfterARaceTheGridEntersFromTheRightWithTheMarker) {
    start();
    settle();
    model().lastTrackPlayed = model().getTrack(0);
    engine->setPage(PageFactory::make("tracks", 0, false));
    ASSERT_TRUE(until([this] { return grid() != nullptr; }));
    // One frame of the entry has run: the grid still lies off to the right.
    EXPECT_NEAR(grid()->scroll, -Engine::WIDTH, 5);
    EXPECT_GT(page()->cameraMatrix[3], 1.98);
    // The frame that built the grid counts as the first of the 25 before it takes touches.
    int frame = 1;
    while (!grid()->touchable && frame < 100) {
        runtime->stepFrame();
        ++frame;
    }
    EXPECT_EQ(frame, 25);
    EXPECT_EQ(grid()->scroll, 0);
    EXPECT_NE(grid()->tiles()[0].play, nullptr);
}

TEST_F(PageTracksTest, AnUnknownPackOpensThePackList) {
    start();
    Model::DEBUG = true;
    engine->setPage(PageFactory::make("tracks", 42, false));
    EXPECT_TRUE(logged("PageTracks: the model has no pack 42; the pack list opens"));
    EXPECT_EQ(engine->page()->id, "packs");
}

TEST_F(PageTracksTest, DeveloperAidWinsTheTracksUpToALockedTile) {
    start();
    settle();
    Model::DEBUG = true;
    // A track whose target lap times do not match its laps gets no record.
    model().getTrack(2)->lapTimes3.clear();
    const LayerTracks::Tile& tile = grid()->tiles()[3];
    const double homeX = tile.groupThumbnail->x();
    const std::uint64_t before = engine->pageSerial();
    tapTile(3);
    EXPECT_DOUBLE_EQ(tile.groupThumbnail->x(), homeX) << "no shake";
    ASSERT_TRUE(until([&] { return engine->pageSerial() != before && grid() != nullptr; }));
    EXPECT_FALSE(page()->animateInLeft());
    EXPECT_TRUE(logged("PageTracks: track 2 has no known laps; no record given"));
    const auto& tiles = grid()->tiles();
    for (int i : {0, 1}) {
        ASSERT_EQ(tiles[i].cups.size(), 3U) << i;
        EXPECT_EQ(textureOf(tiles[i].cups[2]), "cup") << i;
        EXPECT_EQ(*tiles[i].track->lapTimes, tiles[i].track->lapTimes3);
    }
    // Track 2 without a record keeps the rest locked, whatever records they got.
    EXPECT_EQ(tiles[2].lock, nullptr);
    EXPECT_EQ(textureOf(tiles[2].cups[0]), "cupEmpty");
    EXPECT_NE(tiles[3].lock, nullptr);
    EXPECT_EQ(tiles[3].track->trophies, 3);
}

} // namespace
