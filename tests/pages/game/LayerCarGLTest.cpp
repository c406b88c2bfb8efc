// The shipped cars drawn by the race's car layers on llvmpipe, written as previews: every car at eight
// headings, the player's beside the opponent's tints, coasting (brake lights) and under throttle; and one
// lap of a shipped track with the layer fed from the simulation, a car every few frames, to show the car
// faces the way it moves.
#include "pages/game/LayerCar.h"
#include "pages/game/LayerCarOpp.h"
#include "pages/game/LayerRoad.h"
#include "pages/game/comps/CarIcon.h"

#include "Engine.h"
#include "core/GPUManager.h"
#include "core/GPUStage.h"
#include "logic/HeadlessRace.h"
#include "model/RoadData.h"
#include "platform/gpu/GLTestWindow.h"
#include "platform/raster/Png.h"
#include "support/RaceFixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <tuple>

namespace {

// Sprites are drawn in an offscreen GL window, then the back buffer is read and saved as a PNG.
// Each test opens the window, hands its context to a GPUStage, recreates the context and builds a
// GPUManager before it loads atlases and makes layers. Car layers take their state through
// acceleration and setCarPos ahead of the draw, and layers leave the stage before they are
// destroyed. The checks on the result are loose, a share of inked pixels or a written file, so the
// pictures themselves are for the eye. Engine's size and scale are global and are put back for
// later tests.
const std::filesystem::path ASSETS = SKIDLOOP_ASSETS_DIR;

// create_directories does nothing when the folder exists and throws when it cannot be made, so the
// returned path can be written to at once.
std::filesystem::path previews() {
    const auto dir = std::filesystem::path(SKIDLOOP_BINARY_DIR) / "previews";
    std::filesystem::create_directories(dir);
    return dir;
}

// The cars of the game data, with their tints.
std::vector<CarData> shippedCars() {
    pugi::xml_document doc;
    doc.load_file((std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content/data.xml").c_str());
    std::vector<CarData> cars;
    // Only the id, the name and the colour text come from the XML, the other arguments are fixed.
    // A null node has an empty range of children, so a document that did not load gives an empty
    // list instead of an exception.
    for (auto c : doc.child("data").child("cars").children("car"))
        cars.emplace_back(c.attribute("id").as_int(), c.child_value("name"), 100, 0, "", "", "", "",
                          c.child_value("color"));
    return cars;
}

// Car ID's atlas of the asset folder FOLDER, uploaded in 16 bits as the race does.
std::shared_ptr<GPUAtlas> carAtlas(int ID, const std::string& FOLDER) {
    const auto base = ASSETS / "packs/p0" / FOLDER / ("car" + std::to_string(ID));
    auto table = std::make_shared<pugi::xml_document>();
    // A missing table or page ends in a null pointer rather than a failure here, so callers assert
    // on the result, where they can name the car.
    if (!table->load_file((base.string() + ".xml").c_str())) return nullptr;
    auto page = platform::Png::readFile(base.string() + ".png");
    if (!page) return nullptr;
    auto atlas = std::make_shared<GPUAtlas>(
        "car", table, std::make_shared<platform::Bitmap>(std::move(*page)), false, true);
    atlas->load();
    return atlas;
}

// Draws the stage once and writes it to NAME; answers the share of non-white pixels.
double shoot(GPUStage& STAGE, GLTestWindow& WINDOW, const std::string& NAME) {
    STAGE.draw();
    platform::RgbaImage image = WINDOW.context()->readBackBuffer();
    int inked = 0;
    // Four bytes a pixel, and the alpha byte is ignored. One colour channel below 250 is enough to
    // count: 255, 255, 249 is ink, while 250, 250, 250 still passes for background. The bound i +
    // 3 keeps the reads inside the buffer.
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        inked += image.pixels[i] < 250 || image.pixels[i + 1] < 250 || image.pixels[i + 2] < 250;
    EXPECT_TRUE(platform::Png::writeFile(
        (previews() / NAME).string(),
        platform::Bitmap::fromPixels(image.width, image.height, image.pixels, false)));
    // The count is made a double before the division, since dividing the integers would give 0 for
    // every picture that is not fully inked.
    return double(inked) / (image.width * image.height);
}

// Layers are taken off the stage before they are destroyed, so the stage does not hold a dead one.
// The list is emptied as well, which lets the caller fill it again for the next sheet.
void clear(GPUStage& STAGE, std::vector<std::shared_ptr<LayerCarBase>>& LAYERS) {
    for (auto& layer : LAYERS) {
        STAGE.removeLayer(layer);
        layer->destroy();
    }
    LAYERS.clear();
    GPUSprite::freeReleased();
}

class LayerCarGLTest : public ::testing::Test {
protected:
    // TearDown also runs after an ASSERT has left the test early, so the global scale cannot leak
    // into the next test.
    void TearDown() override { Engine::SCALE = 1; }
};

TEST_F(LayerCarGLTest, EveryCarAtEightHeadingsPlayerAndOpponent) {
    constexpr int CELL_W = 110, CELL_H = 110, COLUMNS = 16;
    const std::vector<CarData> cars = shippedCars();
    // Each sheet takes half the cars, so an odd count would leave one undrawn.
    ASSERT_EQ(cars.size() % 2, 0u);
    // Half the cars at two rows each makes as many rows as there are cars. With eight cars a sheet
    // holds four of them in 8 rows, 880 pixels high.
    const int rowsPerSheet = static_cast<int>(cars.size());
    GLTestWindow window(COLUMNS * CELL_W + 30, rowsPerSheet * CELL_H);
    ASSERT_TRUE(window.context()) << "no GL context under the offscreen driver";
    GPUStage stage(nullptr, nullptr,
                   Utils::Rect{0, 0, double(COLUMNS * CELL_W + 30), double(rowsPerSheet * CELL_H)}, 1);
    stage.gpuContext = window.context();
    stage.recreateContext();
    GPUManager manager(stage);
    std::vector<std::shared_ptr<LayerCarBase>> layers;
    // Half the cars a sheet, two rows a car: coasting with brake lights, then under throttle.
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (int k = 0; k < rowsPerSheet / 2; ++k) {
            // The second sheet starts halfway through the list: with eight cars, sheet 1 and k 0
            // give 1 * 8 / 2 + 0 = 4.
            const CarData& car = cars[sheet * rowsPerSheet / 2 + k];
            auto atlas = carAtlas(car.id, "1x");
            ASSERT_TRUE(atlas) << "car " << car.id;
            for (int throttle = 0; throttle < 2; ++throttle) {
                for (int h = 0; h < 8; ++h) {
                    const double w = h * std::numbers::pi / 4;
                    // A random source that answers 0 keeps the big flames from falling back, so
                    // each run draws the same picture.
                    auto player = std::make_shared<LayerCar>(car, atlas, [] { return 0.0; });
                    auto opp = std::make_shared<LayerCarOpp>(car, atlas, [] { return 0.0; });
                    // The target cycles through 1, 2, 3 with the heading, so all three tints turn
                    // up in each row.
                    opp->trophyTarget(1 + h % 3);
                    opp->distance(1);
                    // Measured in rows from the top, a little below the middle of the cell: k 1
                    // under throttle gives (2 + 1 + 0.6) * 110 = 396.
                    const double y = (2 * k + throttle + 0.6) * CELL_H;
                    for (const auto& [layer, column] :
                         {std::pair<std::shared_ptr<LayerCarBase>, int>{player, 2 * h}, {opp, 2 * h + 1}}) {
                        // The throttle is set ahead of the updates because each setCarPos moves
                        // the flame level up or down according to it.
                        layer->acceleration(throttle == 1);
                        // Three updates: the flames grow to the big one, the loops run.
                        for (int i = 0; i < 3; ++i)
                            layer->setCarPos(Vect(column * CELL_W + CELL_W / 2.0 + 10, y, 0, w));
                        stage.addLayer(layer);
                        layers.push_back(layer);
                    }
                }
            }
        }
        const double inked = shoot(stage, window, "race_cars_" + std::to_string(sheet + 1) + ".png");
        // A sheet that comes out blank or nearly so fails here; the threshold says nothing about
        // whether the cars look right.
        EXPECT_GT(inked, 0.1) << "sheet " << sheet;
        // Without this the first sheet's cars would still be on the stage when the second is
        // drawn.
        clear(stage, layers);
    }
}

// The start overlay's way of drawing icons: the colour-list program over the three tints and the identity.
class TintedIconLayer : public GPULayer {
public:
    // Fills the registers once, as the tints do not change during the layer's life. Matrix m takes
    // the 16 floats from m * 16 on, so the third tint starts at 32 and the identity at 48. The
    // test m < 3 comes first to keep colors from being read at index 3, and a tint the car lacks
    // becomes the identity too.
    TintedIconLayer(std::shared_ptr<GPUAtlas> ATLAS, const CarData& CAR)
        : GPULayer(std::move(ATLAS), GPUManager::PROG_COLOR_LIST) {
        isUI = true;
        for (int m = 0; m < 4; ++m) {
            const CarData::ColorMatrix& matrix =
                m < 3 && CAR.colors[m] ? *CAR.colors[m] : CarData::colorNone();
            for (int i = 0; i < 16; ++i)
                _registers[m * 16 + i] = float(matrix[i]);
        }
    }
    // Both uploads come before the base class draws, because the program reads the constants as
    // they stand at the draw call. Register 8 takes _base and registers 9 to 24 the four matrices,
    // four registers each, so tint m begins at 9 + 4 * m.
    void draw() override {
        if (!_gpuContext) return;
        _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 8, _base, 1);
        _gpuContext->setProgramConstantsFromVector(platform::ProgramType::VERTEX, 9, _registers, 16);
        GPULayer::draw();
    }

private:
    std::array<float, 4> _base{5, 6, 7, 8};
    std::array<float, 64> _registers{};
};

TEST_F(LayerCarGLTest, IconsOfEveryCarOnTheThreeRows) {
    // A column per car, three rows of tints (variables 4, 8, 12), each icon at four angles.
    constexpr int CELL = 90;
    const std::vector<CarData> cars = shippedCars();
    // Four icons form a block of two by two cells, so a car is two cells wide and a tint row two
    // cells high. Eight cars make 1440 by 540 pixels.
    const int width = int(cars.size()) * 2 * CELL, height = 3 * 2 * CELL;
    GLTestWindow window(width, height);
    ASSERT_TRUE(window.context());
    GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, double(width), double(height)}, 1);
    stage.gpuContext = window.context();
    stage.recreateContext();
    GPUManager manager(stage);
    // The icons are kept beside their layer because they have to outlive the draw and are needed
    // again for removeGroup and destroy.
    std::vector<std::pair<std::shared_ptr<GPULayer>, std::vector<std::unique_ptr<CarIcon>>>> layers;
    for (std::size_t c = 0; c < cars.size(); ++c) {
        auto atlas = carAtlas(cars[c].id, "1x");
        ASSERT_TRUE(atlas);
        auto layer = std::make_shared<TintedIconLayer>(atlas, cars[c]);
        std::vector<std::unique_ptr<CarIcon>> icons;
        for (int row = 0; row < 3; ++row) {
            for (int a = 0; a < 4; ++a) {
                auto icon = std::make_unique<CarIcon>(atlas, 4.0 * (row + 1), cars[c]);
                // a % 2 picks the column and the integer division a / 2 the line within the block.
                // Icon 3 of the first car and first row lands at 1.5 * 90 = 135 both ways.
                icon->x((2 * c + a % 2 + 0.5) * CELL);
                icon->y((2 * row + a / 2 + 0.5) * CELL);
                // The icons are stepped 0, 30, 60 and 90 times, which is what gives the four their
                // different angles.
                for (int s = 0; s < a * 30; ++s)
                    icon->step();
                layer->addGroup(*icon);
                icons.push_back(std::move(icon));
            }
        }
        stage.addLayer(layer);
        layers.emplace_back(layer, std::move(icons));
    }
    EXPECT_GT(shoot(stage, window, "car_icons_tinted.png"), 0.05);
    // Taken down from the outside in: the layer leaves the stage, each icon leaves the layer
    // before it is destroyed, and the layer goes last.
    for (auto& [layer, icons] : layers) {
        stage.removeLayer(layer);
        for (auto& icon : icons) {
            layer->removeGroup(*icon);
            icon->destroy();
        }
        layer->destroy();
    }
    GPUSprite::freeReleased();
}

class LayerCarLapGLTest : public RaceFixture {};

TEST_F(LayerCarLapGLTest, TheCarFacesTheWayTheSimulationMovesIt) {
    for (int id : {1, 20}) {
        RaceTrack race(readText(SKIDLOOP_SOURCE_DIR "/content/race/track1.json"), 1, id);
        auto sim = race.make();
        ASSERT_TRUE(sim);
        sim->useAI(false);
        const ThrottlePattern throttle = *ThrottlePattern::parse("50/25");
        std::vector<Vect> positions;
        std::vector<bool> held;
        // Position and throttle are copied out frame by frame, since the simulation moves on and
        // the drawing below replays them after the run.
        HeadlessRace::run(*sim, throttle, 1200, [&](const Simulation& SIM) {
            positions.push_back(*SIM.car->position);
            held.push_back(SIM.car->acceleration());
        });
        // The spacing below subtracts 2 * TRAIL = 60 from an unsigned size, which would wrap round
        // for a shorter run. From 101 frames on the cells are at least two frames apart.
        ASSERT_GT(positions.size(), 100u);
        // A strip of frames over the lap, each centred on the car, with two faded cars where it was 30 and 60
        // pixels before (at most 30 frames back).
        constexpr int CELL_W = 220, CELL_H = 160, COLUMNS = 5, ROWS = 3, TRAIL = 30;
        GLTestWindow window(COLUMNS * CELL_W, ROWS * CELL_H);
        ASSERT_TRUE(window.context());
        GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, double(COLUMNS * CELL_W), double(ROWS * CELL_H)},
                       1);
        stage.gpuContext = window.context();
        stage.recreateContext();
        GPUManager manager(stage);
        const CarData ghost(id, "car", 100, 0, "", "", "", "", "");
        auto atlas = carAtlas(id, "1x");
        ASSERT_TRUE(atlas);
        std::vector<std::shared_ptr<LayerCarBase>> layers;
        // The first 60 frames are left out so that each cell has room to look back. With 960
        // positions the step is 900 / 15 = 60 and the last cell shows frame 60 + 14 * 60 = 900,
        // still inside the list.
        const std::size_t cells = COLUMNS * ROWS, every = (positions.size() - 2 * TRAIL) / cells;
        for (std::size_t c = 0; c < cells; ++c) {
            const std::size_t f = 2 * TRAIL + c * every;
            const double cx = (c % COLUMNS + 0.5) * CELL_W, cy = (c / COLUMNS + 0.5) * CELL_H;
            // Walks back until the car was at least PIXELS away in a straight line, or TRAIL
            // frames are used up, as with a standing car. It answers at least 1, which leaves 0
            // free to mean the car itself.
            auto backTo = [&](double PIXELS) {
                std::size_t back = 1;
                while (back < TRAIL && std::hypot(positions[f - back].x - positions[f].x,
                                                  positions[f - back].y - positions[f].y) < PIXELS)
                    ++back;
                return back;
            };
            // The oldest position is added first, so the player's car lies over its own trail.
            for (std::size_t back : {backTo(60), backTo(30), std::size_t(0)}) {
                std::shared_ptr<LayerCarBase> layer;
                if (back) {
                    auto faded = std::make_shared<LayerCarOpp>(ghost, atlas, [] { return 0.0; });
                    // A cell adds three layers, so a count divisible by 3 marks its first one, the
                    // car furthest back, which is made the fainter of the two.
                    faded->distance(layers.size() % 3 == 0 ? 0.25 : 0.45);
                    layer = faded;
                } else {
                    layer = std::make_shared<LayerCar>(race.car, atlas, [] { return 0.0; });
                }
                const std::size_t at = f - back;
                // Fed the frames up to this one, as the race page does: loops and flames run on.
                for (std::size_t g = at - 3; g <= at; ++g) {
                    layer->acceleration(held[g]);
                    Vect p = positions[g];
                    // Moves the track so that frame f sits in the cell's centre and older frames
                    // keep their distance from it. With cx 110, a car at 440 that reaches 500 at
                    // frame f is drawn at 50.
                    p.x = cx + p.x - positions[f].x;
                    p.y = cy + p.y - positions[f].y;
                    layer->setCarPos(p);
                }
                stage.addLayer(layer);
                layers.push_back(layer);
            }
        }
        EXPECT_GT(shoot(stage, window, "race_car" + std::to_string(id) + "_lap.png"), 0.02);
        clear(stage, layers);
    }
}

TEST_F(LayerCarLapGLTest, BothCarsRideTheirSlotsOnTheShippedRoad) {
    // The first track with its own car against the two-trophy driver: the road layer, then the opponent's
    // layer under the player's, as the race page stacks them, seen whole and close up.
    RaceTrack race(readText(SKIDLOOP_SOURCE_DIR "/content/race/track1.json"), 5, 13);
    RoadData road(1, 0, "road1.png", "road1.xml");
    // The track holds a plain pointer to this local, which therefore has to live as long as the
    // simulation and the road layer use the track.
    race.track.road = &road;
    CarData car = shippedCars()[3];
    // The car is picked by its place in the data, while the atlas below is asked for by id.
    // Reordering the data stops the test here instead of drawing the wrong car.
    ASSERT_EQ(car.id, 13);
    race.car = car;
    auto sim = race.make();
    ASSERT_TRUE(sim);
    sim->targetCups(2);
    std::vector<std::pair<Vect, Vect>> positions;
    std::vector<std::pair<bool, bool>> held;
    // The first frame past 100 with both cars on the road, for the close-up.
    std::size_t close = 0;
    HeadlessRace::run(*sim, *ThrottlePattern::parse("50/25"), 400, [&](const Simulation& SIM) {
        positions.emplace_back(*SIM.car->position, *SIM.carOpp->position);
        held.emplace_back(SIM.car->acceleration(), SIM.carOpp->acceleration());
        // The first match wins because close is no longer 0 afterwards. 0 can stand for not found,
        // since a match needs more than 100 positions and so has an index of at least 100.
        if (!close && positions.size() > 100 && SIM.car->onTrack() && SIM.carOpp->onTrack() &&
            std::abs(SIM.car->position->y - SIM.carOpp->position->y) < 60)
            close = positions.size() - 1;
    });
    // The wide picture reads frame 399, the last of 400.
    ASSERT_GE(positions.size(), 400u);
    ASSERT_GT(close, 0u);

    constexpr int W = 960, H = 640;
    // These sizes are global, so they are kept for restoring at the end and set before the stage
    // and layers are built.
    const int savedW = Engine::WIDTH, savedH = Engine::HEIGHT;
    Engine::WIDTH = W;
    Engine::HEIGHT = H;
    GLTestWindow window(W, H);
    ASSERT_TRUE(window.context());
    GPUStage stage(nullptr, nullptr, Utils::Rect{0, 0, W, H}, 1);
    stage.gpuContext = window.context();
    stage.recreateContext();
    GPUManager manager(stage);
    auto table = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(table->load_file((ASSETS / "packs/p0/1x/road1.xml").c_str()));
    auto page = platform::Png::readFile((ASSETS / "packs/p0/1x/road1.png").string());
    ASSERT_TRUE(page);
    auto roadAtlas = std::make_shared<GPUAtlas>(
        "road", table, std::make_shared<platform::Bitmap>(std::move(*page)), false, true);
    roadAtlas->load();
    auto atlas = carAtlas(13, "1x");
    ASSERT_TRUE(atlas);
    auto roadLayer = std::make_shared<LayerRoad>(&race.track, sim->raceData(), roadAtlas);
    auto opp = std::make_shared<LayerCarOpp>(car, atlas);
    auto player = std::make_shared<LayerCar>(car, atlas);
    opp->trophyTarget(2);
    opp->alpha(1);
    opp->distance(1);
    // The order of adding is the order of stacking: road, opponent, player.
    stage.addLayer(roadLayer);
    stage.addLayer(opp);
    stage.addLayer(player);
    // Brings stage point CX, CY to the middle of the view. The shift is the point's clip
    // coordinate negated, with y turned over because stage y grows downwards, and it is scaled by
    // ZOOM as it is applied after the scaling. CX 720 of 960 gives tx -0.5, which is -1 at zoom 2.
    auto camera = [&](double CX, double CY, double ZOOM) {
        const double tx = -CX / W * 2 + 1, ty = CY / H * 2 - 1;
        return GPUStage::Matrix4{ZOOM, 0, 0, ZOOM * tx, 0, ZOOM, 0, ZOOM * ty, 0, 0, 1, 0, 0, 0, 0, 1};
    };
    const double cx = (sim->raceData().value("width", 0) * 160 + 80) / 2.0,
                 cy = sim->raceData().value("height", 0) * 40 / 2.0;
    for (const auto& [frame, name, zoom] : {std::tuple{std::size_t(399), "race_cars_on_road.png", 0.5},
                                            std::tuple{close, "race_cars_on_road_close.png", 2.0}}) {
        // Each picture replays from frame 0 on the same layers. The positions end on the wanted
        // frame, while running counters carry on from the picture before.
        for (std::size_t f = 0; f <= frame; ++f) {
            player->acceleration(held[f].first);
            opp->acceleration(held[f].second);
            player->setCarPos(positions[f].first);
            opp->setCarPos(positions[f].second);
        }
        const Vect& at = positions[frame].first;
        // The zoom below 1 looks at the middle of the track and the close one follows the player's
        // car. The matrix is why shoot, which draws without one, is not used here.
        stage.draw(zoom < 1 ? camera(cx, cy, zoom) : camera(at.x, at.y, zoom));
        platform::RgbaImage image = window.context()->readBackBuffer();
        EXPECT_TRUE(platform::Png::writeFile((previews() / name).string(),
                                             platform::Bitmap::fromPixels(W, H, image.pixels, false)));
    }
    for (const auto& layer : std::vector<std::shared_ptr<GPULayer>>{roadLayer, opp, player}) {
        stage.removeLayer(layer);
        layer->destroy();
    }
    GPUSprite::freeReleased();
    Engine::WIDTH = savedW;
    Engine::HEIGHT = savedH;
}

} // namespace
