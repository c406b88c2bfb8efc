// The batched layer on the recording fake context: channels and draw ranges, what is uploaded per frame,
// the quads written, and the touch walk (including handlers that destroy what is being walked).
#include "core/GPUSpriteTransformed.h"
#include "support/StageFixture.h"

namespace {

using GPULayerTest = StageFixture;

// Quad Q's corner C: (x, y, u, v, alpha, variable).
std::array<float, 6> vertex(const GPULayer& LAYER, int Q, int C) {
    std::array<float, 6> out{};
    for (int i = 0; i < 6; ++i)
        out[i] = LAYER.vertexData()[Q * 24 + C * 6 + i];
    return out;
}

TEST_F(GPULayerTest, ChannelsOrderTheChildrenAndEachDrawsOnceOverItsRange) {
    auto second = std::make_shared<GPUAtlas>("b", nullptr, std::make_shared<platform::Bitmap>(8, 8));
    second->load();
    auto layer = std::make_shared<GPULayer>(atlas, GPUManager::PROG_DEFAULT, second, GPUManager::PROG_ALPHA);
    GPUSprite* a = layer->addChild(sprite(), 0);
    GPUSprite* b = layer->addChild(sprite(), 1);
    GPUSprite* c = layer->addChild(sprite(), 0);
    GPUSprite* d = layer->addChild(sprite(), 2); // channel 2 has no atlas: not drawn
    GPUSprite* e = layer->addChild(sprite(), 3); // channels 3 and 4 are the subclass's
    EXPECT_EQ(layer->children(), (std::vector<GPUSprite*>{a, c, b, d, e}));
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(layer->children()[i]->id, i);
    EXPECT_EQ(layer->numChildren, 5);
    EXPECT_EQ(b->layer, layer.get());
    EXPECT_EQ(b->channel, 1);
    // One index group per quad, whatever the channels.
    EXPECT_EQ(layer->indexData(),
              (std::vector<std::uint32_t>{0, 1,  2,  0,  2,  3,  4,  5,  6,  4,  6,  7,  8,  9,  10,
                                          8, 10, 11, 12, 13, 14, 12, 14, 15, 16, 17, 18, 16, 18, 19}));
    stage->addLayer(layer);
    stage->draw();
    ASSERT_EQ(gpu->draws.size(), 2u);
    EXPECT_EQ(gpu->draws[0].firstIndex, 0);
    EXPECT_EQ(gpu->draws[0].numTriangles, 4);
    EXPECT_EQ(gpu->draws[1].firstIndex, 12);
    EXPECT_EQ(gpu->draws[1].numTriangles, 2);
    EXPECT_NE(gpu->draws[0].program, gpu->draws[1].program);
    EXPECT_NE(gpu->draws[0].texture0, gpu->draws[1].texture0);
    EXPECT_EQ(gpu->draws[0].source, platform::BlendFactor::ONE);
    EXPECT_EQ(gpu->draws[0].destination, platform::BlendFactor::ONE_MINUS_SOURCE_ALPHA);
    for (int stream = 0; stream < 3; ++stream)
        EXPECT_EQ(gpu->callsStartingWith("setVertexBufferAt " + std::to_string(stream)).size(), 1u);
    EXPECT_TRUE(gpu->callsStartingWith("setVertexBufferAt 2")[0].ends_with(" 4 2"));

    // Removing out of channel 1 and one that is not in the layer.
    layer->removeChild(b);
    EXPECT_EQ(b->layer, nullptr);
    EXPECT_EQ(layer->channelCount(1), 0);
    EXPECT_EQ(d->id, 2u);
    log.clear();
    layer->removeChild(b);
    EXPECT_TRUE(logged("no children"));
    EXPECT_EQ(layer->numChildren, 4);
    b->destroy();
    // A channel out of range is refused, logged.
    log.clear();
    GPUSprite* stray = sprite();
    layer->addChild(stray, 5);
    EXPECT_EQ(stray->layer, nullptr);
    EXPECT_TRUE(logged("no channel 5"));
    stray->destroy();
}

TEST_F(GPULayerTest, UploadsOnlyWhatChangedOncePerFrame) {
    auto layer = addLayer();
    std::vector<GPUSprite*> sprites;
    for (int i = 0; i < 3; ++i)
        sprites.push_back(layer->addChild(sprite(i * 50, 0)));
    struct Frame {
        const char* name;
        std::function<void()> change;
        std::size_t buffersMade, indexUploads, vertexUploads;
        // The vertices written: from the first changed quad to the last, all of a new buffer.
        std::string vertexRange = "";
    };
    const std::vector<Frame> frames = {
        {"first", [] {}, 2, 1, 1, "0 12"},
        {"nothing changed", [] {}, 0, 0, 0},
        {"one moved", [&] { sprites[1]->x(7); }, 0, 0, 1, "4 4"},
        {"all moved",
         [&] {
             for (GPUSprite* s : sprites)
                 s->y(s->y() + 1);
         },
         0, 0, 1, "0 12"},
        {"the first and the last moved", [&] { sprites[0]->x(1), sprites[2]->x(1); }, 0, 0, 1, "0 12"},
        {"the last two moved", [&] { sprites[1]->x(2), sprites[2]->x(2); }, 0, 0, 1, "4 8"},
        {"same values written", [&] { sprites[0]->x(sprites[0]->x()), sprites[2]->alpha(1); }, 0, 0, 0},
        {"one added, one removed",
         [&] {
             layer->removeChild(sprites[0]);
             sprites[0]->destroy();
             sprites[0] = layer->addChild(sprite(3, 3));
         },
         2, 1, 1, "0 12"},
        {"layer hidden", [&] { layer->visible = false, sprites[1]->x(99); }, 0, 0, 0},
        {"shown again", [&] { layer->visible = true; }, 0, 0, 1, "0 4"},
    };
    for (const Frame& f : frames) {
        f.change();
        gpu->clearCalls();
        stage->draw();
        EXPECT_EQ(count("createVertexBuffer") + count("createIndexBuffer"), f.buffersMade) << f.name;
        EXPECT_EQ(count("uploadFromVector ib"), f.indexUploads) << f.name;
        EXPECT_EQ(count("uploadFromVector vb"), f.vertexUploads) << f.name;
        for (const std::string& call : gpu->callsStartingWith("uploadFromVector vb"))
            EXPECT_TRUE(call.ends_with(" " + f.vertexRange)) << f.name << ": " << call;
        EXPECT_EQ(count("drawTriangles"), layer->visible ? 1u : 0u) << f.name;
    }
    // Emptied: not drawn, its buffers kept until sprites come back.
    for (GPUSprite* s : sprites)
        layer->removeChild(s), s->destroy();
    gpu->clearCalls();
    stage->draw();
    EXPECT_EQ(count("dispose") + count("drawTriangles") + count("uploadFromVector"), 0u);
    layer->addChild(sprite());
    gpu->clearCalls();
    stage->draw();
    EXPECT_EQ(count("createVertexBuffer"), 1u);
    EXPECT_EQ(count("dispose vb"), 1u);
    EXPECT_EQ(count("drawTriangles"), 1u);
}

TEST_F(GPULayerTest, QuadsHoldTheTransformedCornersAlphaAndVariable) {
    auto layer = addLayer();
    GPUSprite* a = layer->addChild(sprite(10, 20));
    GPUSprite* b = layer->addChild(sprite(100, 200));
    GPUSprite* c = layer->addChild(sprite(300, 400, trim));
    c->alpha(0.5), c->variable(5);
    // The placeholder until the next prepare: far away, no size, full alpha, with the texture's coordinates.
    EXPECT_EQ(vertex(*layer, 2, 1), (std::array<float, 6>{1000, 1000, static_cast<float>(trim->uv[2]),
                                                          static_cast<float>(trim->uv[3]), 1, 0}));
    stage->draw();
    // trim: 10 x 6 picture at (2, 3) in its frame.
    EXPECT_EQ(vertex(*layer, 2, 0), (std::array<float, 6>{302, 409, static_cast<float>(trim->uv[0]),
                                                          static_cast<float>(trim->uv[1]), 0.5F, 5}));
    EXPECT_EQ(vertex(*layer, 2, 2)[0], 312);
    EXPECT_EQ(vertex(*layer, 2, 2)[1], 403);

    // Invisible: no area, alpha 0, the variable kept; visible again: recomputed.
    c->visible(false);
    stage->draw();
    EXPECT_EQ(vertex(*layer, 2, 3), (std::array<float, 6>{0, 0, static_cast<float>(trim->uv[6]),
                                                          static_cast<float>(trim->uv[7]), 0, 5}));
    c->visible(true);
    stage->draw();
    EXPECT_EQ(vertex(*layer, 2, 0)[0], 302);

    // A new texture rewrites the coordinates.
    c->setTexture(box);
    stage->draw();
    EXPECT_EQ(vertex(*layer, 2, 3)[2], static_cast<float>(box->uv[6]));
    EXPECT_EQ(vertex(*layer, 2, 3)[0], 340);

    // The middle one removed: the third quad moves down, the index list loses its last group.
    layer->removeChild(b);
    EXPECT_EQ(c->id, 1u);
    EXPECT_EQ(b->id, 1u); // keeps its last id
    EXPECT_EQ(layer->indexData().size(), 12u);
    EXPECT_EQ(vertex(*layer, 1, 0)[0], 300);
    // Moved unchanged into another layer, it is drawn there at its place.
    auto other = addLayer();
    other->addChild(b);
    stage->draw();
    EXPECT_EQ(vertex(*other, 0, 1)[0], 100);
    EXPECT_EQ(vertex(*other, 0, 1)[1], 200);
    EXPECT_EQ(a->id, 0u);
}

TEST_F(GPULayerTest, TouchWalkFromTheTopSpriteWithMouseOutForPressedOnesMissed) {
    auto layer = addLayer(false, true);
    GPUSprite* below = layer->addChild(sprite(0, 0));
    GPUSprite* above = layer->addChild(sprite(20, 0)); // overlaps x 20 to 40
    GPUSprite* hidden = layer->addChild(sprite(20, 0));
    std::vector<std::string> events;
    for (auto [s, name] : {std::pair{below, "below"}, {above, "above"}, {hidden, "hidden"}}) {
        s->touchable = true;
        s->signalTouchPress().add([&events, n = std::string(name)] { events.push_back(n + " press"); });
        s->signalTouchRelease().add([&events, n = std::string(name)] { events.push_back(n + " release"); });
        s->signalTouchClick().add([&events, n = std::string(name)] { events.push_back(n + " click"); });
    }
    hidden->visible(false);
    stage->draw(); // the touch boxes need no prepare, the isometric kind does

    stage->onTouch("mouseDown", 30, 10);
    stage->onTouch("mouseUp", 30, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"above press", "above release", "above click"}));

    // Press, then move off: the first move that misses sends mouseOut, a release without click.
    events.clear();
    stage->onTouch("mouseDown", 30, 10);
    stage->onTouch("mouseMove", 35, 10);
    stage->onTouch("mouseMove", 100, 100);
    stage->onTouch("mouseUp", 100, 100);
    EXPECT_EQ(events, (std::vector<std::string>{"above press", "above release"}));

    // A hit sprite that answers false lets the touch through and gets no mouseOut from it.
    events.clear();
    above->stopPropagation = false;
    stage->onTouch("mouseDown", 30, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"above press", "below press"}));
    EXPECT_NE(above->touchBeginTime, -1);
    // The finger moves onto below alone: above is released by mouseOut.
    events.clear();
    stage->onTouch("mouseMove", 5, 10);
    EXPECT_EQ(events, (std::vector<std::string>{"above release"}));

    // Secondary touches are not the base layer's.
    EXPECT_FALSE(layer->onTouch("mouseDown", 30, 10, 0, false, 1));
}

TEST_F(GPULayerTest, AClickHandlerMayDestroyItsLayerSpritesAndPage) {
    // A "page" that owns two layers; its button click destroys the page and drops the last references.
    struct Page {
        std::shared_ptr<GPULayer> back, front;
    };
    auto page = std::make_unique<Page>();
    page->back = addLayer(false, true);
    page->front = addLayer(true, true);
    GPUSprite* behind = page->back->addChild(sprite(0, 0));
    behind->touchable = true;
    int behindPressed = 0;
    behind->signalTouchPress().add([&] { ++behindPressed; });
    auto* button = GPUSprite::make<GPUSpriteTransformed>(box);
    button->touchable = true;
    button->stopPropagation = false;
    page->front->addChild(button);
    GPUSprite* plain = page->front->addChild(sprite(0, 0));
    plain->touchable = true;
    plain->stopPropagation = false; // the walk goes on below it after the click
    int clicked = 0;
    const std::size_t pooled = GPUSprite::poolSize();
    plain->signalTouchClick().add([&](GPUSprite* const& FROM) {
        ++clicked;
        EXPECT_EQ(FROM, plain);
        for (const auto& l : {page->back, page->front}) {
            stage->removeLayer(l);
            l->destroy();
        }
        page.reset();
    });
    stage->draw();
    stage->onTouch("mouseDown", 10, 10);
    stage->onTouch("mouseUp", 10, 10);
    EXPECT_EQ(clicked, 1);
    EXPECT_TRUE(stage->layers().empty());
    EXPECT_EQ(GPUSprite::poolSize(), pooled + 2); // the plain ones; the button is freed, not pooled
    EXPECT_EQ(behindPressed, 1); // the press went through; the destroyed layer saw no release
    stage->draw();
    stage->onTouch("mouseDown", 10, 10);
}

TEST_F(GPULayerTest, AHandlerRemovingSpritesMidWalkNeverReadsPastTheEnd) {
    auto layer = addLayer(false, true);
    std::vector<GPUSprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        GPUSprite* s = layer->addChild(sprite(0, 0));
        s->touchable = true;
        s->stopPropagation = false;
        sprites.push_back(s);
    }
    int presses = 0;
    sprites[3]->signalTouchPress().add([&] {
        ++presses;
        for (GPUSprite* s : std::vector(layer->children()))
            layer->removeChild(s), s->destroy();
    });
    stage->draw();
    stage->onTouch("mouseDown", 5, 5);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(layer->numChildren, 0);
}

TEST_F(GPULayerTest, DestroyReturnsSpritesLeavesAtlasesAndAnswersNoTouch) {
    auto layer = addLayer(false, true);
    GPUSprite* s = layer->addChild(sprite(0, 0));
    s->touchable = true;
    stage->draw();
    ASSERT_TRUE(atlas->texture);
    stage->removeLayer(layer);
    layer->destroy();
    EXPECT_TRUE(s->inPool());
    EXPECT_EQ(s->layer, nullptr);
    EXPECT_TRUE(atlas->texture); // the manager owns the atlases
    EXPECT_EQ(count("dispose vb"), 1u);
    EXPECT_FALSE(layer->onTouch("mouseDown", 5, 5, 0, true, 0));
    layer->destroy(); // twice is harmless
    EXPECT_EQ(GPUSprite::getInstance(box), s);
    s->destroy();
}

} // namespace

namespace {

// A sprite released while still in a layer leaves the layer, so the layer never draws, touches or destroys
// memory that was reused or freed; a released sprite never comes back out of the pool.
TEST_F(GPULayerTest, SpriteDestroyedInItsLayerLeavesItWhetherPooledOrFreed) {
    auto layer = addLayer();
    GPUSprite* keep = layer->addChild(sprite());
    GPUSprite* pooled = layer->addChild(sprite());
    GPUSprite* freed = layer->addChild(sprite());
    log.clear();
    pooled->destroy();
    EXPECT_TRUE(logged("destroyed while still in a layer"));
    EXPECT_EQ(layer->children(), (std::vector<GPUSprite*>{keep, freed}));
    freed->destroy(false);
    EXPECT_EQ(layer->children(), (std::vector<GPUSprite*>{keep}));
    freed->destroy(); // a second release of a freed sprite must not pool it
    GPUSprite::freeReleased();
    EXPECT_EQ(GPUSprite::getInstance(nullptr), pooled);
    stage->draw();
    layer->destroy();
    pooled->destroy();
}

} // namespace
