// The start overlay on the recording stage: the preset row, what presses select (and that nothing is
// selected during the entry), the signals after the exit, the tint registers, destroy in mid-entry.
#include "pages/game/LayerGameStart.h"

#include "pages/game/OverlayFixture.h"
#include "pages/game/comps/CarIcon.h"

#include <cmath>

namespace {

class LayerGameStartTest : public OverlayFixture {
protected:
    std::shared_ptr<LayerGameStart> make(TrackData* TRACK) {
        auto layer = std::make_shared<LayerGameStart>(TRACK, gui, car, font);
        stage->addLayer(layer);
        return layer;
    }
    // Presses and lets go at (X, Y), as a tap.
    void tap(double X, double Y) {
        stage->onTouch("mouseDown", X, Y);
        stage->onTouch("mouseUp", X, Y);
        GPUSprite::freeReleased();
    }
    static std::pair<double, double> centreOf(const GPUSprite* S) {
        return {(S->left() + S->right()) / 2, (S->top() + S->bottom()) / 2};
    }
};

} // namespace

TEST_F(LayerGameStartTest, PresetFollowsTrophiesAndAverages) {
    struct Case {
        const char* what;
        int trophies;
        int packTrophies, packCompleted;
        int otherTrophies, otherCompleted;
        int preset;
    };
    const std::vector<Case> cases = {
        {"no trophies anywhere: the three-trophy driver", 0, 0, 0, 0, 0, 3},
        {"pack average 2.4, one trophy", 1, 12, 5, 0, 0, 3},
        {"three trophies: the own record", 3, 9, 3, 0, 0, 4},
        {"pack average 1, one trophy", 1, 5, 5, 0, 0, 2},
        {"empty pack, average elsewhere 1.4", 0, 0, 0, 7, 5, 2},
        {"empty pack, average elsewhere 1.4, two trophies", 2, 0, 0, 7, 5, 3},
    };
    pack1->locked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tracks[0]->trophies = c.trophies;
        pack0->trophies = c.packTrophies;
        pack0->tracksCompleted = c.packCompleted;
        pack1->trophies = c.otherTrophies;
        pack1->tracksCompleted = c.otherCompleted;
        EXPECT_EQ(LayerGameStart::presetTarget(*tracks[0], &model), c.preset);
    }
}

// A fresh track: empty cups, red times, the disabled record row, the note; presses select only once the
// entry is over, and then only on a row or its tag box.
TEST_F(LayerGameStartTest, EntryThenPressesSelectRows) {
    makeStage(SCALES[1]);
    auto layer = make(tracks[0].get());
    ASSERT_EQ(layer->panels.size(), 6u);
    const auto& rows = layer->panels;
    EXPECT_EQ(rows[4].trophyTarget, 0);
    EXPECT_EQ(rows[4].back->sprites[0]->texture()->name, std::optional<std::string>("panelD"));
    EXPECT_EQ(rows[4].tagBack, nullptr);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(rows[k].trophyTarget, k);
        EXPECT_FALSE(rows[k].tagText->visible());
        ASSERT_NE(rows[k].tagIcon, nullptr);
    }
    EXPECT_TRUE(rows[5].panel->sprites.front()->visible()) << "the note shows without trophies";
    // Rows at 80 + 4 apart, the header centred with them, the Play button in the corner.
    EXPECT_EQ(rows[2].panel->y() - rows[1].panel->y(), 84);
    EXPECT_EQ(rows[1].panel->y() - rows[0].panel->y(), 80);
    EXPECT_EQ(layer->btnPlay->right(), 960 - 6);
    EXPECT_EQ(layer->btnPlay->bottom(), 640 - 6);

    layer->animateIn(0.3);
    frames(17);
    EXPECT_EQ(played("swoosh_0"), 0);
    frames(1);
    EXPECT_EQ(played("swoosh_0"), 1) << "the header starts after 0.3 s";
    frames(1);
    const auto [playX, playY] = centreOf(layer->btnPlay);
    bool playSent = false;
    layer->signalPlay.add([&](int) { playSent = true; });
    frames(40);
    tap(rows[1].panel->x() + 100, rows[1].panel->y() + 40);
    tap(playX, playY);
    EXPECT_EQ(layer->targetTrophy(), 0) << "a press during the entry selects nothing";
    frames(84 - 59);
    EXPECT_FALSE(layer->touchable);
    frames(1);
    EXPECT_TRUE(layer->touchable) << "85 frames after animateIn(0.3)";
    EXPECT_EQ(layer->targetTrophy(), 3);
    EXPECT_EQ(layer->turningIcon(), rows[3].tagIcon);
    EXPECT_TRUE(rows[3].tagText->visible());
    EXPECT_FALSE(playSent);

    const double x = rows[1].panel->x(), s = 1, h = 80, tagW = 104, g = 4;
    struct Press {
        const char* what;
        double px, py;
        int selected;
    };
    const std::vector<Press> presses = {
        {"row 1", x + 200, rows[1].panel->y() + h / 2, 1},
        {"the header", x + 200, rows[0].panel->y() + h / 2, 1},
        {"tag box of row 2", x - g - tagW + 5, rows[2].panel->y() + 10, 2},
        {"the gap under row 2", x + 200, rows[2].panel->y() + h + g / 2, 2},
        {"left of the tag box", x - g - tagW - 5 * s, rows[1].panel->y() + h / 2, 2},
        {"the disabled record row", x + 200, rows[4].panel->y() + h / 2, 2},
        {"the note", x + 200, rows[5].panel->y() + h / 2, 2},
        {"row 3", x + 430, rows[3].panel->y() + h - 1, 3},
    };
    CarIcon* icon2 = static_cast<CarIcon*>(rows[2].tagIcon);
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        stage->onTouch("mouseDown", p.px, p.py);
        EXPECT_EQ(layer->targetTrophy(), p.selected);
        stage->onTouch("mouseUp", p.px, p.py);
        if (p.selected == 2) {
            EXPECT_EQ(layer->turningIcon(), icon2);
        }
    }
    // Row 2's icon stopped where it was, at half alpha, and row 3's turns on.
    const double stopped = icon2->angle();
    frames(5);
    EXPECT_EQ(icon2->angle(), stopped);
    EXPECT_EQ(icon2->alpha(), 0.5);
    EXPECT_EQ(rows[3].tagIcon->alpha(), 1);
    EXPECT_GT(static_cast<CarIcon*>(rows[3].tagIcon)->angle(), 0);

    // Play sends what is selected at the click, after the exit.
    int sent = -1;
    layer->signalPlay.add([&](int TARGET) { sent = TARGET; });
    tap(rows[1].panel->x() + 200, rows[1].panel->y() + 40);
    tap(playX, playY);
    EXPECT_FALSE(layer->touchable);
    EXPECT_EQ(layer->turningIcon(), nullptr);
    frames(54);
    EXPECT_EQ(sent, -1);
    EXPECT_EQ(played("swoosh_1"), 1);
    frames(2);
    EXPECT_EQ(sent, 1) << "0.91 s after the click";
}

// With a record the record row selects 4: its tag shows, no icon turns; Menu reports after its exit.
TEST_F(LayerGameStartTest, RecordRowAndMenu) {
    makeStage(SCALES[1]);
    TrackData& track = *tracks[0];
    track.trophies = 3;
    track.lapTimes = std::vector<int>{27000, 55000};
    auto layer = make(&track);
    const auto& rows = layer->panels;
    EXPECT_EQ(rows[4].trophyTarget, 4);
    EXPECT_EQ(rows[4].back->sprites[0]->texture()->name, std::optional<std::string>("panelS"));
    EXPECT_FALSE(rows[5].panel->sprites.front()->visible()) << "no note once the track has trophies";
    layer->animateIn(0);
    frames(67);
    EXPECT_EQ(layer->targetTrophy(), 4) << "three trophies offer the record";
    EXPECT_EQ(layer->turningIcon(), nullptr);
    EXPECT_TRUE(rows[4].tagText->visible());
    tap(rows[2].panel->x() + 100, rows[2].panel->y() + 40);
    EXPECT_EQ(layer->targetTrophy(), 2);
    tap(rows[4].panel->x() - 50, rows[4].panel->y() + 40);
    EXPECT_EQ(layer->targetTrophy(), 4);
    EXPECT_EQ(layer->turningIcon(), nullptr);

    int menus = 0;
    layer->signalMenu.add([&] { ++menus; });
    const auto [mx, my] = centreOf(layer->btnMenu);
    tap(mx, my);
    frames(56);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(played("click0"), 1);
}

// The icons' channel uploads register 8 = (5, 6, 7, 8), the car's three tints and the untinted car: 17
// registers; a car without tints shows untinted in every slot.
TEST_F(LayerGameStartTest, TintRegisters) {
    makeStage(SCALES[1]);
    for (const char* colors : {"30,-20,0,120,10,0,200,0,0", ""}) {
        SCOPED_TRACE(colors);
        CarData tinted(1, "car", 0.85, 0, "car1.png", "car1.xml", "", "", colors);
        tracks[0]->car = &tinted;
        auto layer = make(tracks[0].get());
        stage->draw();
        EXPECT_EQ(fake->vertexConstant(8), (std::array<float, 4>{5, 6, 7, 8}));
        for (int slot = 0; slot < 4; ++slot) {
            const auto& m = slot < 3 && tinted.colors[slot] ? *tinted.colors[slot] : CarData::colorNone();
            for (int row = 0; row < 4; ++row) {
                const auto reg = fake->vertexConstant(9 + 4 * slot + row);
                for (int c = 0; c < 4; ++c)
                    EXPECT_FLOAT_EQ(reg[c], static_cast<float>(m[4 * row + c]))
                        << slot << " " << row << " " << c;
            }
        }
        if (!*colors) {
            EXPECT_FLOAT_EQ(fake->vertexConstant(9)[0], 1);
        }
        stage->removeLayer(layer);
        layer->destroy();
        tracks[0]->car = carData.get();
    }
}

TEST_F(LayerGameStartTest, DestroyInTheMiddleOfTheEntryOrExit) {
    makeStage(SCALES[1]);
    for (int stop : {30, 90}) {
        SCOPED_TRACE(stop);
        auto layer = make(tracks[0].get());
        int signals = 0;
        layer->signalPlay.add([&](int) { ++signals; });
        layer->signalMenu.add([&] { ++signals; });
        layer->animateIn(0.3);
        frames(stop);
        if (layer->touchable) {
            const auto [px, py] = centreOf(layer->btnPlay);
            tap(px, py);
            frames(20);
        }
        stage->removeLayer(layer);
        layer->destroy();
        layer.reset();
        frames(120);
        EXPECT_EQ(signals, 0);
    }
}

// The race page drops the overlay inside its answer to Play, that is inside the exit's own delayed call.
TEST_F(LayerGameStartTest, DroppedFromItsOwnSignal) {
    makeStage(SCALES[1]);
    auto layer = make(tracks[0].get());
    int plays = 0;
    layer->signalPlay.add([&](int) {
        ++plays;
        stage->removeLayer(layer);
        layer->destroy();
        layer.reset();
    });
    layer->animateIn(0);
    frames(67);
    const auto [px, py] = centreOf(layer->btnPlay);
    tap(px, py);
    frames(80);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(layer, nullptr);
}
