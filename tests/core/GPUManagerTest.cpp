// The manager's programs, atlas registry and font registry on the recording fake context. Atlases from
// bitmaps load within the call; atlases from files load through the file worker.
#include "core/GPUManager.h"

#include "core/GPUStage.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/FakeGPUContext.h"
#include "platform/gpu/Program.h"
#include "platform/raster/Png.h"
#include "support/AsyncFixture.h"

#include <gtest/gtest.h>

#include <set>

using platform::Bitmap;

namespace {

// Runs a GPUManager against a fake context that records its calls, so tests can count programs,
// textures and uploads. The atlas helpers put a listener on each atlas's load signal, which writes
// the id to `loads`; that list shows the load order, and the loss of the listener shows disposal.
// A bitmap atlas finishes inside loadAtlases, while one from files needs pumpUntil to run until
// its callback arrives. A typical test calls setAtlases, then loadAtlases, then compares the list,
// the recorded calls and the state of each atlas.
class GPUManagerTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        // Each test builds its manager from this stage in its own body, so the context has to be
        // in place by then.
        stage.gpuContext = gpu;
        // Real 4 x 4 images for the file worker to decode. There is no none.png among them, and
        // the tests use that name for a load that fails.
        for (const char* name : {"a", "b", "c", "d", "e"})
            ASSERT_TRUE(
                platform::Png::writeFile((dir / (std::string(name) + ".png")).string(), Bitmap(4, 4)));
        // One named region, 2 x 2 texels in the corner of the 4 x 4 image. A later
        // hasTexture("box") shows that the table was read along with the picture.
        writeFile(
            dir / "a.xml",
            R"(<TextureAtlas><SubTexture name="box" x="0" y="0" width="2" height="2"/></TextureAtlas>)");
    }

    // Hands back the pointer it was given, so making and watching fit in one expression. The
    // listener holds a copy of the id and not the atlas, which would otherwise keep itself alive
    // through its own signal.
    std::shared_ptr<GPUAtlas> watch(std::shared_ptr<GPUAtlas> ATLAS) {
        // Disposing an atlas removes this listener: that is how the tests see it.
        ATLAS->signalLoaded.add([this, id = ATLAS->id()] { loads.push_back(id); });
        return ATLAS;
    }
    // PROTECT marks an atlas that stays through setAtlases and clearAtlases, but still goes when
    // its manager ends.
    std::shared_ptr<GPUAtlas> fromBitmap(const std::string& ID, bool PROTECT = false) {
        return watch(std::make_shared<GPUAtlas>(ID, nullptr, std::make_shared<Bitmap>(2, 2), PROTECT));
    }
    // An image that does not exist fails its load.
    std::shared_ptr<GPUAtlas> fromFiles(const std::string& ID, const std::string& IMAGE, bool TABLE = false) {
        GPUAtlas::XmlSource xml = nullptr;
        if (TABLE) xml = dir / "a.xml";
        return watch(std::make_shared<GPUAtlas>(ID, xml, dir / IMAGE));
    }
    // Both halves count: an atlas not yet loaded has no texture either, but it still has the
    // listener from watch(). The check therefore holds only for atlases made through the helpers
    // above.
    static bool disposed(const GPUAtlas& ATLAS) {
        return ATLAS.signalLoaded.numListeners() == 0 && !ATLAS.texture;
    }
    // Counts from the creation of the context, so a test notes the number first and compares the
    // difference.
    std::size_t texturesMade() const { return gpu->callsStartingWith("createTexture").size(); }

    // Counts the calls of the callback it hands out, and the last value.
    struct Calls {
        int count = 0;
        bool value = false;
        // The function points back at this object, so the Calls must stay where it is for as long
        // as a manager may still report to it.
        std::function<void(bool)> callback() {
            return [this](bool V) {
                ++count;
                value = V;
            };
        }
    };

    std::shared_ptr<platform::FakeGPUContext> gpu = platform::FakeGPUContext::create();
    GPUStage stage;
    std::vector<std::string> loads;
};

// The one place that makes fonts.
std::shared_ptr<GPUFont> font(const std::string& ID) {
    // An empty document will do: the tests look only at the id and at which object the registry
    // returns.
    return std::make_shared<GPUFont>(ID, std::make_shared<pugi::xml_document>());
}

} // namespace

TEST_F(GPUManagerTest, TwelveProgramsUnderTheirIds) {
    GPUManager manager(stage);
    const std::array<unsigned, 12> ids = {
        GPUManager::PROG_DEFAULT,        GPUManager::PROG_ALPHA,
        GPUManager::PROG_COLOR_LIST,     GPUManager::PROG_COLOR,
        GPUManager::PROG_ANIMATION,      GPUManager::PROG_POST,
        GPUManager::PROG_BACKGROUND,     GPUManager::PROG_DEFAULT_COMPRESSED,
        GPUManager::PROG_COPY_TEX_COLOR, GPUManager::PROG_FLAT,
        GPUManager::PROG_DEBUG,          GPUManager::PROG_FONT_DF};
    // Catches two ids that share one program object: with a shared one the set would hold 11
    // entries instead of 12.
    std::set<platform::Program*> distinct;
    for (unsigned i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], i);
        auto program = manager.getProgram(i);
        ASSERT_TRUE(program);
        EXPECT_TRUE(program->ready()) << "program " << i << ": " << program->error();
        distinct.insert(program.get());
    }
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_EQ(gpu->callsStartingWith("upload prog").size(), ids.size());
    // 12 is the first number past the last program. It gives null and a log line.
    EXPECT_FALSE(manager.getProgram(12));
    EXPECT_TRUE(logged("no program 12"));
}

TEST_F(GPUManagerTest, AFailedProgramIsLoggedWithItsNumberAndTheManagerWorksOn) {
    // The context goes before the manager is built, so its programs cannot become ready.
    gpu->dispose(false);
    GPUManager manager(stage);
    for (unsigned id = 0; id < GPUManager::PROGRAM_COUNT; ++id) {
        EXPECT_TRUE(logged("GPUManager: program " + std::to_string(id) + " (")) << id;
        // A failed program is still an object that answers ready() with false; null is kept for
        // numbers that do not exist.
        EXPECT_FALSE(manager.getProgram(id)->ready());
    }
    GPUManager::Atlases list = {fromBitmap("a")};
    Calls done;
    manager.setAtlases(list);
    manager.loadAtlases(done.callback());
    EXPECT_EQ(done.count, 1);
    // Only the load is checked, not the upload, because the context is already disposed.
    EXPECT_TRUE(list[0]->loaded());
}

TEST_F(GPUManagerTest, ANewManagerDestroysTheOldOneWithAllItsAtlases) {
    auto first = std::make_unique<GPUManager>(stage);
    EXPECT_EQ(GPUManager::instance, first.get());
    GPUManager::Atlases list = {fromBitmap("tile", true), fromBitmap("gui")};
    first->setAtlases(list);
    Calls done;
    first->loadAtlases(done.callback());
    // Atlases from bitmaps load and upload within the call.
    ASSERT_EQ(done.count, 1);
    EXPECT_TRUE(done.value);
    EXPECT_TRUE(list[0]->uploaded() && list[1]->uploaded());
    first->addFont(font("fontDF"));

    // Building the second manager ends the first one while `first` still owns the object, so the
    // old manager must go on answering its getters, with null.
    auto second = std::make_unique<GPUManager>(stage);
    EXPECT_EQ(GPUManager::instance, second.get());
    EXPECT_TRUE(disposed(*list[0])) << "protected atlases go with their manager";
    EXPECT_TRUE(disposed(*list[1]));
    EXPECT_FALSE(first->getAtlas("tile"));
    EXPECT_FALSE(first->getProgram(0));
    EXPECT_FALSE(first->getFont("fontDF"));
    first.reset();
    EXPECT_EQ(GPUManager::instance, second.get()) << "the old one, freed later, leaves the new one in place";
    // This one is the current instance, so freeing it does reset the pointer.
    second.reset();
    EXPECT_EQ(GPUManager::instance, nullptr);
}

TEST_F(GPUManagerTest, SetAtlasesReusesSameFilesKeepsProtectedAndDisposesTheRest) {
    GPUManager manager(stage);
    auto gui = fromFiles("gui", "a.png", true);
    auto tile = fromBitmap("tile", true);
    auto old = fromBitmap("old");
    auto keep = fromBitmap("keep");
    // One atlas for each outcome of the next list: gui is matched by its files, tile is protected,
    // old is dropped and keep is passed in again as the same object.
    GPUManager::Atlases first = {gui, tile, old, keep};
    manager.setAtlases(first);
    Calls done;
    manager.loadAtlases(done.callback());
    // The bitmaps finish within the call, but gui comes from files and needs the pump.
    ASSERT_TRUE(pumpUntil([&] { return done.count == 1; }));
    ASSERT_TRUE(gui->uploaded());
    const std::size_t made = texturesMade();

    auto gui2 = fromFiles("gui", "a.png", true);
    auto other = fromFiles("other", "b.png");
    auto dupA = fromBitmap("dup");
    auto dupB = fromBitmap("dup");
    // keep: the registered atlas itself, handed over again.
    GPUManager::Atlases second = {gui2, other, keep, dupA, dupB};
    manager.setAtlases(second);
    // setAtlases rewrites the caller's list in place: gui2 gives way to the registered gui, and
    // tile, which the new list left out, is put at the end because it is protected.
    EXPECT_EQ(second, (GPUManager::Atlases{gui, other, keep, dupA, dupB, tile}));
    EXPECT_TRUE(disposed(*gui2)) << "the new atlas from the same files";
    EXPECT_TRUE(disposed(*old));
    for (const auto& kept : {gui, tile, keep}) {
        EXPECT_FALSE(disposed(*kept)) << kept->id();
        EXPECT_TRUE(kept->uploaded()) << kept->id();
    }
    EXPECT_EQ(manager.getAtlas("gui"), gui);
    EXPECT_EQ(manager.getAtlas("tile"), tile);
    EXPECT_EQ(manager.getAtlas("dup"), dupB) << "of two with one id the later one";
    EXPECT_FALSE(manager.getAtlas("old"));

    // Emptied so that only loads caused by the second list are counted below.
    loads.clear();
    manager.loadAtlases(done.callback());
    ASSERT_TRUE(pumpUntil([&] { return done.count == 2; }));
    // Both dup atlases are in the list, yet their id is loaded once. With other that makes two
    // loads, which matches the two new textures in the next check.
    EXPECT_EQ(loads, (std::vector<std::string>{"other", "dup"}));
    EXPECT_EQ(texturesMade(), made + 2) << "reused atlases are not uploaded again";
    EXPECT_TRUE(gui->hasTexture("box"));
}

TEST_F(GPUManagerTest, LoadsOneAtATimeInOrderAndStopsForANewList) {
    GPUManager manager(stage);
    auto b1 = fromBitmap("b1");
    auto f1 = fromFiles("f1", "a.png");
    auto missing = fromFiles("missing", "none.png");
    auto f3 = fromFiles("f3", "b.png");
    GPUManager::Atlases list = {b1, f1, missing, f3};
    manager.setAtlases(list);
    Calls first;
    manager.loadAtlases(first.callback());
    EXPECT_EQ(loads, (std::vector<std::string>{"b1"})) << "the bitmap at once, the file later";
    ASSERT_TRUE(pumpUntil([&] { return first.count > 0; }));
    // Runs on after the first report, so that a second call of the callback would show up in the
    // count below.
    settle();
    // The unreadable atlas is left out, named with its file, and the chain goes on past it.
    EXPECT_EQ(loads, (std::vector<std::string>{"b1", "f1", "f3"}));
    EXPECT_EQ(first.count, 1);
    // One failed atlas is enough to turn the result false, although the other three loaded.
    EXPECT_FALSE(first.value);
    ASSERT_EQ(manager.failures().size(), 1U);
    EXPECT_EQ(manager.failures()[0].atlas, "missing");
    EXPECT_EQ(manager.failures()[0].file, dir / "none.png");
    EXPECT_NE(manager.failures()[0].why.find("none.png"), std::string::npos);
    ASSERT_NE(manager.failure("missing"), nullptr);
    EXPECT_EQ(manager.failure("f1"), nullptr);
    // A failed atlas is taken out of the registry as well as disposed, so a lookup cannot return
    // one without a texture.
    EXPECT_EQ(manager.getAtlas("missing"), nullptr);
    EXPECT_TRUE(disposed(*missing));
    EXPECT_EQ(f1->signalFailed.numListeners(), 0U) << "no listener stays on a loaded atlas";

    // A new list while a file is being read: the earlier callback is never called, and the atlas in flight,
    // handed over again, is read once.
    auto f4 = fromFiles("f4", "c.png");
    auto f5 = fromFiles("f5", "d.png");
    GPUManager::Atlases next = {f3, f4};
    manager.setAtlases(next);
    Calls dropped, done;
    // Starts the read of f4, as f3 is already loaded. Nothing pumps before the next setAtlases, so
    // f4 is still under way when the list changes.
    manager.loadAtlases(dropped.callback());
    GPUManager::Atlases last = {f3, f4, f5};
    manager.setAtlases(last);
    manager.loadAtlases(done.callback());
    ASSERT_TRUE(pumpUntil([&] { return done.count == 1; }));
    settle();
    EXPECT_TRUE(done.value);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(dropped.count, 0);
    EXPECT_EQ(first.count, 1);
    EXPECT_TRUE(manager.failures().empty()) << "each load starts with none";
    EXPECT_EQ(loads, (std::vector<std::string>{"b1", "f1", "f3", "f4", "f5"}));
    EXPECT_TRUE(f5->uploaded());

    // Everything loaded: the callback comes at once.
    Calls again;
    manager.loadAtlases(again.callback());
    EXPECT_EQ(again.count, 1);
    EXPECT_TRUE(again.value);
}

// A compressed atlas uploads after its load, through the queue. A page change meanwhile starts a new chain;
// the old chain's upload report must not run a second one beside it.
TEST_F(GPUManagerTest, ACompressedUploadUnderWayDoesNotRestartAReplacedChain) {
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 128);
    const std::vector<std::uint8_t> container = platform::CompressedTexture::build(0, 2, 2, pixels);
    writeFile(dir / "t.atf", std::string(container.begin(), container.end()));
    GPUManager manager(stage);
    auto packed = fromFiles("packed", "t.atf");
    auto f1 = fromFiles("f1", "a.png");
    GPUManager::Atlases list = {packed, f1};
    manager.setAtlases(list);
    int reports = 0;
    manager.loadAtlases();
    // Runs after the manager's own listener, once the upload has started.
    Calls done;
    // loadAtlases has already put the manager's listener on this signal, so the code below finds
    // the upload begun but not finished.
    packed->signalLoaded.addOnce([&] {
        GPUManager::Atlases next = {packed, f1, fromFiles("f2", "b.png")};
        manager.setAtlases(next);
        manager.signalAtlasesLoaded.add([&] { ++reports; });
        manager.loadAtlases(done.callback());
        // Proves that the overlap really happened: with the upload already done, the rest of the
        // test would show nothing.
        EXPECT_FALSE(packed->uploaded());
    });
    ASSERT_TRUE(pumpUntil([&] { return done.count == 1; }));
    settle();
    EXPECT_TRUE(packed->uploaded());
    // If the old chain ran on beside the new one, the signal would be sent twice.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(loads, (std::vector<std::string>{"packed", "f1", "f2"}));
}

TEST_F(GPUManagerTest, SingleAtlasOperations) {
    GPUManager manager(stage);
    auto missing = fromFiles("missing", "none.png");
    auto after = fromBitmap("after");
    GPUManager::Atlases list = {missing, after};
    manager.setAtlases(list);
    Calls done;
    manager.loadAtlases(done.callback());
    // The chain waits for the file worker at the first atlas, so even the bitmap behind it has not
    // been reached.
    EXPECT_EQ(done.count, 0);
    // Removing the atlas the chain waits for lets it go on.
    manager.removeAtlas("missing");
    EXPECT_TRUE(disposed(*missing));
    EXPECT_FALSE(manager.getAtlas("missing"));
    EXPECT_EQ(done.count, 1);
    EXPECT_TRUE(after->uploaded());
    // The id is already gone, and removing it again has to be accepted.
    manager.removeAtlas("missing");

    // Makes sure that the line looked for below comes from the next call.
    log.clear();
    manager.loadAtlas("nothing");
    EXPECT_TRUE(logged("Cannot load atlas nothing"));
    auto single = fromBitmap("single");
    manager.addAtlas(single);
    Calls loaded;
    manager.loadAtlas("single", loaded.callback());
    EXPECT_EQ(loaded.count, 1);
    EXPECT_TRUE(single->loaded());
    EXPECT_FALSE(single->uploaded()) << "loadAtlas reads, the chain uploads";

    auto replacement = fromBitmap("single");
    manager.addAtlas(replacement);
    EXPECT_EQ(manager.getAtlas("single"), replacement);
    EXPECT_FALSE(disposed(*single)) << "replaced, not disposed";

    auto tile = fromBitmap("tile", true);
    manager.addAtlas(tile);
    Calls cleared;
    // This listener is here only to be removed: clearAtlases must empty the signal as well as the
    // list.
    manager.signalAtlasesLoaded.add(cleared.callback());
    manager.clearAtlases();
    EXPECT_EQ(manager.signalAtlasesLoaded.numListeners(), 0u);
    EXPECT_EQ(manager.atlases(), (GPUManager::Atlases{tile}));
    EXPECT_TRUE(disposed(*after));
    EXPECT_TRUE(disposed(*replacement));
    EXPECT_FALSE(disposed(*tile));
}

TEST_F(GPUManagerTest, FontRegistry) {
    GPUManager manager(stage);
    // Two fonts under one id: the later one replaces the earlier in the registry, as with atlases.
    auto a = font("fontDF");
    auto b = font("fontDF");
    auto c = font("btn");
    manager.addFont(a);
    manager.addFont(b);
    manager.addFont(c);
    EXPECT_EQ(manager.getFont("fontDF"), b);
    EXPECT_EQ(manager.getFont("btn"), c);
    EXPECT_FALSE(manager.getFont("none"));
    manager.clearFonts();
    EXPECT_FALSE(manager.getFont("fontDF"));
    EXPECT_FALSE(manager.getFont("btn"));
    EXPECT_TRUE(b->id.empty() && c->id.empty()) << "cleared fonts are disposed";

    auto kept = font("kept");
    manager.addFont(kept);
    // Unlike clearFonts, this only lets go of the fonts. A disposed font has an empty id, so the
    // id that remains shows the difference.
    manager.destroy();
    EXPECT_FALSE(manager.getFont("kept"));
    EXPECT_EQ(kept->id, "kept") << "the manager's end does not dispose its fonts";
}
