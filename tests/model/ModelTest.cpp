#include "model/Model.h"

#include "Engine.h"
#include "logic/GameData.h"
#include "model/CarData.h"
#include "model/PackData.h"
#include "model/RoadData.h"
#include "model/TrackData.h"
#include "model/dataservice/DataService.h"
#include "model/dataservice/FBLib.h"
#include "model/dataservice/gamecenter/GoogleGameLib.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "support/AsyncFixture.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps every score the model reports.
class RecordingGameLib : public GameLib {
public:
    void addScore(const std::string& LEADERBOARD, double TIME) override {
        scores.push_back(LEADERBOARD + "=" + std::to_string(static_cast<long long>(TIME)));
    }
    std::vector<std::string> scores;
};

const char* const GAME_SCHEMA =
    "CREATE TABLE roads ( ID INTEGER PRIMARY KEY, URL_IMAGE TEXT, URL_XML TEXT, PACK_REF INTEGER );"
    "CREATE TABLE cars ( ID INTEGER PRIMARY KEY, NAME TEXT, SCALE INTEGER, URL_IMAGE TEXT, URL_XML TEXT, "
    "SOUND "
    "TEXT, SOUND_PARAMS TEXT, COLORS TEXT, PACK_REF INTEGER);"
    "CREATE TABLE packs( ID INTEGER PRIMARY KEY, NAME TEXT, PREMIUM TEXT, GAMECENTER TEXT, URL_IMAGE TEXT, "
    "URL_XML TEXT, SELECTOR_TEX TEXT, LOCKED INTEGER, BONUS INTEGER, COMING_SOON INTEGER, SOCIAL INTEGER, "
    "SORT "
    "INTEGER, PACK_ROOT TEXT, PACK_URL TEXT );"
    "CREATE TABLE tracks ( ID INTEGER PRIMARY KEY, NAME TEXT, GAMECENTER TEXT, TYPE TEXT, LAPS INTEGER, "
    "PACK_ID "
    "INTEGER, ATLAS_PACK_ID INTEGER, SELECTOR_TEX TEXT, CAR_ID INTEGER, ROAD_ID INTEGER, URL_BACK TEXT, DATA "
    "TEXT, SOUND TEXT, PACK_REF INTEGER );"
    "CREATE TABLE ghosts ( TRACK_ID INTEGER, TROPHIES INTEGER, TIME INTEGER, LAPTIMES TEXT, DATA TEXT );"
    "CREATE UNIQUE INDEX ghostIndex ON ghosts(TRACK_ID,TROPHIES);";

// A pack row: KIND sets the columns that set it apart ("BONUS=5", "SOCIAL=1", "COMING_SOON=1",
// "PREMIUM='x'", "GAMECENTER='1'", joined with ",").
std::string pack(int ID, int SORT, const std::string& KIND = "") {
    std::string s =
        "INSERT INTO packs (ID, NAME, LOCKED, BONUS, COMING_SOON, SOCIAL, SORT, PACK_ROOT, URL_IMAGE, "
        "URL_XML, SELECTOR_TEX) VALUES (" +
        std::to_string(ID) + ", 'p', 0, 0, 0, 0, " + std::to_string(SORT) + ", '@{STORAGE}/packs/p" +
        std::to_string(ID) + "', 'pack" + std::to_string(ID) + "#', 'pack" + std::to_string(ID) +
        ".xml', 'sel" + std::to_string(ID) + "');";
    if (!KIND.empty()) s += "UPDATE packs SET " + KIND + " WHERE ID=" + std::to_string(ID) + ";";
    return s;
}
// A track of three laps with its three targets (one trophy: 100/200/300 ms, two: 90/180/270, three:
// 80/160/240).
std::string track(int ID, int PACK, const std::string& GAMECENTER = "NULL", int CAR = 1, int ROAD = 1) {
    const std::string id = std::to_string(ID);
    return "INSERT INTO tracks (ID, NAME, GAMECENTER, TYPE, LAPS, PACK_ID, ATLAS_PACK_ID, SELECTOR_TEX, "
           "CAR_ID, "
           "ROAD_ID, URL_BACK, DATA, SOUND) VALUES (" +
           id + ", 't', " + GAMECENTER + ", 'RAIN', 3, " + std::to_string(PACK) + ", " +
           std::to_string(PACK) + ", 'tex', " + std::to_string(CAR) + ", " + std::to_string(ROAD) +
           ", '', '{\"layout\":" + id +
           "}', '');"
           "INSERT INTO ghosts VALUES (" +
           id + ", 1, 300, '100,200,300', NULL);INSERT INTO ghosts VALUES (" + id +
           ", 2, 270, '90,180,270', '{\"trackId\":" + id + "}');INSERT INTO ghosts VALUES (" + id +
           ", 3, 240, '80,160,240', NULL);";
}
const std::string CAR_AND_ROAD =
    "INSERT INTO cars VALUES (1, 'Red\\nRocket', 85, 'car1#', 'car1.xml', 'eng1', "
    "'SKID', '10,20,0', NULL);"
    "INSERT INTO roads VALUES (1, 'road1#', 'road1.xml', 0);";

class ModelTest : public AsyncFixture {
protected:
    void SetUp() override {
        AsyncFixture::SetUp();
        platformName = Engine::PLATFORM;
        assetsRoot = Engine::ASSETS_ROOT;
        Engine::PLATFORM = "win";
        Engine::ASSETS_ROOT = "1x/";
        folders.application = dir / "app";
        folders.storage = dir / "storage";
        folders.cache = dir / "cache";
        std::filesystem::create_directories(folders.application);
        std::filesystem::copy_file(std::filesystem::path(SKIDLOOP_SOURCE_DIR) / "content" / "carData.csv",
                                   folders.application / "carData.csv");
        Model::GAME_CENTER = {{"1", "LB_PACK0"}, {"2", "LB_TRACK"}};
    }
    void TearDown() override {
        model.reset();
        Engine::instance = nullptr;
        platformHost.reset();
        GameData::reset();
        Engine::PLATFORM = platformName;
        Engine::ASSETS_ROOT = assetsRoot;
        AsyncFixture::TearDown();
    }

    void makeGame(const std::string& STATEMENTS) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folders.application / "database.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const std::string all = std::string(GAME_SCHEMA) + STATEMENTS;
        EXPECT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // Starts a model as the engine does and waits until it reports ready (false when it never does).
    bool start() {
        if (!platformHost)
            platformHost =
                std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        model = std::make_unique<Model>();
        engine.model = model.get();
        Engine::instance = &engine;
        model->init([this] { ++readyCalls; });
        if (!pumpUntil([this] {
                return model->inited() || logged("stays not ready") || logged("Skid Loop cannot start");
            }))
            return false;
        // The run-time facade, replaced by one that keeps the scores.
        EXPECT_NE(dynamic_cast<GoogleGameLib*>(model->gameCenter.get()), nullptr);
        auto recording = std::make_shared<RecordingGameLib>();
        games = recording.get();
        model->gameCenter = recording;
        return model->inited();
    }

    // One column of every row, joined with ";" (NULL for null).
    std::string rows(const std::string& TEXT) {
        bool done = false;
        std::string out = "<failed>";
        model->data->sqlQuery(std::make_shared<SQLQuery>(TEXT), [&](const SQLResultPtr& RESULT) {
            if (RESULT) {
                out.clear();
                for (const auto& row : RESULT->data)
                    for (const auto& [name, value] : row)
                        out += (out.empty() ? "" : ";") +
                               (value.isNull() ? std::string("NULL") : value.asText());
            }
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << TEXT;
        return out;
    }
    void exec(const std::string& TEXT) { EXPECT_NE(rows(TEXT), "<failed>") << TEXT; }

    // Runs an operation that takes a callback and waits for it; false when the callback never came.
    bool await(const std::function<void(std::function<void()>)>& OPERATION) {
        int calls = 0;
        OPERATION([&] { ++calls; });
        const bool came = pumpUntil([&] { return calls > 0; });
        platform::MainThreadQueue::instance().drain();
        EXPECT_LE(calls, 1);
        return came;
    }
    void passes() {
        ASSERT_TRUE(await([&](auto DONE) { model->updateTracksData(-1, DONE); }));
        ASSERT_TRUE(await([&](auto DONE) { model->updatePacksData(DONE); }));
    }

    std::string locks() const {
        std::string out;
        for (const auto& p : model->packs)
            out += std::to_string(p->id) + (p->locked ? "L " : "o ");
        return out;
    }

    platform::Folders folders;
    std::unique_ptr<platform::Platform> platformHost;
    Engine engine;
    std::unique_ptr<Model> model;
    RecordingGameLib* games = nullptr;
    int readyCalls = 0;
    std::string platformName, assetsRoot;
};

// The lap times of a "TIME;TROPHIES;LAPTIMES;GHOST" row.
std::optional<std::vector<int>> numbersOf(const std::string& ROW) {
    std::vector<std::string> parts;
    std::istringstream in(ROW);
    for (std::string part; std::getline(in, part, ';');)
        parts.push_back(part);
    std::vector<int> out;
    std::istringstream laps(parts.at(2));
    for (std::string n; std::getline(laps, n, ',');)
        out.push_back(std::stoi(n));
    return out;
}

std::vector<int> ids(const std::vector<std::shared_ptr<PackData>>& PACKS) {
    std::vector<int> out;
    for (const auto& p : PACKS)
        out.push_back(p->id);
    return out;
}

} // namespace

// Packs in display order with their neighbours, files under the pack roots, leaderboards mapped, every
// record linked, targets in order, and the first locks before the model says it is ready.
TEST_F(ModelTest, LoadsRecordsInDisplayOrder) {
    makeGame(CAR_AND_ROAD + pack(0, 2, "GAMECENTER='1'") + pack(1, 0) + pack(2, 1, "GAMECENTER='5'") +
             track(1, 0, "'2'") + track(0, 0, "'5'") + track(100, 1) + track(200, 2) + track(201, 2) +
             "INSERT INTO cars VALUES (2, 'Blue', 85, 'car2#', 'car2.xml', 'eng2', '', '', 2);");
    ASSERT_TRUE(start());
    EXPECT_EQ(readyCalls, 1);
    EXPECT_TRUE(logged("Model.init"));
    EXPECT_TRUE(model->slLibrary && model->data && model->facebook);

    EXPECT_EQ(ids(model->packs), (std::vector<int>{1, 2, 0}));
    struct Neighbours {
        int id, order;
        std::optional<int> next, previous;
    } neighbours[] = {
        {1, 0, 2, std::nullopt}, {2, 1, 0, 1}, {0, 2, std::nullopt, 2}, {7, -1, std::nullopt, std::nullopt}};
    for (const auto& n : neighbours) {
        EXPECT_EQ(model->getPackOrder(n.id), n.order) << n.id;
        PackData* next = model->getPackNext(n.id);
        PackData* previous = model->getPackPrevious(n.id);
        EXPECT_EQ(next ? std::optional<int>(next->id) : std::nullopt, n.next) << n.id;
        EXPECT_EQ(previous ? std::optional<int>(previous->id) : std::nullopt, n.previous) << n.id;
    }
    EXPECT_EQ(model->getPack(7), nullptr);

    // Tracks: packs by display order, ids ascending within; the last wraps to the first.
    struct Next {
        int id, next;
    } nexts[] = {{100, 200}, {200, 201}, {201, 0}, {0, 1}, {1, 100}, {555, 100}};
    for (const auto& n : nexts)
        EXPECT_EQ(model->getTrackNext(n.id)->id, n.next) << n.id;
    EXPECT_EQ(model->getTrack(555), nullptr);

    PackData* p0 = model->getPack(0);
    EXPECT_EQ(p0->packRoot, folders.application / "packs/p0");
    EXPECT_EQ(p0->fileImage, folders.application / "packs/p0/1x/pack0.png");
    EXPECT_EQ(p0->fileXml, folders.application / "packs/p0/1x/pack0.xml");
    EXPECT_EQ(p0->textureSelect, "sel0");
    EXPECT_EQ(p0->gameCenterId, "LB_PACK0");
    EXPECT_EQ(model->getPack(2)->gameCenterId, std::nullopt);
    ASSERT_EQ(p0->tracks.size(), 2u);
    EXPECT_EQ(p0->tracks[0]->id, 0);
    EXPECT_EQ(p0->tracks[1]->id, 1);

    // A car without a pack reference finds its files under pack 0; another under its own pack.
    EXPECT_EQ(model->getCar(1)->fileImage, folders.application / "packs/p0/1x/car1win");
    EXPECT_EQ(model->getCar(1)->name, "Red\nRocket");
    EXPECT_EQ(model->getCar(2)->fileXml, folders.application / "packs/p2/1x/car2.xml");
    EXPECT_EQ(model->getRoad(1)->fileImage, folders.application / "packs/p0/1x/road1win");
    EXPECT_EQ(model->getCar(3), nullptr);
    EXPECT_EQ(model->getRoad(3), nullptr);

    TrackData* t0 = model->getTrack(0);
    TrackData* t1 = model->getTrack(1);
    EXPECT_EQ(t0->gameCenterId, std::nullopt); // "5" has no leaderboard
    EXPECT_EQ(t1->gameCenterId, "LB_TRACK");
    EXPECT_EQ(t0->pack, p0);
    EXPECT_EQ(t0->atlasPack, p0);
    EXPECT_EQ(t0->car, model->getCar(1));
    EXPECT_EQ(t0->road, model->getRoad(1));
    EXPECT_EQ(t0->laps, 3);
    EXPECT_EQ(t0->soundLoop, std::nullopt);
    EXPECT_EQ(t0->lapTimes1, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(t0->lapTimes2, (std::vector<int>{90, 180, 270}));
    EXPECT_EQ(t0->lapTimes3, (std::vector<int>{80, 160, 240}));
    EXPECT_EQ(t0->aiData1, std::nullopt);
    EXPECT_EQ(t0->aiData2, "{\"trackId\":0}");
    EXPECT_EQ(t0->data, std::nullopt); // the layout loads only for a race

    // First pass: nothing won yet.
    EXPECT_EQ(locks(), "1L 2L 0o ");
    EXPECT_EQ(p0->trophies, 0);
    EXPECT_EQ(p0->trophiesMax, 6);
    EXPECT_EQ(p0->tracksCompleted, 0);
    EXPECT_FALSE(t0->locked);
    EXPECT_TRUE(t1->locked);
    EXPECT_TRUE(t1->firstStart);
    EXPECT_EQ(t1->trophies, 0);
    EXPECT_EQ(t1->lapTimes, std::nullopt);

    // The layout, once asked for; an unknown id only logs.
    ASSERT_TRUE(await([&](auto DONE) { model->getTrackData(1, DONE); }));
    EXPECT_EQ(t1->data, "{\"layout\":1}");
    ASSERT_TRUE(await([&](auto DONE) { model->getTrackData(555, DONE); }));
    EXPECT_TRUE(logged("Model.getTrackData(): NO DATA"));

    // The tuner's next track without driving data for two trophies: every track has it, so the first.
    EXPECT_EQ(model->getTrackNextSimulation(-1, 2)->id, 100);
    EXPECT_EQ(model->getTrackNextSimulation(200, 1)->id, 201);
    EXPECT_EQ(model->getTrackNextSimulation(1, 1)->id, 100);
    EXPECT_FALSE(logged("onError"));
    EXPECT_FALSE(logged("no pack"));
}

// Rows naming a record that does not exist are skipped, each named in the log, and the rest loads.
TEST_F(ModelTest, RowsNamingMissingRecordsAreSkipped) {
    makeGame(
        CAR_AND_ROAD + pack(0, 0) + track(0, 0) + track(1, 0) + track(5, 0, "NULL", 9, 1) +
        track(6, 0, "NULL", 1, 9) + track(7, 4) +
        "INSERT INTO cars VALUES (3, 'Lost', 85, 'c', 'c', 'e', '', '', 4);"
        "INSERT INTO ghosts VALUES (77, 1, 1, '1', NULL);INSERT INTO ghosts VALUES (0, 4, 1, '1', NULL);");
    ASSERT_TRUE(start());
    for (const char* line : {"track 5 names no car 9; skipped", "track 6 names no road 9; skipped",
                             "track 7 names no pack 4; skipped", "car 3 names no pack 4; skipped",
                             "target row of track 77 for 1 trophies names no such track",
                             "target row of track 0 for 4 trophies names no such target"})
        EXPECT_TRUE(logged(line)) << line;
    for (int id : {5, 6, 7})
        EXPECT_EQ(model->getTrack(id), nullptr) << id;
    EXPECT_EQ(model->getCar(3), nullptr);
    EXPECT_EQ(model->getPack(0)->tracks.size(), 2u);
    EXPECT_EQ(model->getTrack(0)->lapTimes1, (std::vector<int>{100, 200, 300}));
    EXPECT_EQ(model->getPack(0)->trophiesMax, 12); // the pass counts the four rows of pack 0
}

// Game data the model cannot be built from: the loading stops with a log line naming the table, the model
// never reports ready and the game ends.
TEST_F(ModelTest, TableWithoutRowsStopsTheLoading) {
    struct Case {
        std::string extra, expectLog;
    } cases[] = {
        {"DELETE FROM ghosts;", "table ghosts has no rows"},
        {"DELETE FROM packs;", "table packs has no rows"},
        // Caught before the model reads: the game could not go on without it.
        {"DROP TABLE cars;", "holds no game (its tables are missing)"},
        // A road without its pack leaves every track without its road: nothing to race.
        {"UPDATE roads SET PACK_REF=4;", "no track could be built"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        model.reset();
        platformHost.reset();
        std::filesystem::remove(folders.application / "database.db");
        log.clear();
        makeGame(CAR_AND_ROAD + pack(0, 0) + track(0, 0) + c.extra);
        EXPECT_FALSE(start());
        EXPECT_TRUE(logged(c.expectLog));
        settle();
        EXPECT_FALSE(model->inited());
        EXPECT_EQ(readyCalls, 0);
        // Never left on the splash: the game ends with a clear line.
        EXPECT_TRUE(logged("Skid Loop cannot start: ")) << ::testing::PrintToString(log);
        EXPECT_EQ(platformHost->runtime().exitCode(), 1);
    }
}

// One track's finishes in turn, each checked against the stored row: the best time keeps its own lap times
// and ghost, the trophies only ever rise, and every accepted finish reports the track's score.
TEST_F(ModelTest, FinishesStoredByTheRecordRules) {
    makeGame(CAR_AND_ROAD + pack(0, 0) + track(0, 0, "'2'") + track(1, 0));
    ASSERT_TRUE(start());
    TrackData* t0 = model->getTrack(0);
    TrackData* t1 = model->getTrack(1);

    struct Step {
        const char* what;
        std::vector<int> laps;
        int trophies;
        std::vector<int> ghost;
        std::string row; // TIME;TROPHIES;LAPTIMES;GHOST
        bool scored, nextLocked;
    } steps[] = {
        {"first finish, lost", {400, 700, 1000}, 0, {5, 9}, "1000;0;400,700,1000;5,9", true, true},
        {"a slower win raises only the trophies",
         {400, 800, 1100},
         2,
         {6},
         "1000;2;400,700,1000;5,9",
         true,
         false},
        {"faster with fewer trophies", {300, 600, 900}, 1, {7, 8}, "900;2;300,600,900;7,8", true, false},
        {"slower with fewer trophies writes nothing",
         {350, 650, 950},
         0,
         {1},
         "900;2;300,600,900;7,8",
         true,
         false},
        {"a tie takes its lap times and ghost", {200, 500, 900}, 2, {3}, "900;2;200,500,900;3", true, false},
        {"four trophies are stored as three", {200, 500, 880}, 4, {4}, "880;3;200,500,880;4", true, false},
        {"a wrong lap count is refused", {200, 870}, 3, {4}, "880;3;200,500,880;4", false, false},
        {"no lap times at all are refused", {}, 3, {}, "880;3;200,500,880;4", false, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        games->scores.clear();
        log.clear();
        ASSERT_TRUE(await([&](auto DONE) { model->addRecord(t0, s.laps, s.trophies, s.ghost, DONE); }));
        EXPECT_EQ(
            rows("SELECT TIME || ';' || TROPHIES || ';' || LAPTIMES || ';' || GHOST AS R FROM main.records "
                 "WHERE TRACK_ID=0"),
            s.row);
        EXPECT_EQ(rows("SELECT count(*) FROM main.records"), "1");
        EXPECT_EQ(games->scores, s.scored
                                     ? std::vector<std::string>{"LB_TRACK=" + std::to_string(s.laps.back())}
                                     : std::vector<std::string>{});
        EXPECT_EQ(logged("Illegal number of laps"), !s.scored);
        // The passes ran before the callback: memory follows the stored row.
        EXPECT_EQ(t1->locked, s.nextLocked);
        EXPECT_EQ(t0->lapTimes, numbersOf(s.row));
        EXPECT_EQ(model->getPack(0)->trophies, t0->trophies);
    }
    EXPECT_EQ(t0->getGhostData() ? *t0->getGhostData() : std::vector<int>{}, std::vector<int>{4});

    // The first race on a track is remembered.
    EXPECT_TRUE(t1->firstStart);
    t1->clearFirstStart();
    settle();
    EXPECT_EQ(rows("SELECT RACED FROM main.raced WHERE TRACK_ID=1"), "1");
    ASSERT_TRUE(await([&](auto DONE) { model->updateTracksData(0, DONE); }));
    EXPECT_FALSE(t1->firstStart);
    EXPECT_TRUE(t0->firstStart);
}

// Which packs and tracks are open for a given set of records: the chain of ordinary packs by id (whatever
// their display order), the bonus pack at its threshold, the social pack after a login, coming soon and
// premium.
TEST_F(ModelTest, LockMatrix) {
    // Ordinary 0, 1, 2 shown in reverse; 3 bonus at 5 trophies; 4 and 6 social; 5 coming soon; 7 coming soon
    // and premium; 8 premium.
    makeGame(CAR_AND_ROAD + pack(0, 2) + pack(1, 1) + pack(2, 0) + pack(3, 3, "BONUS=5") +
             pack(4, 4, "SOCIAL=1") + pack(5, 5, "COMING_SOON=1") + pack(6, 6, "SOCIAL=1") +
             pack(7, 7, "COMING_SOON=1, PREMIUM='yes'") + pack(8, 8, "PREMIUM='yes'") + track(0, 0) +
             track(1, 0) + track(100, 1) + track(101, 1) + track(200, 2) + track(300, 3) + track(400, 4) +
             track(800, 8));
    ASSERT_TRUE(start());

    struct Case {
        const char* what;
        std::string records; // "track:trophies" pairs
        std::string packs;   // in display order
        std::string tracks;  // locks of 0, 1, 100, 101
    } cases[] = {
        {"nothing won", "", "2L 1L 0o 3L 4L 5L 6L 7o 8o ", "o L o L "},
        {"a lost first track locks the rest of its pack", "0:0", "2L 1L 0o 3L 4L 5L 6L 7o 8o ", "o L o L "},
        {"pack 0 half won", "0:1", "2L 1L 0o 3L 4L 5L 6L 7o 8o ", "o o o L "},
        {"pack 0 won opens pack 1", "0:1 1:1", "2L 1o 0o 3L 4L 5L 6L 7o 8o ", "o o o L "},
        {"pack 1 won while pack 0 is not keeps pack 2 shut", "0:1 100:1 101:1", "2L 1L 0o 3L 4L 5L 6L 7o 8o ",
         "o o o o "},
        {"both won open pack 2", "0:1 1:1 100:1 101:1", "2o 1o 0o 3L 4L 5L 6L 7o 8o ", "o o o o "},
        {"one trophy short of the bonus", "0:3 1:1", "2L 1o 0o 3L 4L 5L 6L 7o 8o ", "o o o L "},
        {"the bonus at its threshold", "0:3 1:2", "2L 1o 0o 3o 4L 5L 6L 7o 8o ", "o o o L "},
        {"trophies elsewhere count for the bonus", "0:3 400:1 800:1", "2L 1L 0o 3o 4L 5L 6L 7o 8o ",
         "o o o L "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM main.records");
        std::istringstream in(c.records);
        for (std::string pair; in >> pair;) {
            const auto colon = pair.find(':');
            exec("INSERT INTO main.records (TRACK_ID, TIME, LAPTIMES, TROPHIES) VALUES (" +
                 pair.substr(0, colon) + ", 900, '300,600,900', " + pair.substr(colon + 1) + ")");
        }
        passes();
        EXPECT_EQ(locks(), c.packs);
        std::string tracks;
        for (int id : {0, 1, 100, 101})
            tracks += model->getTrack(id)->locked ? "L " : "o ";
        EXPECT_EQ(tracks, c.tracks);
    }

    // A failed login opens nothing; a login opens the first social pack in display order, for good.
    model->facebook->signalFacebookLogin.dispatch(false);
    settle();
    EXPECT_EQ(rows("SELECT count(*) FROM main.social"), "0");
    model->facebook->signalFacebookLogin.dispatch(true);
    EXPECT_FALSE(model->getPack(4)->locked); // at once
    settle();
    EXPECT_EQ(rows("SELECT PACK_ID, UNLOCKED FROM main.social"), "4;1");
    passes();
    EXPECT_EQ(locks(), "2L 1L 0o 3o 4o 5L 6L 7o 8o ");
}

// With no social pack a login writes nothing.
TEST_F(ModelTest, LoginWithoutSocialPackWritesNothing) {
    makeGame(CAR_AND_ROAD + pack(0, 0) + track(0, 0));
    ASSERT_TRUE(start());
    model->facebook->signalFacebookLogin.dispatch(true);
    settle();
    EXPECT_EQ(rows("SELECT count(*) FROM main.social"), "0");
    EXPECT_EQ(locks(), "0o ");
}

// A pack's total goes to its leaderboard only once every track of it has a trophy, then after every
// stored finish in it; tracks without a leaderboard report nothing of their own.
TEST_F(ModelTest, PackScoreOnceEveryTrackIsWon) {
    makeGame(CAR_AND_ROAD + pack(0, 0, "GAMECENTER='1'") + pack(1, 1) + track(0, 0) + track(1, 0, "'2'") +
             track(100, 1));
    ASSERT_TRUE(start());
    struct Step {
        int track;
        std::vector<int> laps;
        int trophies;
        std::vector<std::string> scores;
    } steps[] = {
        {0, {100, 200, 290}, 1, {}},
        {1, {100, 200, 310}, 0, {"LB_TRACK=310"}},                 // lost: pack not complete
        {1, {100, 200, 300}, 1, {"LB_TRACK=300", "LB_PACK0=590"}}, // every track won
        {0, {100, 200, 295}, 0, {"LB_PACK0=590"}},                 // slower: nothing stored, pack again
        {0, {100, 200, 250}, 2, {"LB_PACK0=550"}},
        {100, {100, 200, 250}, 2, {}}, // another pack without a leaderboard
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.laps.back());
        games->scores.clear();
        ASSERT_TRUE(await(
            [&](auto DONE) { model->addRecord(model->getTrack(s.track), s.laps, s.trophies, {1}, DONE); }));
        EXPECT_EQ(games->scores, s.scores);
    }
    EXPECT_TRUE(model->getPack(0)->isCompleted());
    EXPECT_EQ(model->getPack(0)->totalTime(), 550);
    EXPECT_FALSE(model->getPack(1)->locked);
}

// Trophy averages: per pack over its completed tracks; overall over open packs that have trophies, never
// below one.
TEST_F(ModelTest, TrophyAverages) {
    makeGame(CAR_AND_ROAD + pack(0, 0) + pack(1, 1) + pack(2, 2) + track(0, 0) + track(100, 1) +
             track(200, 2));
    ASSERT_TRUE(start());
    PackData* p[] = {model->getPack(0), model->getPack(1), model->getPack(2)};
    struct Case {
        int trophies[3], completed[3];
        bool locked[3];
        double overall, first;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {false, false, false}, 0, 0},
        {{4, 3, 0}, {3, 2, 0}, {false, false, false}, 1.4, 4.0 / 3},
        {{4, 3, 9}, {3, 2, 3}, {false, false, true}, 1.4, 4.0 / 3}, // a locked pack does not count
        {{1, 0, 0}, {2, 0, 0}, {false, false, false}, 1, 0.5},      // never below one overall
        {{2, 0, 0}, {0, 0, 0}, {false, false, false}, 0, 0},        // trophies without completed tracks
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            p[i]->trophies = c.trophies[i];
            p[i]->tracksCompleted = c.completed[i];
            p[i]->locked = c.locked[i];
        }
        EXPECT_DOUBLE_EQ(model->getTrophiesAverage(), c.overall);
        EXPECT_DOUBLE_EQ(model->getTrophiesAverage(p[0]), c.first);
    }
    EXPECT_EQ(model->getTrophiesCount(), 2);
    EXPECT_FALSE(model->gameWon()); // no native library on this device
}

// The pack root placeholders, and a pack's record-time total.
TEST_F(ModelTest, PackRootsAndTotals) {
    platformHost = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
    struct Case {
        std::string root;
        std::filesystem::path expected;
    } cases[] = {
        {"@{STORAGE}/packs/p3", folders.application / "packs/p3"},
        {"@{CACHE}/dl/p3", folders.cache / "dl/p3"},
        {"@{STORAGE}/../escape", ""},
        {"packs/p3", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackData::resolveRoot(c.root), c.expected) << c.root;
    EXPECT_TRUE(logged("names neither"));

    PackData p(3, "", std::nullopt, std::nullopt, "@{STORAGE}/packs/p3", "", "pack3#", "pack3.xml");
    EXPECT_EQ(p.fileImage, folders.application / "packs/p3/1x/pack3.png");
    EXPECT_EQ(p.trophies, -1);
    EXPECT_FALSE(p.locked);
    TrackData a(300, std::nullopt, "", 2, "", "", "", std::nullopt, &p, &p, nullptr, nullptr);
    TrackData b(301, std::nullopt, "", 2, "", "", "", std::nullopt, &p, &p, nullptr, nullptr);
    p.tracks = {&a, &b};
    p.tracksCompleted = 2;
    a.lapTimes = std::vector<int>{50, 100};
    EXPECT_EQ(p.totalTime(), -1);
    EXPECT_FALSE(p.isCompleted());
    b.lapTimes = std::vector<int>{60, 120};
    EXPECT_EQ(p.totalTime(), 220);
    EXPECT_TRUE(p.isCompleted());
}

// The database the build ships loads to a ready model with the progression of a first start.
TEST_F(ModelTest, DemoDatabaseLoads) {
    const std::filesystem::path assets = SKIDLOOP_ASSETS_DIR;
    ASSERT_TRUE(std::filesystem::exists(assets / "database.db")) << "the build makes it";
    folders.application = assets;
    ASSERT_TRUE(start());
    EXPECT_FALSE(logged("skipped"));
    ASSERT_FALSE(model->packs.empty());
    EXPECT_EQ(model->packs.front()->id, 0);
    for (const auto& p : model->packs) {
        SCOPED_TRACE(p->id);
        EXPECT_EQ(p->trophies, 0);
        EXPECT_EQ(p->trophiesMax, 3 * static_cast<int>(p->tracks.size()));
        EXPECT_EQ(p->locked, p->id != 0 && !p->isPremium());
        EXPECT_EQ(p->packRoot, assets / ("packs/p" + std::to_string(p->id)));
        for (TrackData* t : p->tracks) {
            EXPECT_EQ(t->pack, p.get());
            EXPECT_TRUE(t->car && t->road);
            EXPECT_EQ(static_cast<int>(t->lapTimes1.size()), t->laps) << t->id;
            EXPECT_EQ(t->locked, t->id % 100 != 0) << t->id;
            EXPECT_TRUE(t->firstStart);
        }
    }
    ASSERT_TRUE(await([&](auto DONE) { model->getTrackData(0, DONE); }));
    ASSERT_TRUE(model->getTrack(0)->data);
    EXPECT_NE(model->getTrack(0)->data->find("library"), std::string::npos);
    EXPECT_FALSE(logged("onError"));
    EXPECT_FALSE(logged("no pack"));
}

// Every file name of the game data is joined to its folder through the same check: a hostile name in any
// column leaves that file out (logged), never a path outside the folder, and the rest of the game loads.
TEST_F(ModelTest, NoFileNameOfTheGameDataLeavesItsFolder) {
    platformHost = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
    const std::string hostile[] = {"/abs/path.ogg", "../../../x.ogg", "ambience/../../../x.ogg", "..",
                                   "a/./../../b"};
    struct Column {
        const char* table;
        const char* column;
        std::string prefix; // kept before the name, as the placeholder of a pack root
    };
    const Column columns[] = {
        {"packs", "URL_IMAGE", ""}, {"packs", "URL_XML", ""},   {"packs", "PACK_ROOT", "@{STORAGE}/"},
        {"roads", "URL_IMAGE", ""}, {"roads", "URL_XML", ""},   {"cars", "URL_IMAGE", ""},
        {"cars", "URL_XML", ""},    {"tracks", "URL_BACK", ""}, {"tracks", "SOUND", ""},
    };
    // A path of the game's: none, or one under the application folder with no way up.
    auto inside = [&](const std::filesystem::path& PATH) {
        if (PATH.empty()) return true;
        for (const auto& part : PATH)
            if (part == "..") return false;
        const std::string text = PATH.string(), root = folders.application.string() + "/";
        return text.compare(0, root.size(), root) == 0;
    };
    for (const Column& c : columns)
        for (const std::string& name : hostile) {
            SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.prefix + name);
            std::filesystem::remove(folders.application / "database.db");
            makeGame(CAR_AND_ROAD + pack(0, 0) + track(0, 0) +
                     "UPDATE tracks SET SOUND='ambience/wind.ogg';" + "UPDATE " + c.table + " SET " +
                     c.column + "='" + c.prefix + name + "';");
            ASSERT_TRUE(start());
            for (const auto& p : model->packs) {
                EXPECT_TRUE(inside(p->packRoot)) << p->packRoot;
                EXPECT_TRUE(inside(p->fileImage)) << p->fileImage;
                EXPECT_TRUE(inside(p->fileXml)) << p->fileXml;
            }
            const CarData* car = model->getCar(1);
            const RoadData* road = model->getRoad(1);
            ASSERT_TRUE(car && road);
            EXPECT_TRUE(inside(car->fileImage)) << car->fileImage;
            EXPECT_TRUE(inside(car->fileXml)) << car->fileXml;
            EXPECT_TRUE(inside(road->fileImage)) << road->fileImage;
            EXPECT_TRUE(inside(road->fileXml)) << road->fileXml;
            TrackData* track = model->getTrack(0);
            ASSERT_NE(track, nullptr);
            // Most files are named under the assets root ("1x/"), where a leading slash stays inside.
            const bool underRoot = std::string(c.column) != "SOUND" && std::string(c.column) != "PACK_ROOT";

            EXPECT_TRUE(inside(track->fileBackground.value_or(""))) << *track->fileBackground;
            EXPECT_TRUE(inside(track->soundFile().value_or(""))) << *track->soundFile();
            // The good names beside the hostile one are kept.
            if (underRoot) {
                EXPECT_EQ(track->soundFile(), folders.application / "packs/p0/ambience/wind.ogg");
            }
            if (!underRoot || name[0] != '/') {
                EXPECT_TRUE(logged("Folders: refused the name")) << "a refusal is logged";
            }
            model.reset();
            log.clear();
        }
}
