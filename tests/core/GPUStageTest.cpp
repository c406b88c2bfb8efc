// The stage on the recording fake context: frame order, matrix uploads, the state cache, layer order and
// the touch entry.
#include "support/StageFixture.h"

#include <algorithm>

namespace {

using platform::BlendFactor;

// Records its prepare and draw calls into a shared list.
class RecordingLayer : public GPULayer {
public:
    // The event list is held by reference and shared by all layers of a test, so the order of
    // calls across layers can be read from one vector. It has to be alive whenever a layer
    // records.
    RecordingLayer(std::shared_ptr<GPUAtlas> ATLAS, std::string NAME, std::vector<std::string>& EVENTS)
        : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT), name(std::move(NAME)), events(EVENTS) {}
    // The event is noted before the real work, and the base result is passed on unchanged, so the
    // stage treats this layer like an ordinary one: one without sprites is prepared but not drawn.
    bool prepare() override {
        events.push_back("prepare " + name);
        return GPULayer::prepare();
    }
    void draw() override {
        events.push_back("draw " + name);
        GPULayer::draw();
    }
    // The base class is not called, so the sprites get no touches here and the answer is whatever
    // the test set. std::to_string writes six decimals, which is why the expected texts read
    // 5.000000.
    bool onTouch(const std::string& PHASE, double X, double Y, int, bool, int) override {
        events.push_back("touch " + name + " " + PHASE + " " + std::to_string(X) + " " + std::to_string(Y));
        return answer;
    }
    std::string name;
    std::vector<std::string>& events;
    // True takes the touch, and the stage then asks no layer further down.
    bool answer = false;
};

class GPUStageTest : public StageFixture {
protected:
    // New layers go on top, so the order of these calls in a test is the bottom-to-top order.
    // SPRITES = 0 makes a layer that has nothing to draw.
    std::shared_ptr<RecordingLayer> layer(const std::string& NAME, bool UI, int SPRITES = 1) {
        auto made = std::make_shared<RecordingLayer>(atlas, NAME, events);
        made->isUI = UI;
        for (int i = 0; i < SPRITES; ++i)
            made->addChild(sprite(10, 10));
        stage->addLayer(made);
        return made;
    }
    // The cast is valid because the tests put only RecordingLayer objects on the stage. Besides
    // collecting names it checks that each layer's index equals its position, so every order
    // comparison covers the indexes as well.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& l : stage->layers()) {
            out.push_back(static_cast<RecordingLayer&>(*l).name);
            // The name has already been added, so the position of this layer is the size less one.
            EXPECT_EQ(l->index, static_cast<int>(out.size()) - 1);
        }
        return out;
    }
    std::vector<std::string> events;
};

TEST_F(GPUStageTest, FramePreparesEveryVisibleLayerBeforeDrawingAndUploadsAMatrixPerKindChange) {
    layer("w1", false);
    layer("w2", false);
    auto hidden = layer("hidden", true);
    hidden->visible = false;
    layer("empty", false, 0); // prepared, not drawn, and it does not reset the matrix record
    layer("u1", true);
    layer("u2", true);
    // Setting up the stage also made context calls; without this the counts below would include
    // them.
    gpu->clearCalls();
    stage->draw();
    EXPECT_EQ(events, (std::vector<std::string>{"prepare w1", "prepare w2", "prepare empty", "prepare u1",
                                                "prepare u2", "draw w1", "draw w2", "draw u1", "draw u2"}));
    // Every vertex upload happens before the clear; the text registers follow it once.
    const auto& calls = gpu->calls();
    // The clear splits the frame into its preparing half and its drawing half, and the checks that
    // follow are made relative to it.
    const auto clear = std::find(calls.begin(), calls.end(), "clear 1 1 1 1");
    ASSERT_NE(clear, calls.end());
    // rfind with position 0 tests only the start of the line, so npos means that the call is not a
    // vertex upload.
    for (auto it = clear; it != calls.end(); ++it)
        EXPECT_EQ(it->rfind("uploadFromVector", 0), std::string::npos);
    EXPECT_EQ(*(clear + 1), "setProgramConstantsFromVector vertex 4 4");
    EXPECT_EQ(*(clear + 2), "setProgramConstantsFromVector fragment 0 1");
    EXPECT_EQ(calls.back(), "present");
    // One upload comes with w1 and one with u1; w2 and u2 reuse the matrix of the layer before
    // them. The four draws are those four layers, as the hidden and the empty one add none.
    EXPECT_EQ(count("setProgramConstantsFromMatrix"), 2u);
    EXPECT_EQ(count("drawTriangles"), 4u);

    // The screen matrix maps logical (0, 0) to (-1, 1) and (800, 600) to (1, -1); the world layers drew
    // through the camera after it.
    ASSERT_EQ(gpu->draws.size(), 4u);
    // Draw 2 is u1, the first UI layer. The matrix is stored by rows: x uses elements 0 and 3, y
    // uses 5 and 7. For x that is 2 / 800 * 800 - 1 = 1 at the right edge.
    const auto& ui = gpu->draws[2].matrix;
    EXPECT_FLOAT_EQ(ui[0] * 800 + ui[3], 1);
    EXPECT_FLOAT_EQ(ui[3], -1);
    EXPECT_FLOAT_EQ(ui[5] * 600 + ui[7], -1);
    EXPECT_FLOAT_EQ(ui[7], 1);
    EXPECT_EQ(gpu->draws[0].matrix, ui); // identity camera

    // Next frame: a new camera (scale 2, shift right) shows in the first world layer although the previous
    // frame ended on a UI layer, and the upload count is again two.
    gpu->clearCalls();
    // The draws are kept apart from the call texts, so they are cleared too; otherwise index 0
    // would still be the first draw of the previous frame.
    gpu->draws.clear();
    GPUStage::Matrix4 camera = GPUStage::identity4();
    camera[0] = 2;
    camera[3] = 0.5;
    stage->draw(camera);
    EXPECT_EQ(count("setProgramConstantsFromMatrix"), 2u);
    EXPECT_EQ(count("uploadFromVector"), 0u); // nothing moved
    const auto& world = gpu->draws[0].matrix;
    EXPECT_FLOAT_EQ(world[0], 2 * ui[0]);
    // The camera is applied after the screen matrix, so the screen offset is scaled as well: 2 *
    // -1 + 0.5 = -1.5. In the other order the shift would be in logical units instead of clip
    // units.
    EXPECT_FLOAT_EQ(world[3], 2 * ui[3] + 0.5F);
    EXPECT_FLOAT_EQ(world[7], ui[7]);

    // Alternating kinds upload at every change; a frame beginning with a UI layer uploads the screen matrix.
    stage->setLayerBelow(stage->layers()[4], stage->layers()[0]); // u1 to the bottom
    gpu->clearCalls();
    stage->draw();
    EXPECT_EQ(count("setProgramConstantsFromMatrix"), 3u); // u1 | w1 w2 | u2
    // The static record still shows the kind of the last layer drawn, u2.
    EXPECT_EQ(GPUStage::isUI, 1);
}

TEST_F(GPUStageTest, ContextSetUpAndTextConstants) {
    // The calls are not cleared here, because the configuration calls made during set-up are what
    // this part looks for.
    const auto& calls = gpu->calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "configureBackBuffer 800 600"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setCulling none"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setDepthTest false always"), calls.end());
    EXPECT_FALSE(gpu->errorChecking()); // the stand-in platform is a device
    layer("w", false);
    stage->draw();
    // The expected registers are built from these two in float arithmetic: fragment register 0
    // starts with 0.45 and 0.1, and the last element of vertex register 4 is 1 + 0.05 + 0.1 =
    // 1.15. The arrays are compared exactly, so writing the literals as doubles could change the
    // last bit.
    const float s = 0.05F, o = 0.1F;
    EXPECT_EQ(gpu->fragmentConstant(0), (std::array<float, 4>{0.5F - s, 2 * s, 3, 0.15F}));
    EXPECT_FLOAT_EQ(gpu->vertexConstant(4)[3], 1 + s + o);
    EXPECT_EQ(gpu->vertexConstant(5), (std::array<float, 4>{1, 0.4F, 0.26666666666666666F, 1}));
    EXPECT_EQ(gpu->vertexConstant(6), (std::array<float, 4>{0.4F, 0.8F, 0.4F, 1}));
    EXPECT_EQ(gpu->vertexConstant(7), (std::array<float, 4>{0.2F, 0.6F, 0.7333333333333333F, 1}));
}

TEST_F(GPUStageTest, StateCacheChangesOnlyWhatDiffers) {
    gpu->clearCalls();
    atlas->uploadTexture(*gpu);
    auto other = std::make_shared<GPUAtlas>("b", nullptr, std::make_shared<platform::Bitmap>(4, 4));
    other->load();
    other->uploadTexture(*gpu);
    // Handles are named in creation order: "createTexture tex13 64 64 bgra".
    std::vector<std::string> made;
    for (const std::string& line : gpu->callsStartingWith("createTexture"))
        made.push_back("setTextureAt 0 " + line.substr(14, line.find(' ', 14) - 14));
    // Both handles are indexed next, so the test has to stop here if either upload did not create
    // a texture.
    ASSERT_EQ(made.size(), 2u);
    const std::string first = made[0], second = made[1];
    gpu->clearCalls();
    struct Step {
        std::function<void()> call;
        std::vector<std::string> expected;
    };
    // The steps build on each other: each expects only the difference from the state the earlier
    // ones left, so they cannot be reordered. Program and blend factors are compared separately,
    // so changing one sends one call. A null texture sends nothing but clears the record, which is
    // why the same texture is sent again right after it.
    const std::vector<Step> steps = {
        {[&] { stage->setProgram(0); }, {"setProgram prog1", "setBlendFactors one oneMinusSourceAlpha"}},
        {[&] { stage->setProgram(0); }, {}},
        {[&] { stage->setProgram(0, BlendFactor::ONE, BlendFactor::ZERO); }, {"setBlendFactors one zero"}},
        {[&] { stage->setProgram(1, BlendFactor::ONE, BlendFactor::ZERO); }, {"setProgram prog2"}},
        {[&] { stage->setTexture(atlas->texture); }, {first}},
        {[&] { stage->setTexture(atlas->texture); }, {}},
        {[&] { stage->setTexture(nullptr); }, {}},
        {[&] { stage->setTexture(atlas->texture); }, {first}},
        {[&] { stage->setTexture(other->texture); }, {second}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        gpu->clearCalls();
        steps[i].call();
        EXPECT_EQ(gpu->calls(), steps[i].expected) << "step " << i;
    }
    // A new context starts with an empty cache.
    stage->recreateContext();
    gpu->clearCalls();
    // These are exactly the program, blend factors and texture that were current before the new
    // context. With the old record still in place none of the three calls would appear.
    stage->setProgram(1, BlendFactor::ONE, BlendFactor::ZERO);
    stage->setTexture(other->texture);
    EXPECT_EQ(gpu->calls(),
              (std::vector<std::string>{"setProgram prog2", "setBlendFactors one zero", second}));
}

TEST_F(GPUStageTest, LayerOrder) {
    auto a = layer("a", false), b = layer("b", false), c = layer("c", false), d = layer("d", false);
    auto stray = std::make_shared<RecordingLayer>(atlas, "stray", events);
    // Index 1 is a real position on this stage, so code that trusted the index without checking
    // which layer is there would move or remove another layer.
    stray->index = 1; // a stale index from an earlier stage
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> order;
    };
    // Each row starts from the order the previous one left, beginning with a, b, c, d. In the two
    // rows taken from layers(), c, a, d first becomes a, d, c as c goes above d, and then c, a, d
    // again as c goes below a.
    const std::vector<Case> cases = {
        {"d below b", [&] { stage->setLayerBelow(d, b); }, {"a", "d", "b", "c"}},
        {"d below b again: unchanged", [&] { stage->setLayerBelow(d, b); }, {"a", "d", "b", "c"}},
        {"a above c", [&] { stage->setLayerAbove(a, c); }, {"d", "b", "c", "a"}},
        {"a above c again: unchanged", [&] { stage->setLayerAbove(a, c); }, {"d", "b", "c", "a"}},
        {"d above a (to the top)", [&] { stage->setLayerAbove(d, a); }, {"b", "c", "a", "d"}},
        {"c below b (to the bottom)", [&] { stage->setLayerBelow(c, b); }, {"c", "b", "a", "d"}},
        {"a layer not on the stage below b: unchanged",
         [&] { stage->setLayerBelow(stray, b); },
         {"c", "b", "a", "d"}},
        {"b above a layer not on the stage: unchanged",
         [&] { stage->setLayerAbove(b, stray); },
         {"c", "b", "a", "d"}},
        {"remove a layer not on the stage", [&] { stage->removeLayer(stray); }, {"c", "b", "a", "d"}},
        {"remove b", [&] { stage->removeLayer(b); }, {"c", "a", "d"}},
        // Both references point into the stage's own list, whose elements move during the change.
        {"bottom above top, taken from layers()",
         [&] { stage->setLayerAbove(stage->layers()[0], stage->layers()[2]); },
         {"a", "d", "c"}},
        {"top below bottom, taken from layers()",
         [&] { stage->setLayerBelow(stage->layers()[2], stage->layers()[0]); },
         {"c", "a", "d"}},
    };
    for (const Case& k : cases) {
        k.change();
        EXPECT_EQ(names(), k.order) << k.name;
    }
    // b was second in c, b, a, d when it was removed. Removing a layer neither resets its index
    // nor destroys it, so its owner can still use it or has to destroy it.
    EXPECT_EQ(b->index, 1); // keeps its last index
    EXPECT_FALSE(b->destroyed());
    EXPECT_TRUE(logged("setLayerBelow with a layer that is not on the stage"));
}

TEST_F(GPUStageTest, TouchesArriveInLogicalUnitsFromTheTopTouchableLayerDown) {
    // The last argument is the scale: window positions are divided by it, so (100, 50) arrives as
    // (50, 25). The context is then assigned by hand, and a new manager is made because the old
    // one was built for the stage being replaced.
    stage = std::make_unique<GPUStage>(nullptr, nullptr, Utils::Rect{0, 0, 800, 600}, 2);
    stage->gpuContext = gpu;
    manager = std::make_unique<GPUManager>(*stage);
    std::vector<std::string> seen;
    stage->signalTouch.add(
        [&](const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY, int ID) {
            seen.push_back(PHASE + " " + std::to_string(X) + " " + std::to_string(Y) + " " +
                           std::to_string(DELTA) + (PRIMARY ? " primary " : " other ") + std::to_string(ID));
        });
    // The stage has no layers yet, so this shows that the signal is raised without any, and that
    // delta, primary and id default to 0, true and 0.
    stage->onTouch("mouseDown", 100, 50);
    EXPECT_EQ(seen, (std::vector<std::string>{"mouseDown 50.000000 25.000000 0 primary 0"}));

    auto bottom = layer("bottom", false), middle = layer("middle", false), top = layer("top", false);
    auto hidden = layer("hidden", false);
    for (const auto& l : {bottom, middle, top, hidden})
        l->touchable = true;
    hidden->visible = false; // the stage offers touches to invisible layers too
    layer("untouchable", false);
    // With middle taking the touch, bottom must not appear in the events. The layer named
    // untouchable is on top of all and must be passed over.
    middle->answer = true;
    stage->onTouch("mouseWheel", 10, 20, -3);
    EXPECT_EQ(events, (std::vector<std::string>{"touch hidden mouseWheel 5.000000 10.000000",
                                                "touch top mouseWheel 5.000000 10.000000",
                                                "touch middle mouseWheel 5.000000 10.000000"}));
    // The signal is raised even though a layer took the touch. Only the position is divided by the
    // scale; the wheel delta of -3 arrives as it was given.
    EXPECT_EQ(seen.back(), "mouseWheel 5.000000 10.000000 -3 primary 0");
}

} // namespace
