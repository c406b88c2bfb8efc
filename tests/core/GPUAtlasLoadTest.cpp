/*
 * Drives GPUAtlas loads from real files and checks both the finished atlas and how each failure is
 * reported. Each test writes its pictures and tables into the fixture's folder, calls load(), and
 * then pumps frames until a signal, a log line or a raised error shows the outcome. Most tests
 * then call settle() before the final checks, so that a late or repeated report would still be
 * seen. A damaged table arrives through signalFailed, an unreadable file through the log, and a
 * bad container as an error raised in the runtime's event loop. The log is shared by the cases of
 * a test, so the loops clear it first.
 */
#include "core/GPUAtlas.h"

#include "atf/AtfEncoder.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/gpu/CompressedTexture.h"
#include "platform/gpu/FakeGPUContext.h"
#include "platform/gpu/PixelPacking.h"
#include "platform/raster/Png.h"
#include "support/AsyncFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using platform::Bitmap;

namespace {

// Gives each test its own Platform over a FakeRuntime, with every folder placed at or under dir.
// The base fixture is set up first because the folders are derived from dir, and the platform is
// torn down before it.
class GPUAtlasLoadTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        platform::Folders folders;
        folders.application = dir;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        folders.desktop = dir / "desktop";
        platformObject =
            std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
    }
    void TearDown() override {
        platformObject.reset();
        AsyncFixture::TearDown();
    }

    std::filesystem::path writePng(const std::string& NAME, const Bitmap& B) {
        auto bytes = platform::Png::encode(B);
        writeFile(dir / NAME, std::string(bytes.begin(), bytes.end()));
        return dir / NAME;
    }
    std::filesystem::path writeBytes(const std::string& NAME, const std::vector<std::uint8_t>& BYTES) {
        writeFile(dir / NAME, std::string(BYTES.begin(), BYTES.end()));
        return dir / NAME;
    }
    // Runs frames until DONE, collecting what the completions raise: the runtime catches it at the
    // event loop, as in the game.
    bool pumpCatching(const std::function<bool()>& DONE, std::vector<std::string>& RAISED) {
        // The downcast holds because SetUp always builds the Platform around a FakeRuntime.
        auto& runtime = static_cast<platform::FakeRuntime&>(platformObject->runtime());
        auto listener =
            runtime.signalUncaughtError.add([&](const std::string& TEXT) { RAISED.push_back(TEXT); });
        // Only the runtime's pump may run the completions here: one drained outside it would raise past
        // the uncaught-error path and out of the test.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // DONE is tested before each frame, so a condition that already holds runs no frame at
        // all. After 20 seconds without it the loop ends and the result is false, which the caller
        // must assert.
        bool done = false;
        while (!(done = DONE()) && std::chrono::steady_clock::now() < giveUp) {
            runtime.stepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The listener writes into the caller's RAISED by reference, so it must not outlive this
        // call.
        runtime.signalUncaughtError.remove(listener);
        return done;
    }

    std::unique_ptr<platform::Platform> platformObject;
};

// One sprite with a partial frame: frameY and frameHeight are left out, and the first test expects
// them to become 0 and the region's own height, giving a frame of -1, 0, 10, 4.
const char* TABLE = "<TextureAtlas>"
                    R"(<SubTexture name="car" x="0" y="0" width="8" height="4" frameX="-1" frameWidth="10"/>)"
                    "</TextureAtlas>";

} // namespace

TEST_F(GPUAtlasLoadTest, LoadsImageAndTableFilesThroughTheQueue) {
    Bitmap picture(16, 8, false, 0xFF336699);
    auto png = writePng("race.png", picture);
    writeFile(dir / "race.xml", TABLE);

    struct Case {
        std::optional<std::string> xml;
        bool packed;
        std::string format;
        std::size_t named;
    };
    const std::vector<Case> cases = {
        {"race.xml", false, "bgra", 1},
        {"race.xml", true, "bgrPacked565", 1}, // the PNG has no alpha
        {std::nullopt, false, "bgra", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.value_or("no table"));
        log.clear();
        GPUAtlas::XmlSource xml = nullptr;
        if (c.xml) xml = dir / *c.xml;
        GPUAtlas atlas("race", xml, png, false, c.packed);
        int loaded = 0;
        // Adds one only for a report of success, so a repeated report would show as 2.
        atlas.signalLoaded.add([&](bool OK) { loaded += OK; });
        atlas.load();
        atlas.load();         // a second call while reading starts nothing new
        EXPECT_EQ(loaded, 0); // never inside the call
        ASSERT_TRUE(pumpUntil([&] { return loaded > 0; }));
        // The wait above ends at the first report; settling gives a second one, from the doubled
        // load(), its chance to arrive before the count is checked.
        settle();
        EXPECT_EQ(loaded, 1);
        EXPECT_EQ(atlas.format, c.format);
        EXPECT_EQ(atlas.width, 16u);
        EXPECT_EQ(atlas.height, 8u);
        EXPECT_EQ(atlas.textures().size(), c.named);
        if (c.packed) {
            // Straight into the texture's words: no bitmap is kept beside them.
            EXPECT_EQ(atlas.dataBD(), nullptr);
            ASSERT_NE(atlas.packedPicture(), nullptr);
            EXPECT_EQ(atlas.packedPicture()->words, platform::packRgb565(picture.data()));
        } else {
            ASSERT_NE(atlas.dataBD(), nullptr);
            EXPECT_EQ(*atlas.dataBD(), picture);
        }
        EXPECT_FALSE(logged("is damaged"));
        if (c.named) {
            EXPECT_EQ(atlas.getTexture("car")->frame, (Utils::Rect{-1, 0, 10, 4}));
        } else {
            // Without a table there are no named textures, and the unnamed lookup covers the whole
            // 16 x 8 picture.
            EXPECT_EQ(atlas.getTexture()->rect, (Utils::Rect{0, 0, 16, 8}));
        }
    }
}

// A table that cannot be cut from its picture fails the load with one line naming the file, instead of
// drawing the whole picture in place of every sprite.
TEST_F(GPUAtlasLoadTest, ADamagedTableFailsTheLoadNamingTheFile) {
    auto png = writePng("grid.png", Bitmap(16, 8));
    std::string noise(600, '\0');
    // A fixed multiplier gives the same bytes on every run, so a failure can be repeated. For
    // example, i = 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    // A valid sprite "a" comes before the tested "b", so the empty texture list expected below
    // also proves that regions accepted before the bad one are not kept.
    const auto sub = [](const std::string& ATTRIBUTES) {
        return "<TextureAtlas><SubTexture name=\"a\" x=\"0\" y=\"0\" width=\"4\" height=\"4\"/>"
               "<SubTexture name=\"b\" " +
               ATTRIBUTES + "/></TextureAtlas>";
    };
    struct Case {
        std::string name;
        std::string table;
        std::string why;
    };
    // The picture is 16 x 8, and the first two frames miss it by a single pixel: 10 + 7 = 17
    // across, 5 + 4 = 9 down. The "-1" case starts one pixel before the left edge, and the
    // negative width starts inside the picture but has no valid extent.
    const std::vector<Case> cases = {
        {"random bytes", noise, "it does not parse"},
        {"cut short", "<TextureAtlas><SubTexture name=", "it does not parse"},
        {"another document", "<html><body>502 Bad Gateway</body></html>", "it holds no TextureAtlas"},
        {"too wide", sub(R"(x="10" y="0" width="7" height="4")"), "the frame of \"b\" lies outside"},
        {"too low", sub(R"(x="0" y="5" width="4" height="4")"), "the frame of \"b\" lies outside"},
        {"left of it", sub(R"(x="-1" y="0" width="4" height="4")"), "the frame of \"b\" lies outside"},
        {"negative size", sub(R"(x="4" y="0" width="-2" height="4")"), "the frame of \"b\" lies outside"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        log.clear();
        const auto table = dir / ("table" + std::to_string(i) + ".xml");
        writeFile(table, c.table);
        GPUAtlas atlas("grid", table, png, false, true);
        std::vector<std::string> failed;
        bool loaded = false;
        atlas.signalLoaded.add([&] { loaded = true; });
        atlas.signalFailed.add([&](const std::string& WHY) { failed.push_back(WHY); });
        atlas.load();
        ASSERT_TRUE(pumpUntil([&] { return !failed.empty(); }));
        // Lets a second failure or a stray success come in before the checks that there was
        // exactly one and none.
        settle();
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(atlas.loaded());
        EXPECT_TRUE(atlas.textures().empty());
        ASSERT_EQ(failed.size(), 1U);
        EXPECT_NE(failed[0].find(table.filename().string()), std::string::npos) << failed[0];
        EXPECT_NE(failed[0].find(c.why), std::string::npos) << failed[0];
        ASSERT_TRUE(atlas.failedFile());
        EXPECT_EQ(*atlas.failedFile(), table);
        // Counts each log line that names this atlas, so a failure logged twice, at two levels for
        // instance, would be caught.
        std::size_t lines = 0;
        for (const std::string& line : log)
            lines += line.find("GPUAtlas grid") != std::string::npos;
        EXPECT_EQ(lines, 1U) << ::testing::PrintToString(log);
    }
}

TEST_F(GPUAtlasLoadTest, ATableGivenAsADocumentSurvivesTheImageLoad) {
    // The table is already parsed when it is handed over, so the image is the only file to read;
    // the sprite must still be known once that has arrived.
    auto doc = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(doc->load_string(TABLE));
    GPUAtlas atlas("doc", doc, writePng("doc.png", Bitmap(16, 8)));
    atlas.load();
    ASSERT_TRUE(pumpUntil([&] { return atlas.loaded(); }));
    EXPECT_TRUE(atlas.hasTexture("car"));
}

TEST_F(GPUAtlasLoadTest, MissingFilesAreLoggedAndTheLoadStaysUnfinished) {
    auto png = writePng("ok.png", Bitmap(4, 4));
    // An empty first name stands for no table, so the second pair fails on the image alone.
    for (auto [xml, image] :
         std::vector<std::pair<std::string, std::string>>{{"missing.xml", "ok.png"}, {"", "missing.png"}}) {
        log.clear();
        GPUAtlas::XmlSource table = nullptr;
        if (!xml.empty()) table = dir / xml;
        GPUAtlas atlas("gui", table, dir / image);
        bool loaded = false;
        atlas.signalLoaded.add([&] { loaded = true; });
        atlas.load();
        // signalLoaded must stay silent here, so the log line is the only thing to wait for.
        ASSERT_TRUE(pumpUntil(whenLogged("the atlas load stays unfinished"))) << image;
        settle();
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(atlas.loaded());
        EXPECT_TRUE(logged("GPUAtlas gui: cannot read"));
    }
    // A table without image: the queue finishes without an image item.
    GPUAtlas noImage("none", dir / "ok.png", nullptr);
    std::vector<std::string> raised;
    noImage.load();
    ASSERT_TRUE(pumpCatching([&] { return !raised.empty(); }, raised));
    // Comparing the whole list also checks that the error was raised just once.
    EXPECT_EQ(raised, std::vector<std::string>{"task: Didn't load IMAGE"});
    EXPECT_FALSE(noImage.loaded());
}

TEST_F(GPUAtlasLoadTest, CompressedContainerHeaderChecks) {
    // Code 3, 2^10 x 2^9, a payload of the right length.
    std::vector<std::uint8_t> level0(
        platform::CompressedTexture::payloadSize(platform::TextureFormat::COMPRESSED, 1024, 512));
    auto good = platform::CompressedTexture::build(3, 10, 9, level0);
    auto badSignature = good;
    // Damages the second byte of the signature and leaves the length as it was.
    badSignature[1] = 'X';
    auto badFormat = good;
    // The signature stays intact here, so the refusal must name the format and not the data.
    badFormat[6] = 6;
    auto shortPayload = good;
    // One byte less than the header announces.
    shortPayload.resize(good.size() - 1);
    // Five bytes end before the format byte at index 6, so the length has to be checked before the
    // header is read.
    auto shortHeader = std::vector<std::uint8_t>(good.begin(), good.begin() + 5);

    struct Case {
        std::string file;
        std::vector<std::uint8_t> bytes;
        std::string raised; // "" for a good load
    };
    const std::vector<Case> cases = {
        {"good.atf", good, ""},
        // ".atf" anywhere in the name picks the container, whatever else the name says.
        {"good.atf.png", good, ""},
        {"sig.atf", badSignature, "Invalid ATF data"},
        {"fmt.atf", badFormat, "Invalid ATF format"},
        {"short.atf", shortPayload, "Invalid ATF data"},
        {"header.atf", shortHeader, "Invalid ATF data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        log.clear();
        GPUAtlas atlas("atf", nullptr, writeBytes(c.file, c.bytes));
        bool loaded = false;
        atlas.signalLoaded.add([&] { loaded = true; });
        std::vector<std::string> raised;
        atlas.load();
        // Stops on either outcome, so a wrong one fails in the checks below and does not use up
        // the whole wait.
        ASSERT_TRUE(pumpCatching([&] { return loaded || !raised.empty(); }, raised));
        if (c.raised.empty()) {
            EXPECT_TRUE(raised.empty());
            EXPECT_EQ(atlas.format, "compressed");
            EXPECT_EQ(atlas.width, 1024u);
            EXPECT_EQ(atlas.height, 512u);
            EXPECT_EQ(atlas.dataBD(), nullptr);
        } else {
            EXPECT_EQ(raised, std::vector<std::string>{"task: " + c.raised});
            EXPECT_FALSE(loaded);
            // The same text must reach the log under the atlas's name as well as the event loop.
            EXPECT_TRUE(logged("GPUAtlas atf: " + c.raised));
            EXPECT_TRUE(logged("the atlas load stays unfinished"));
        }
    }
}

TEST_F(GPUAtlasLoadTest, CompressedUploadCompletesLater) {
    // The left half is opaque red and the right half is white at alpha 0x80, so the picture really
    // needs the format with alpha.
    Bitmap art(8, 4, true, 0);
    art.fillRect({0, 0, 4, 4}, 0xFFFF0000);
    art.fillRect({4, 0, 4, 4}, 0x80FFFFFF);
    std::string error;
    GPUAtlas atlas("atf", nullptr,
                   writeBytes("a.atf", tools::AtfEncoder::encode(
                                           art, platform::TextureFormat::COMPRESSED_ALPHA, error)));
    atlas.load();
    ASSERT_TRUE(pumpUntil([&] { return atlas.loaded(); }));
    EXPECT_EQ(atlas.format, "compressedAlpha");
    auto gpu = platform::FakeGPUContext::create();
    std::vector<std::string> calls;
    // The flag tells a caller whether the texture was already up when it asked: false for both
    // requests made before the upload completes, true for the third, made afterwards.
    atlas.uploadTexture(*gpu, [&](bool BEFORE) { calls.push_back(BEFORE ? "first:true" : "first:false"); });
    atlas.uploadTexture(*gpu, [&](bool BEFORE) { calls.push_back(BEFORE ? "second:true" : "second:false"); });
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(atlas.uploaded());
    // A single createTexture for two requests shows that the second joins the upload under way.
    EXPECT_EQ(gpu->callsStartingWith("createTexture"),
              std::vector<std::string>{"createTexture tex1 8 4 compressedAlpha"});
    ASSERT_TRUE(pumpUntil([&] { return atlas.uploaded(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first:false", "second:false"}));
    atlas.uploadTexture(*gpu, [&](bool BEFORE) { calls.push_back(BEFORE ? "third:true" : "third:false"); });
    // Checked with no frame in between: for a finished upload the callback runs inside the call
    // itself.
    EXPECT_EQ(calls.back(), "third:true");

    // Disposed while the upload is under way: the report finds nobody.
    GPUAtlas gone("gone", nullptr, dir / "a.atf");
    gone.load();
    ASSERT_TRUE(pumpUntil([&] { return gone.loaded(); }));
    bool reported = false;
    gone.uploadTexture(*gpu, [&](bool) { reported = true; });
    gone.dispose();
    settle();
    EXPECT_FALSE(reported);
}

TEST_F(GPUAtlasLoadTest, DisposedWhileReadingOrFromItsOwnReport) {
    auto png = writePng("d.png", Bitmap(8, 8));
    writeFile(dir / "d.xml", TABLE);
    GPUAtlas reading("reading", dir / "d.xml", png);
    bool loaded = false;
    reading.signalLoaded.add([&] { loaded = true; });
    reading.load();
    // Disposed before any frame has run, while the load is still pending.
    reading.dispose();
    settle();
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(reading.loaded());

    GPUAtlas reporting("reporting", dir / "d.xml", png);
    // The atlas is disposed from inside its own signal, so the code that sends the report must
    // cope with its state being gone when the listener returns.
    reporting.signalLoaded.add([&] {
        loaded = true;
        reporting.dispose();
    });
    reporting.load();
    // The flag is still false from the first half, so it can serve again here.
    ASSERT_TRUE(pumpUntil([&] { return loaded; }));
    settle();
    EXPECT_TRUE(reporting.textures().empty());
    EXPECT_EQ(reporting.dataBD(), nullptr);
}
