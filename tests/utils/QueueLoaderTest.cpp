/*
 * Runs file and network loading against a temporary folder tree and a local HTTP server. Queue
 * tests add items, call load and then pump events until the completion signals arrive; the item
 * and URLLoad tests follow the same path without a queue. Outcomes are read from the items, the
 * signals and the captured log. Most checks that something does not happen need settle first, so
 * that a late signal has time to show up.
 */
#include "utils/QueueLoader.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/net/URLRequest.h"
#include "platform/raster/Png.h"
#include "support/AsyncFixture.h"
#include "support/LocalHttpServer.h"
#include "utils/QueueItemBitmap.h"
#include "utils/QueueItemLocalBitmap.h"
#include "utils/QueueItemLocalData.h"
#include "utils/URLLoad.h"

#include <gtest/gtest.h>

namespace {

class LoadTest : public AsyncFixture {
protected:
    void SetUp() override {
        // The base set-up comes first and its tear-down last, so the folders and the platform
        // object are used only in between.
        AsyncFixture::SetUp();
        app = dir / "app";
        std::filesystem::create_directories(app / "0x");
        platform::Folders folders;
        folders.application = app;
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        folders.desktop = dir / "desktop";
        platformObject =
            std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        // One opaque green pixel at (2, 1) stands out from the half-transparent red fill; reading
        // it back shows that the picture was decoded with its positions intact.
        platform::Bitmap picture(3, 2, true, 0x80FF0000);
        picture.setPixel32(2, 1, 0xFF00FF00);
        png = platform::Png::encode(picture);
        writeFile(app / "tt.png", std::string(png.begin(), png.end()));
        writeFile(app / "0x" / "panel.png", std::string(png.begin(), png.end()));
        writeFile(app / "carData.csv", "name,a\n#speed,1\n");
        writeFile(app / "garbage.png", "not a picture at all");
        // A valid picture just above the application folder: when "../outside.png" fails, the
        // cause is its place and not its content.
        writeFile(dir / "outside.png", std::string(png.begin(), png.end()));
    }
    void TearDown() override {
        // These limits are static and one test lowers them, so they are put back here even when
        // that test stops early at a failed assertion.
        platform::URLRequest::TIMEOUT_MS = 30000;
        platform::URLRequest::MAX_BYTES = 64u * 1024u * 1024u;
        platformObject.reset();
        AsyncFixture::TearDown();
    }

    std::filesystem::path app;
    std::unique_ptr<platform::Platform> platformObject;
    std::vector<std::uint8_t> png;
};

// An item without an id shows up as "null", which keeps the list as long as the number of reports.
std::vector<std::string> idsOf(const std::vector<QueueItem*>& ITEMS) {
    std::vector<std::string> out;
    for (auto* item : ITEMS)
        out.push_back(item->id.value_or("null"));
    return out;
}

} // namespace

// A failed item is reported like any other, the queue goes on, and the queue never reports loaded.
TEST_F(LoadTest, FailedItemKeepsQueueFromCompleting) {
    QueueLoader queue;
    auto missing = std::make_shared<QueueItemLocalData>(app / "missing.xml");
    auto data = std::make_shared<QueueItemLocalData>(app / "carData.csv");
    auto image = std::make_shared<QueueItemLocalBitmap>(app / "tt.png");
    queue.addItem(missing, "xml");
    queue.addItem(data, "csv");
    queue.addItem(image, "img");
    std::vector<QueueItem*> reported;
    bool queueLoaded = false;
    queue.signalItemLoaded.add([&](QueueItem* ITEM) { reported.push_back(ITEM); });
    queue.signalQueueLoaded.add([&] { queueLoaded = true; });
    EXPECT_FALSE(missing->data.has_value());
    queue.load();
    // A second load while the first is running must not start the items again; the three reports
    // expected below would otherwise be exceeded.
    queue.load();
    // Nothing has been pumped yet, so these items must not have reported from inside load.
    EXPECT_TRUE(reported.empty());
    ASSERT_TRUE(pumpUntil([&] { return reported.size() == 3; }));
    settle();
    EXPECT_EQ(idsOf(reported), (std::vector<std::string>{"xml", "csv", "img"}));
    EXPECT_FALSE(queueLoaded);

    // A failed item keeps loading() true and loaded() false. Its data changes from no value to an
    // empty value, so having a value does not mean success; check loaded() or error().
    EXPECT_TRUE(missing->loading());
    EXPECT_FALSE(missing->loaded());
    ASSERT_TRUE(missing->error().has_value());
    ASSERT_TRUE(missing->data.has_value());
    EXPECT_TRUE(missing->data->empty());
    EXPECT_TRUE(logged("QueueItemLocalData.onIOError"));
    EXPECT_TRUE(logged("missing.xml"));

    EXPECT_TRUE(data->loaded());
    EXPECT_EQ(std::string(data->data->begin(), data->data->end()), "name,a\n#speed,1\n");
    ASSERT_NE(image->data, nullptr);
    EXPECT_EQ(image->data->width(), 3);
    EXPECT_EQ(image->data->getPixel32(2, 1), 0xFF00FF00u);

    // A finished item does not load again.
    data->load();
    settle();
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(LoadTest, QueueBookkeeping) {
    // An empty queue reports during load; a listener added afterwards hears nothing.
    QueueLoader empty;
    int heard = 0;
    empty.signalQueueLoaded.add([&] { ++heard; });
    empty.load();
    EXPECT_EQ(heard, 1);
    // If this listener were called, heard would become 11. It stays 1, so a second load of the
    // empty queue does not signal the first listener again either.
    empty.signalQueueLoaded.add([&] { heard += 10; });
    empty.load();
    EXPECT_EQ(heard, 1);

    QueueLoader queue;
    auto first = std::make_shared<QueueItemLocalData>(app / "carData.csv");
    auto second = std::make_shared<QueueItemLocalData>(app / "tt.png");
    auto third = std::make_shared<QueueItemLocalBitmap>(app / "0x" / "panel.png");
    third->id = "old";
    queue.addItem(first, "same");
    queue.addItem(second, "same");
    // Adding without an id clears the one the item already had, so "old" can no longer be found.
    // With the duplicate id "same", the lookup returns the item added first.
    queue.addItem(third);
    EXPECT_EQ(queue.getItemById("same"), first);
    EXPECT_FALSE(third->id.has_value());
    EXPECT_EQ(queue.getItemById("old"), nullptr);
    int done = 0;
    queue.signalQueueLoaded.add([&] { ++done; });
    queue.load();
    EXPECT_EQ(done, 0);
    // Added while loading: picked up by the step after the current item.
    auto late = std::make_shared<QueueItemLocalData>(app / "carData.csv");
    queue.addItem(late, "late");
    ASSERT_TRUE(pumpUntil([&] { return done == 1; }));
    EXPECT_TRUE(late->loaded());
    settle();
    EXPECT_EQ(done, 1);
    // Clearing also drops the data of the items, even though this test still holds pointers to
    // them.
    queue.clearQueue();
    EXPECT_TRUE(queue.getItems().empty());
    EXPECT_FALSE(first->data.has_value());
}

// A file that names no folder is refused inside load itself, and the queue moves on from there.
TEST_F(LoadTest, RefusedOpenCompletesAtOnce) {
    QueueLoader queue;
    auto refused = std::make_shared<QueueItemLocalData>("relative/name.txt");
    auto next = std::make_shared<QueueItemLocalBitmap>(app / "tt.png");
    queue.addItem(refused, "a");
    queue.addItem(next, "b");
    std::vector<QueueItem*> reported;
    queue.signalItemLoaded.add([&](QueueItem* ITEM) { reported.push_back(ITEM); });
    queue.load();
    // No events have been pumped: the refusal, its report and the start of the next item all
    // happened within the one load call.
    EXPECT_EQ(idsOf(reported), std::vector<std::string>{"a"});
    EXPECT_TRUE(refused->error().has_value());
    EXPECT_TRUE(next->loading());
    ASSERT_TRUE(pumpUntil([&] { return reported.size() == 2; }));
    EXPECT_TRUE(next->loaded());
}

// A local file that is not a picture ends as failed: its queue reports it and carries on with the next item.
TEST_F(LoadTest, LocalPictureThatDoesNotDecodeFails) {
    QueueLoader queue;
    auto local = std::make_shared<QueueItemLocalBitmap>(app / "garbage.png");
    auto next = std::make_shared<QueueItemLocalBitmap>(app / "tt.png");
    queue.addItem(local, "bad");
    queue.addItem(next, "good");
    std::vector<QueueItem*> reported;
    bool queueLoaded = false;
    queue.signalItemLoaded.add([&](QueueItem* ITEM) { reported.push_back(ITEM); });
    queue.signalQueueLoaded.add([&] { queueLoaded = true; });
    queue.load();
    ASSERT_TRUE(pumpUntil([&] { return reported.size() == 2; }));
    settle();
    EXPECT_EQ(idsOf(reported), (std::vector<std::string>{"bad", "good"}));
    EXPECT_FALSE(queueLoaded);
    EXPECT_FALSE(local->loaded());
    ASSERT_TRUE(local->error().has_value());
    // The error text tells a decoding failure from a read failure: the file exists and can be
    // read, but its content is of no known picture type.
    EXPECT_NE(local->error()->find("unknown type"), std::string::npos);
    EXPECT_EQ(local->data, nullptr);
    EXPECT_TRUE(logged("QueueItemLocalBitmap.onDecodeError"));
    EXPECT_TRUE(logged("garbage.png"));
    EXPECT_TRUE(next->loaded());
}

TEST_F(LoadTest, BitmapByPathOrAddress) {
    LocalHttpServer server([&](const LocalHttpServer::Request& R) {
        if (R.path == "/tt.png") return LocalHttpServer::Reply{200, std::string(png.begin(), png.end())};
        return LocalHttpServer::Reply{404, "no"};
    });
    const std::string capsAddress = "HTTP://127.0.0.1:" + server.url("/tt.png").substr(17);
    struct Case {
        std::optional<std::string> url;
        bool loads;
        std::string line; // in the log
    };
    // A leading "http" is enough to be taken as an address, so "httpd.png" is refused for its
    // scheme. The ftp entry lacks that prefix and fails with the same log line as a bad path. The
    // log text must match letter for letter, including the spelling of onIOErrror.
    const std::vector<Case> cases = {
        {"tt.png", true, ""},
        {"0x/panel.png", true, ""},
        {capsAddress, true, ""},
        {"../outside.png", false, "QueueItemBitmap.onIOErrror"},
        {"/etc/hostname", false, "QueueItemBitmap.onIOErrror"},
        {"missing.png", false, "QueueItemBitmap.onIOErrror"},
        {"garbage.png", false, "unknown type"},
        {server.url("/gone.png"), false, "404"},
        {"httpd.png", false, "Only http and https"},
        {"ftp://127.0.0.1/tt.png", false, "QueueItemBitmap.onIOErrror"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("null"));
        // Without this, a line logged by an earlier case could satisfy the check for the current
        // one.
        log.clear();
        auto item = std::make_shared<QueueItemBitmap>(c.url, 42);
        std::vector<QueueItem*> completions;
        item->signalComplete.add([&](QueueItem* I) { completions.push_back(I); });
        item->load();
        // Even refused paths must not complete inside load, so a caller may rely on the signal
        // coming later.
        EXPECT_TRUE(completions.empty());
        ASSERT_TRUE(pumpUntil([&] { return !completions.empty(); }));
        EXPECT_EQ(item->loaded(), c.loads);
        EXPECT_EQ(item->error().has_value(), !c.loads);
        EXPECT_EQ(item->bitmapData != nullptr, c.loads);
        EXPECT_EQ(std::any_cast<int>(item->params), 42);
        if (c.loads) {
            EXPECT_EQ(item->bitmapData->getPixel32(2, 1), 0xFF00FF00u);
        } else {
            EXPECT_TRUE(logged(c.line)) << c.line;
        }
    }
    // Only the capitalised address and /gone.png reach the server; the refused addresses must fail
    // before any request is sent.
    EXPECT_EQ(server.requests().size(), 2u);

    // No address at all: nothing ever comes, but the log says so.
    log.clear();
    auto none = std::make_shared<QueueItemBitmap>(std::nullopt);
    bool completed = false;
    none->signalComplete.add([&] { completed = true; });
    none->load();
    settle();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(logged("never completes"));
}

// A destroyed item reports nothing, even if its read was already under way.
TEST_F(LoadTest, DestroyedItemStaysQuiet) {
    auto item = std::make_shared<QueueItemLocalData>(app / "carData.csv");
    bool completed = false;
    item->signalComplete.add([&] { completed = true; });
    item->load();
    // Destroyed after load but before any pumping, so a read already started finds its item gone.
    // settle then gives a stray completion the chance to appear.
    item->destroy();
    settle();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(item->data.has_value());
    EXPECT_FALSE(item->url.has_value());
}

TEST_F(LoadTest, URLLoadBodiesAndOutcomes) {
    LocalHttpServer server([](const LocalHttpServer::Request& R) {
        if (R.path == "/slow") return LocalHttpServer::Reply{200, "late", 3000};
        if (R.path == "/big") return LocalHttpServer::Reply{200, std::string(5000, 'x')};
        if (R.path == "/gone") return LocalHttpServer::Reply{404, "missing"};
        return LocalHttpServer::Reply{200, "answer:" + R.body};
    });
    // The limits are set low to keep the failures quick: /slow runs into the 400 ms time-out, and
    // the 5000 bytes of /big exceed the cap of 1000.
    platform::URLRequest::TIMEOUT_MS = 400;
    platform::URLRequest::MAX_BYTES = 1000;
    const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/x";

    struct Case {
        std::string name;
        std::string url;
        URLLoad::Variables variables;
        bool success;
        std::string data;
        std::string sentBody; // what the server got, when it got anything
    };
    // A plain string is sent unchanged, while fields are percent-encoded and joined by "&". In "x
    // y&z=é" the space becomes %20, "&" %26, "=" %3D and the two UTF-8 bytes of "é" %C3%A9, so the
    // only bare "&" separates the fields. A failed load leaves data empty, even for the 404 that
    // came with a body.
    const std::vector<Case> cases = {
        {"text body", server.url("/post"), std::string("a=1&b;'\"\nraw"), true, "answer:a=1&b;'\"\nraw",
         "a=1&b;'\"\nraw"},
        {"form fields", server.url("/post"), URLLoad::Fields{{"a", "1"}, {"b", "x y&z=é"}}, true,
         "answer:a=1&b=x%20y%26z%3D%C3%A9", "a=1&b=x%20y%26z%3D%C3%A9"},
        {"no variables", server.url("/post"), {}, true, "answer:", ""},
        {"tuning table from the application folder", "carData.csv", {}, true, "name,a\n#speed,1\n", ""},
        {"file outside the application folder", "../outside.png", {}, false, "", ""},
        {"missing file", "nothing.csv", {}, false, "", ""},
        {"error status", server.url("/gone"), {}, false, "", ""},
        {"time-out", server.url("/slow"), {}, false, "", ""},
        {"answer above the size cap", server.url("/big"), {}, false, "", ""},
        {"nobody listening", closed, {}, false, "", ""},
        {"other scheme", "ftp://127.0.0.1/carData.csv", {}, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's request list grows across the cases, so the count is taken before each one
        // and compared afterwards.
        const auto before = server.requests().size();
        int calls = 0;
        // Starts as the opposite of the expected result, so a callback that never set it could not
        // pass.
        bool success = !c.success;
        std::string data;
        std::string paramsSeen;
        auto request = URLLoad::load(c.url,
                                     [&](URLLoad* L) {
                                         ++calls;
                                         success = L->success();
                                         data = L->data;
                                         paramsSeen = std::any_cast<std::string>(L->params);
                                     },
                                     c.variables, std::string("token"), "text", {{"X-Game", "skid loop"}});
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
        settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(paramsSeen, "token");
        // The parameters are given up after the report although the request is still held here; a
        // callback must read them while it runs.
        EXPECT_FALSE(request->params.has_value());
        auto requests = server.requests();
        // The prefix test leaves out carData.csv, which succeeds without the server. The method is
        // POST even with no variables, and the header sent as "X-Game" is looked up in lower case.
        if (c.success && c.url.rfind("http", 0) == 0) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().method, "POST");
            EXPECT_EQ(requests.back().body, c.sentBody);
            EXPECT_EQ(requests.back().headers["x-game"], "skid loop");
        }
    }
    // With no address there is no request object, and the callback must not run.
    EXPECT_EQ(URLLoad::load(std::nullopt, [](URLLoad*) { FAIL(); }), nullptr);

    // Sent and forgotten: it lives until it has reported.
    bool reported = false;
    // The returned shared pointer is dropped at the end of this statement and only a weak one
    // remains. That it has not expired shows that the load is kept alive elsewhere until its
    // callback has run.
    std::weak_ptr<URLLoad> alive = URLLoad::load("carData.csv", [&](URLLoad* L) { reported = L->success(); });
    EXPECT_FALSE(alive.expired());
    ASSERT_TRUE(pumpUntil([&] { return reported; }));
    EXPECT_TRUE(alive.expired());
}
