// The pack list page and its layers in a whole engine over the fake runtime and the shipped packs.
#include "support/PacksFixture.h"
#include "support/ShownText.h"

#include "core/GPUSpriteGroup.h"
#include "model/TrackData.h"
#include "pages/GPUSpriteButton.h"
#include "translations/Translation.h"

#include <cmath>

namespace {

// Names of the pictures of a status bar other than its panel.
std::string iconsOf(const LayerPacks::Item& ITEM) {
    std::string names;
    for (GPUSprite* sprite : ITEM.content->sprites)
        if (sprite->channel == 0 && sprite->texture()->name &&
            (*sprite->texture()->name == "lock" || *sprite->texture()->name == "cup" ||
             *sprite->texture()->name == "facebook"))
            names += *sprite->texture()->name;
    return names;
}

// Every track of the pack ID won with TROPHIES, and the first COUNT only when given.
std::vector<std::pair<int, int>> won(int ID, int TROPHIES, int COUNT = 11) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < COUNT; ++i)
        out.emplace_back(ID * 100 + i, TROPHIES);
    return out;
}

} // namespace

class PagePacksTest : public PacksFixture {};

// The shipped eleven packs at 1x on 960 x 640 with 45 trophies held: pack 0 all won, three tracks of pack 1
// and one of pack 9 with three trophies; pack 6 asks 60 instead of its shipped 90.
TEST_F(PagePacksTest, LayoutOfTheShippedPacks) {
    start(960, 640);
    auto records = won(0, 3);
    for (const auto& r : won(1, 3, 3))
        records.push_back(r);
    records.emplace_back(900, 3);
    storeRecords(records);
    engine->model->getPack(6)->bonusTrophiesRequired = 60;
    openPacks();
    frames(60);
    ASSERT_EQ(engine->model->getTrophiesCount(), 45);

    struct Row {
        int id;
        double left, top;
        double width;
        std::string connectors; // the two dots before the item
        std::string text;       // what the status bar says, blanks left out
        int lines;
        std::string icons;
        bool clickable;
    };
    const std::vector<Row> table = {
        {0, -380, 30, 180, "", "completed", 1, "", true},
        {1, -150, 30, 180, "panelS", "9/33", 1, "cup", true},
        {2, 80, 30, 180, "panelD", "locked", 1, "lock", true},
        {3, 310, 30, 180, "panelD", "locked", 1, "lock", true},
        {4, 540, 30, 180, "panelD", "locked", 1, "lock", true},
        {5, 820, 30, 200, "", "0/33", 1, "cup", true},
        {6, 1070, 30, 200, "", "get15moretrophies", 2, "", true},
        {7, 1320, 30, 200, "", "signin", 1, "facebook", true},
        {8, 1570, 30, 200, "", "locked", 1, "lock", false},
        {9, -380, 270, 270, "", "3/33", 1, "cup", true},
        {99, -60, 270, 270, "", "0/33", 1, "cup", true},
    };
    ASSERT_EQ(rows().items().size(), table.size());
    for (const Row& row : table) {
        SCOPED_TRACE(row.id);
        const LayerPacks::Item& item = itemOf(row.id);
        GPUSprite& image = *item.image;
        EXPECT_EQ(image.x(), row.left);
        // The picture sits on the status bar; its hit box spans the item's height.
        const double h = row.top == 30 ? 190 : 220;
        EXPECT_EQ(image.bottom(), row.top + h - 50);
        EXPECT_EQ(item.y, image.y());
        EXPECT_TRUE(image.hitTest(row.left + 1, row.top + 1));
        EXPECT_TRUE(image.hitTest(row.left + image.width() - 1, row.top + h - 1));
        EXPECT_FALSE(image.hitTest(row.left + 1, row.top + h + 1));
        EXPECT_EQ(image.width(), row.width);
        EXPECT_EQ(item.clickable, row.clickable);

        std::string connectors;
        std::vector<double> dotX;
        for (GPUSprite* s : item.panel->sprites)
            if (s->channel == 0 && s->scale() == 0.75) {
                connectors = *s->texture()->name;
                dotX.push_back(s->x());
                EXPECT_EQ(s->y(), row.top + 165);
            }
        EXPECT_EQ(connectors, row.connectors);
        if (!row.connectors.empty()) {
            ASSERT_EQ(dotX.size(), 2u);
            const double c = 0.75 * itemOf(row.id).panel->sprites.front()->frame().width;
            EXPECT_EQ(dotX[0], row.left - c);
            EXPECT_EQ(dotX[1], row.left - 50 + c);
        }

        const Shown status = shownText(item.content->sprites);
        EXPECT_EQ(status.text, row.text);
        EXPECT_EQ(status.lines, row.lines);
        EXPECT_EQ(iconsOf(item), row.icons);
        for (GPUSprite* s : item.content->sprites) {
            if (s->channel != 1) continue;
            const int expected =
                row.text == "completed" || row.icons == "cup" ? GPUText::GREEN : GPUText::BLUE;
            EXPECT_EQ(s->variable(), expected);
            EXPECT_GE(s->y(), row.top + h - 50);
            EXPECT_LE(s->y() + s->height(), row.top + h);
        }
    }
    EXPECT_EQ(shownText(itemOf(0).title->sprites).text, "greenmeadows");
    EXPECT_EQ(rows().contentWidth(), 2350);
    EXPECT_EQ(rows().packsColumns(), 2);

    // Layer x 0 is the middle of the screen at scroll 0: the first item stands 100 pixels from the left.
    EXPECT_EQ(rows().scroll, 0);
    EXPECT_DOUBLE_EQ(screenX(-380), 100);
    // The dots: half a spacing left of the middle; the back button in the bottom-left corner.
    ASSERT_EQ(controls().indicator.size(), 2u);
    EXPECT_EQ(controls().indicator[0]->x(), 450);
    EXPECT_EQ(controls().indicator[1]->x(), 480);
    EXPECT_EQ(controls().indicator[0]->y(), 616);
    const GPUSpriteButton& button = *controls().btnBack;
    EXPECT_EQ(button.left(), 10);
    EXPECT_EQ(button.bottom(), 630);
    EXPECT_EQ(button.scale(), 1);
}

// A pack name that the translation sheet breaks into lines, by any of the breaks the font knows, is joined
// by blanks: a short one stands on one line as its title.
TEST_F(PagePacksTest, TitlesJoinTheLinesOfTheName) {
    const std::vector<std::pair<int, std::string>> names = {
        {0, "Green\nSea"}, {1, "Red\rSun"}, {2, "Ice\r\nTop"}};
    std::vector<std::pair<std::string*, std::string>> kept;
    for (const auto& [id, name] : names) {
        std::string* text = Translation::getText("PACK" + std::to_string(id));
        ASSERT_NE(text, nullptr);
        kept.emplace_back(text, *text);
        *text = name;
    }
    struct Restore {
        std::vector<std::pair<std::string*, std::string>>& texts;
        ~Restore() {
            for (auto& [text, value] : texts)
                *text = value;
        }
    } restore{kept};
    start(960, 640);
    openPacks();
    frames(60);
    const std::vector<std::pair<int, std::string>> shown = {{0, "greensea"}, {1, "redsun"}, {2, "icetop"}};
    for (const auto& [id, text] : shown) {
        SCOPED_TRACE(id);
        const Shown title = shownText(itemOf(id).title->sprites);
        EXPECT_EQ(title.text, text);
        EXPECT_EQ(title.lines, 1);
    }
}

// Where the rows come from and stop, by the page shown before; the backdrop does not jump.
TEST_F(PagePacksTest, EntryByThePreviousPage) {
    start();
    struct Case {
        std::string from;
        bool fromLeft;
        double saved, target;
        int uiFrames; // until the back button has grown
    };
    const std::vector<Case> cases = {
        {"main", false, 500, 0, 54},
        {"tracks", true, 500, 500, 30},
        {"game", true, 700, 700, 30},
        {"tracks", true, 5000, 1390, 30}, // a scroll saved beyond the end enters at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " " + std::to_string(c.saved));
        LayerPacks::scrollSave = c.saved;
        engine->layerBackground->setTarget(123);
        const float offset = engine->layerBackground->off[0];
        double first = 0;
        openPacks(c.from, [&](PagePacks& PAGE) {
            first = PAGE.layerPacks->scroll;
            // The same picture: the offset up to whole tiles.
            EXPECT_NEAR(std::remainder(engine->layerBackground->off[0] - offset, 1.0), 0, 1e-6);
            EXPECT_FALSE(PAGE.layerPacks->touchable);
            EXPECT_FALSE(PAGE.layerUI->touchable);
        });
        EXPECT_EQ(first, c.fromLeft ? rows().contentWidth() + 960 : -960);
        EXPECT_EQ(LayerPacks::scrollSave, c.from == "main" ? 0 : c.saved);
        // The slide takes 24 frames (the completing frame was the first); the rows take touches from the
        // 25th.
        frames(22);
        EXPECT_NE(rows().scroll, c.target);
        frames(1);
        EXPECT_EQ(rows().scroll, c.target);
        EXPECT_FALSE(rows().touchable);
        frames(1);
        EXPECT_TRUE(rows().touchable);
        frames(c.uiFrames - 26);
        EXPECT_FALSE(controls().touchable);
        frames(1);
        EXPECT_TRUE(controls().touchable);
    }
}

// After a loss of the GPU context the rebuilt list enters from the left to the scroll saved at the last tap
// on a pack, not to the scroll of the moment of the loss.
TEST_F(PagePacksTest, RebuildReturnsToTheSavedScroll) {
    start();
    openPacks();
    frames(60);
    rows().scroll = 1390;
    frames(1);
    const auto [x, y] = centreOf(6);
    touch("down", x, y);
    touch("up", x, y);
    ASSERT_EQ(LayerPacks::scrollSave, 1390);
    rows().scroll = 300;
    frames(1);
    fakeSurface->loseContext();
    ASSERT_TRUE(waitFor([this] { return packs() && packs()->recreated && packs()->_inited; }));
    EXPECT_GT(rows().scroll, 1390);
    frames(30);
    EXPECT_EQ(rows().scroll, 1390);
    EXPECT_TRUE(rows().touchable);
}

// Drag, rubber band and fling over scripted touches at one phase per frame, on the fake clock.
TEST_F(PagePacksTest, DragFlingAndRubberBand) {
    start();
    openPacks();
    frames(60);
    const double max = rows().maxScroll();
    ASSERT_EQ(max, 1390);

    // 100 pixels beyond the left end show as about 25; the release springs back into the range.
    touch("down", 300, 560);
    touch("move", 350, 560); // the drag starts here
    touch("move", 400, 560);
    touch("move", 450, 560);
    EXPECT_TRUE(rows().dragging());
    EXPECT_NEAR(rows().scroll, -std::pow(100.0, 0.7), 1e-9);
    touch("up", 450, 560);
    double deepest = 0;
    int steps = 0;
    while (rows().stepping() && steps++ < 600) {
        frames(1);
        deepest = std::max(deepest, rows().scroll);
    }
    EXPECT_FALSE(rows().stepping());
    EXPECT_GE(rows().scroll, 0);
    EXPECT_LE(rows().scroll, max);
    EXPECT_GT(deepest, 0.5) << "the spring swings a little into the range";
    EXPECT_LT(deepest, 25);

    // A fling inside the range coasts about nine times its release speed.
    const double before = rows().scroll;
    touch("down", 700, 560);
    touch("move", 650, 560);
    touch("move", 640, 560);
    touch("move", 630, 560);
    const double released = rows().scroll;
    EXPECT_NEAR(released, before + 20, 1e-9);
    touch("up", 630, 560);
    // The release frame has stepped once already.
    const double speed = rows().speed() / 0.9;
    EXPECT_NEAR(speed, -10, 0.5);
    while (rows().stepping())
        frames(1);
    EXPECT_NEAR(rows().scroll - released, -9 * speed, 0.5);

    // A hard fling past the right end brakes, springs back and rests inside the range.
    touch("down", 900, 560);
    for (int x = 850; x >= 50; x -= 100)
        touch("move", x, 560);
    touch("up", 100, 560);
    bool beyond = false;
    while (rows().stepping()) {
        frames(1);
        beyond = beyond || rows().scroll > max;
    }
    EXPECT_TRUE(beyond);
    EXPECT_GE(rows().scroll, 0);
    EXPECT_LE(rows().scroll, max);
    EXPECT_EQ(rows().scrollPercent(), rows().scroll / max);
}

// A press that stays within 40 pixels and inside the pressed item's hit box is a tap; 40 pixels or leaving
// the box vertically is a drag. A release with fewer than two moves in all carries no speed.
TEST_F(PagePacksTest, TapOrDrag) {
    start();
    openPacks();
    frames(60);
    const auto [x, y] = centreOf(0);
    // One move only: the drag starts there (so the rows do not move), and the release carries no speed.
    touch("down", x, y);
    touch("move", x - 40, y);
    EXPECT_TRUE(rows().dragging());
    touch("up", x - 40, y);
    EXPECT_EQ(rows().speed(), 0);
    EXPECT_EQ(rows().scroll, 0);
    EXPECT_FALSE(rows().stepping());

    // Leaving the box vertically with hardly any sideways travel.
    const auto [x1, y1] = centreOf(0);
    touch("down", x1, y1);
    touch("move", x1 + 5, y1 - 150);
    EXPECT_TRUE(rows().dragging());
    touch("up", x1 + 5, y1 - 150);
    while (rows().stepping())
        frames(1);
    EXPECT_TRUE(stubs.empty());

    // Just under 40 pixels: the picture sinks while pressed and the release is a tap on pack 0.
    const auto [x2, y2] = centreOf(0);
    touch("down", x2, y2);
    frames(12);
    EXPECT_EQ(itemOf(0).image->y(), itemOf(0).y + 10);
    touch("move", x2 - 39, y2);
    EXPECT_FALSE(rows().dragging());
    touch("up", x2 - 39, y2);
    EXPECT_EQ(LayerPacks::scrollSave, rows().scroll);
    EXPECT_FALSE(rows().touchable);
    EXPECT_FALSE(controls().touchable);
    // A second tap while the rows leave reaches nothing.
    touch("down", x2, y2);
    touch("up", x2, y2);
    frames(21);
    EXPECT_TRUE(stubs.empty());
    frames(1);
    ASSERT_EQ(stubs.size(), 1u);
    EXPECT_EQ(stubs[0]->id, "tracks");
    EXPECT_EQ(std::any_cast<int>(stubs[0]->constructorData), 0);
    EXPECT_FALSE(stubs[0]->flag);
    EXPECT_EQ(engine->pagePreviousId(), "packs");
}

// A locked pack plays the click and saves the scroll, nothing more; a coming-soon pack ignores the press;
// an open pack whose folder is missing stays where it is.
TEST_F(PagePacksTest, TapsThatOpenNothing) {
    start();
    openPacks();
    frames(60);
    rows().scroll = 1390;
    frames(1);
    for (int id : {6, 8}) {
        SCOPED_TRACE(id);
        LayerPacks::scrollSave = 0;
        const auto [x, y] = centreOf(id);
        touch("down", x, y);
        frames(3);
        EXPECT_EQ(itemOf(id).image->y() > itemOf(id).y, id == 6);
        touch("up", x, y);
        EXPECT_EQ(LayerPacks::scrollSave, id == 6 ? 1390 : 0);
        EXPECT_TRUE(rows().touchable);
    }
    rows().scroll = 0;
    frames(1);
    engine->model->getPack(0)->packRoot = dir / "no-such-pack";
    const auto [x, y] = centreOf(0);
    touch("down", x, y);
    touch("up", x, y);
    frames(30);
    EXPECT_TRUE(stubs.empty());
    EXPECT_NE(packs(), nullptr);
    EXPECT_TRUE(rows().touchable);
    EXPECT_TRUE(logged("the folder of pack 0 is missing"));
}

// The back key: ignored while loading; asked twice (or after a tap on a pack) the page changes once, to the
// main menu.
TEST_F(PagePacksTest, BackKeyAndOnePageChange) {
    start();
    engine->setPage(PageFactory::make("packs"));
    stubs.clear();
    back();
    ASSERT_TRUE(waitFor([this] { return packs() && packs()->_inited; }));
    frames(60);
    EXPECT_TRUE(stubs.empty());
    EXPECT_NE(packs(), nullptr);

    // Twice, 20 frames apart: the second slide replaces the first, whose completion never runs.
    back();
    frames(20);
    back();
    frames(23);
    EXPECT_NE(packs(), nullptr);
    frames(1);
    ASSERT_EQ(stubs.size(), 1u);
    EXPECT_EQ(stubs[0]->id, "main");
    frames(60);
    EXPECT_EQ(stubs.size(), 1u);

    // A tap on an open pack, then the back key 300 ms later: the rows turn round to the main menu.
    openPacks("tracks");
    frames(60);
    const auto [x, y] = centreOf(0);
    touch("down", x, y);
    touch("up", x, y);
    frames(18);
    back();
    frames(60);
    ASSERT_EQ(stubs.size(), 1u);
    EXPECT_EQ(stubs[0]->id, "main");
}

// The dots follow scrollPercent; the backdrop moves by 0.3 of every change of the scroll.
TEST_F(PagePacksTest, DotsAndParallaxFollowTheScroll) {
    start();
    openPacks();
    frames(60);
    struct Case {
        double scroll;
        double dot0, dot1;
    };
    const std::vector<Case> cases = {
        {0, 1.0, 0.65}, {695, 0.825, 0.825}, {1390, 0.65, 1.0}, {-80, 1.0, 0.65}, {5000, 0.65, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scroll);
        rows().scroll = c.scroll;
        packs()->step();
        EXPECT_NEAR(controls().indicator[0]->scale(), c.dot0, 1e-9);
        EXPECT_NEAR(controls().indicator[1]->scale(), c.dot1, 1e-9);
    }
    // 0.3 of every change, in tiles, up to whole tiles.
    const double tile = engine->layerBackground->tileWidth();
    for (const auto& [from, to] :
         std::vector<std::pair<double, double>>{{100, 110}, {100, 1100}, {900, 20}}) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        rows().scroll = from;
        packs()->step();
        const double before = engine->layerBackground->off[0];
        rows().scroll = to;
        packs()->step();
        const double moved = (engine->layerBackground->off[0] - before) * tile;
        EXPECT_NEAR(std::remainder(moved - 0.3 * (to - from), tile), 0, 1e-2);
    }
}

// Content no wider than the screen: the resting range is 0 .. 0, the position reads 0 and the spring
// rests; one second-row pack gives one dot, always full size; moves within one millisecond carry no speed.
TEST_F(PagePacksTest, NarrowContentAndEqualTimestamps) {
    start();
    // Only pack 0 and pack 9 are left in the list; the others stay alive for their tracks.
    std::vector<std::shared_ptr<PackData>> kept;
    auto& list = engine->model->packs;
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->id == 0 || (*it)->id == 9) {
            ++it;
        } else {
            kept.push_back(*it);
            it = list.erase(it);
        }
    }
    openPacks();
    frames(60);
    EXPECT_LE(rows().contentWidth(), 960);
    EXPECT_EQ(rows().maxScroll(), 0);
    ASSERT_EQ(controls().indicator.size(), 1u);
    EXPECT_EQ(controls().indicator[0]->x(), 465);
    for (double scroll : {-50.0, 0.0, 80.0}) {
        rows().scroll = scroll;
        EXPECT_EQ(rows().scrollPercent(), 0);
        packs()->step();
        EXPECT_EQ(controls().indicator[0]->scale(), 1.0);
    }
    rows().scroll = 0;
    touch("down", 600, 560);
    touch("move", 500, 560);
    touch("move", 450, 560);
    touch("up", 450, 560);
    int steps = 0;
    while (rows().stepping() && steps++ < 600)
        frames(1);
    EXPECT_FALSE(rows().stepping());
    EXPECT_NEAR(rows().scroll, 0, 0.5);

    // Two moves at the same millisecond, straight into the layer as the desktop mouse delivers them.
    LayerPacks& layer = rows();
    layer.onTouch("mouseDown", 600, 560, 0, true, 0);
    layer.onTouch("mouseMove", 500, 560, 0, true, 0);
    layer.onTouch("mouseMove", 400, 560, 0, true, 0);
    layer.onTouch("mouseMove", 300, 560, 0, true, 0);
    EXPECT_TRUE(std::isfinite(layer.speed()));
    layer.onTouch("mouseUp", 300, 560, 0, true, 0);
    EXPECT_TRUE(std::isfinite(layer.speed()));
    EXPECT_EQ(layer.speed(), 0);
    list.insert(list.end(), kept.begin(), kept.end());
}

// The locked social pack: no connection shows the native alert; a login answered at once (inside the
// touch) or later replaces the page exactly once by a new pack list in which the pack is open; a failed one
// changes nothing; a page left while its login is pending does nothing when the answer comes.
TEST_F(PagePacksTest, SocialLogin) {
    start();
    int made = 0;
    PageFactory::define("packs", [&made](const std::any&, bool) {
        ++made;
        return std::make_shared<PagePacks>();
    });
    auto tapSocial = [this] {
        rows().scroll = 1390;
        frames(1);
        const auto [x, y] = centreOf(7);
        touch("down", x, y);
        touch("up", x, y);
    };
    struct Case {
        const char* what;
        bool internet;
        bool sessionOpen;
        bool success;
        bool replaced;
    };
    const std::vector<Case> cases = {
        {"no connection", false, false, true, false},
        {"the login fails", true, false, false, false},
        {"the login answers later", true, false, true, true},
        {"the session is open: the answer comes inside the touch", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openPacks();
        frames(60);
        made = 0;
        reachability->report(c.internet);
        frames(1);
        ASSERT_EQ(sl->isInternet(), c.internet);
        social->sessionOpen = c.sessionOpen;
        social->loginAnswer.success = c.success;
        social->loginRequests.clear();
        sl->alerts = 0;
        log.clear();
        const std::uint64_t before = engine->pageSerial();
        tapSocial();
        if (c.sessionOpen) {
            EXPECT_EQ(made, 1) << "replaced within the touch's frame";
        }
        frames(5);
        EXPECT_EQ(sl->alerts, c.internet ? 0 : 1);
        EXPECT_EQ(social->loginRequests.size(), c.internet && !c.sessionOpen ? 1u : 0u);
        EXPECT_EQ(made, c.replaced ? 1 : 0);
        EXPECT_EQ(logged("FB LOGIN FAILED"), c.internet && !c.success);
        EXPECT_EQ(logged("FB LOGIN SUCCESSFUL"), c.replaced);
        EXPECT_TRUE(stubs.empty());
        ASSERT_TRUE(waitFor([this] { return packs() && packs()->_inited; }));
        EXPECT_EQ(engine->pageSerial() != before, c.replaced);
        EXPECT_EQ(engine->model->getPack(7)->locked, !c.replaced);
        if (c.replaced) {
            // The new page enters from the left to the scroll saved at the tap, the pack showing its
            // trophies.
            EXPECT_EQ(engine->pagePreviousId(), "packs");
            frames(30);
            EXPECT_EQ(rows().scroll, 1390);
            EXPECT_EQ(shownText(itemOf(7).content->sprites).text, "0/33");
            EXPECT_EQ(iconsOf(itemOf(7)), "cup");
            social->sessionOpen = false;
            // Locked again for the next case, in memory and in the user database.
            engine->model->getPack(7)->locked = true;
            bool done = false;
            engine->model->data->sqlQuery(std::make_shared<SQLQuery>("DELETE FROM main.social"),
                                          [&done](const SQLResultPtr&) { done = true; });
            ASSERT_TRUE(waitFor([&] { return done; }));
        } else {
            EXPECT_EQ(shownText(itemOf(7).content->sprites).text, "signin");
        }
    }

    // Left while the login is pending: the tap straight into the layer, the page replaced before the answer.
    openPacks();
    frames(60);
    made = 0;
    rows().scroll = 1390;
    frames(1);
    const auto [x, y] = centreOf(7);
    rows().onTouch("mouseDown", x, y, 0, true, 0);
    rows().onTouch("mouseUp", x, y, 0, true, 0);
    ASSERT_EQ(social->loginRequests.size(), 1u);
    engine->setPage(PageFactory::make("main"));
    ASSERT_TRUE(waitFor([this] { return !engine->model->getPack(7)->locked; })) << "the model opens it still";
    frames(5);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(engine->page()->id, "main");
}
