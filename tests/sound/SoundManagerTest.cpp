/*
 * Drives a SoundManager on a fake platform whose audio device records loads and playbacks, and
 * checks what reaches that device. Each test builds the manager through the fixture, where start()
 * brings it to the running state in a chosen mode, then changes modes, channels, volumes or
 * activity. Results are read from the recorded playbacks, the manager's own items, and the
 * settings, signals and log lines the fixture collects. Fades and completions move on by hand,
 * through tween updates and draining the task queue.
 */
#include "sound/SoundManager.h"
#include "debug.h"
#include "model/Model.h"
#include "platform/FakeRuntime.h"
#include "platform/Platform.h"
#include "platform/audio/RecordingAudio.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::RecordingAudio;

namespace {

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Folders folders;
        folders.application = std::filesystem::path(testing::TempDir()) / "sound-app";
        folders.storage = std::filesystem::path(testing::TempDir()) / "sound-storage";
        host = std::make_unique<platform::Platform>(std::make_unique<platform::FakeRuntime>(), folders);
        auto recording = std::make_unique<RecordingAudio>(host->tasks());
        // Keeps a plain pointer before ownership moves to the platform below; it holds until
        // TearDown resets the host.
        audio = recording.get();
        host->audio.fill<platform::Audio>(std::move(recording));
        setDebugOutput([this](const std::string& LINE) { log.push_back(LINE); });
        Model::DEBUG = true;
    }
    // ModeTable also calls this by hand between its rows, so the collected lists must be emptied
    // here, or one row's entries would show up in the next row's exact comparisons.
    void TearDown() override {
        // The manager goes before the platform that owns the audio device.
        sounds.reset();
        stored.clear();
        dispatched.clear();
        log.clear();
        host.reset();
        resetDebug();
        Model::resetSettings();
    }

    // Builds the manager without a mode or activation, the state before the engine starts it. Both
    // callbacks write into the fixture; a stored setting becomes one string, so mode 2 reads
    // "mute=2".
    void makeManager() {
        sounds = std::make_unique<SoundManager>([this](const std::string& KEY, int VALUE) {
            stored.push_back(KEY + "=" + std::to_string(VALUE));
        });
        sounds->signalMuteChange.add([this](const int& MODE) { dispatched.push_back(MODE); });
    }
    // What the engine does once the model is ready and it runs.
    void start(int MODE) {
        makeManager();
        // Leaves one entry each in stored and dispatched, so the lists compared after start(1)
        // begin with mode 1.
        sounds->mute(MODE);
        sounds->appMuted(false);
        sounds->appActive(true);
    }

    // Playbacks are matched by their full path string, so file names are resolved against the
    // application folder first.
    std::string app(const std::string& NAME) const { return (host->folders().application / NAME).string(); }
    size_t sounding(const std::string& ID) const {
        return audio->activeOf(app(SoundManager::effectFile(ID))).size();
    }
    size_t musicSounding() const { return audio->activeOf(app(SoundManager::MUSIC_FILE)).size(); }
    // Counts playbacks whether still active or ended. Going from 1 to 2 while one sounds shows a
    // restart, which the count of active ones alone cannot tell from playing on.
    size_t playsOf(const std::string& PATH) const {
        size_t n = 0;
        for (const auto& p : audio->playbacks())
            n += p.path == PATH;
        return n;
    }
    void drain() { host->tasks().drain(); }

    std::unique_ptr<platform::Platform> host;
    RecordingAudio* audio = nullptr;
    std::unique_ptr<SoundManager> sounds;
    std::vector<std::string> stored;
    std::vector<int> dispatched;
    std::vector<std::string> log;
};

} // namespace

TEST_F(SoundManagerTest, NothingSoundsBeforeTheEngineStartsIt) {
    makeManager();
    EXPECT_EQ(audio->loads.size(), SoundManager::effectIds().size()) << "the 13 clips are loaded up front";
    sounds->play(SoundManager::CLICK_0);
    auto skid = sounds->setChannel("skid", SoundManager::CAR_SKID);
    ASSERT_NE(skid, nullptr);
    // The channel item is made even now, but stays muted and starts no playback.
    EXPECT_TRUE(skid->mute());
    EXPECT_EQ(sounds->musicItem(), nullptr);
    EXPECT_TRUE(audio->playbacks().empty());
}

TEST_F(SoundManagerTest, ModeTable) {
    struct Row {
        int mode;
        bool effects, music;
    };
    for (Row row : {Row{0, false, false}, Row{1, true, false}, Row{2, true, true}}) {
        SCOPED_TRACE(row.mode);
        // The framework has already run SetUp once, so each row first takes that state down and
        // builds a new one; the framework's own TearDown clears the last row.
        TearDown();
        SetUp();
        start(row.mode);
        EXPECT_EQ(stored, std::vector<std::string>{"mute=" + std::to_string(row.mode)});
        EXPECT_EQ(dispatched, std::vector<int>{row.mode});
        sounds->play(SoundManager::CLICK_0);
        auto skid = sounds->setChannel("skid", SoundManager::CAR_SKID);
        EXPECT_EQ(sounding(SoundManager::CLICK_0), row.effects ? 1u : 0u);
        EXPECT_EQ(sounding(SoundManager::CAR_SKID), row.effects ? 1u : 0u);
        EXPECT_EQ(skid->mute(), !row.effects);
        EXPECT_EQ(musicSounding(), row.music ? 1u : 0u);
        EXPECT_EQ(sounds->musicItem() != nullptr, row.music);
        if (row.music) {
            const auto* music = audio->activeOf(app(SoundManager::MUSIC_FILE))[0];
            EXPECT_TRUE(music->music);
            EXPECT_EQ(music->repeats, SoundItem::ENDLESS_REPEATS);
            // The music item's own factor at full music volume: 1 × 0.55.
            EXPECT_DOUBLE_EQ(music->volume, 0.55);
        }
    }
}

TEST_F(SoundManagerTest, ChangingTheModeStartsAndStopsMusicAndChannels) {
    start(1);
    auto skid = sounds->setChannel("skid", SoundManager::CAR_SKID);
    EXPECT_EQ(musicSounding(), 0u);

    sounds->mute(2); // the music starts from the beginning
    EXPECT_EQ(musicSounding(), 1u);
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 1u);

    sounds->mute(2); // unchanged, yet written and dispatched again; the music plays on
    EXPECT_EQ(stored, (std::vector<std::string>{"mute=1", "mute=2", "mute=2"}));
    EXPECT_EQ(dispatched, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 1u);

    sounds->play(SoundManager::BOOM);
    sounds->mute(0); // music dropped, channel muted, the effect cut off for good
    EXPECT_EQ(sounds->musicItem(), nullptr);
    EXPECT_EQ(musicSounding(), 0u);
    EXPECT_TRUE(skid->mute());
    EXPECT_EQ(sounding(SoundManager::CAR_SKID), 0u);
    EXPECT_TRUE(sounds->effectItems().empty());
    sounds->play(SoundManager::CLICK_0);
    EXPECT_EQ(playsOf(app(SoundManager::effectFile(SoundManager::CLICK_0))), 0u) << "mode 0 creates nothing";

    sounds->mute(2); // music from the beginning again, the endless channel back
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 2u);
    EXPECT_EQ(sounding(SoundManager::CAR_SKID), 1u);
    // The skid channel survives mode 0 as a muted item and can start again; the boom's item was
    // dropped, so nothing is left to bring back.
    EXPECT_EQ(sounding(SoundManager::BOOM), 0u);
}

TEST_F(SoundManagerTest, ChannelReplacedWhileMutedStartsOnlyTheNewItemOnce) {
    start(0);
    auto first = sounds->setChannel("skid", SoundManager::CAR_SKID);
    auto second = sounds->setChannel("skid", SoundManager::CAR_SKID);
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_EQ(sounds->getChannel("skid"), second);
    // While muted, neither item has reached the device, so the single playback after the mode
    // change must belong to the second one.
    EXPECT_TRUE(audio->playbacks().empty());

    sounds->mute(1);
    ASSERT_EQ(audio->playbacks().size(), 1u);
    EXPECT_EQ(audio->playbacks()[0].repeats, SoundItem::ENDLESS_REPEATS);

    // Loudness is volumeFx × factor: silent at factor 0 while still playing, audible again without a restart.
    sounds->volumeFx(0.8);
    second->volumeFactor(0);
    EXPECT_TRUE(audio->playbacks()[0].active);
    EXPECT_DOUBLE_EQ(audio->playbacks()[0].volume, 0);
    second->volumeFactor(0.5);
    // 0.8 × 0.5 = 0.4, applied to the playback already running, as the unchanged count below
    // confirms.
    EXPECT_DOUBLE_EQ(audio->playbacks()[0].volume, 0.4);
    EXPECT_EQ(audio->playbacks().size(), 1u);

    // No effect id empties the channel and stops its playback; an unknown id or a null item
    // likewise gives null back.
    EXPECT_EQ(sounds->setChannel("skid", std::nullopt), nullptr);
    EXPECT_EQ(sounds->getChannel("skid"), nullptr);
    EXPECT_FALSE(audio->playbacks()[0].active);
    EXPECT_EQ(sounds->setChannel("skid", std::string("no-such-effect")), nullptr);
    EXPECT_EQ(sounds->setChannelItem("trackLoop", nullptr), nullptr);
}

TEST_F(SoundManagerTest, StreamedChannelItemTakesTheEffectVolume) {
    start(1);
    sounds->volumeFx(0.5);
    std::string file = app("packs/p0/ambience/wind.ogg");
    auto loop = std::make_shared<SoundItem>("trackLoop", nullptr, file, 0, 0.15);
    EXPECT_EQ(audio->loads.back(), file) << "opened when made";
    EXPECT_EQ(sounds->setChannelItem("trackLoop", loop), loop);
    ASSERT_EQ(audio->activeOf(file).size(), 1u);
    // 0.5 for the effect volume times the item's own 0.15 gives 0.075.
    EXPECT_DOUBLE_EQ(audio->activeOf(file)[0]->volume, 0.5 * 0.15);
    EXPECT_FALSE(audio->activeOf(file)[0]->music);
    sounds->removeChannel("trackLoop");
    EXPECT_TRUE(loop->isDestroyed());
    EXPECT_TRUE(audio->activeOf(file).empty());
}

TEST_F(SoundManagerTest, MusicFadesOnTheTweenClock) {
    start(2);
    auto& tweens = host->tweens();
    const auto* music = audio->activeOf(app(SoundManager::MUSIC_FILE))[0];
    sounds->musicFade(0.01, 1);
    // Sixty updates make one second of tween time: the one-second fade is midway after 30 and at
    // its target after 60.
    for (int f = 0; f < 30; f++)
        tweens.update();
    EXPECT_LT(sounds->volumeMusic(), 1.0);
    EXPECT_GT(sounds->volumeMusic(), 0.01);
    for (int f = 0; f < 30; f++)
        tweens.update();
    EXPECT_DOUBLE_EQ(sounds->volumeMusic(), 0.01);
    EXPECT_NEAR(music->volume, 0.01 * 0.55, 1e-12);

    sounds->musicFade(1, 2, 1.5); // back up after the delay
    // 90 updates use up the 1.5 second delay with the volume still at 0.01; the next 120 cover the
    // two-second fade back to 1.
    for (int f = 0; f < 90; f++)
        tweens.update();
    EXPECT_DOUBLE_EQ(sounds->volumeMusic(), 0.01);
    for (int f = 0; f < 120; f++)
        tweens.update();
    EXPECT_DOUBLE_EQ(sounds->volumeMusic(), 1.0);
    EXPECT_NEAR(music->volume, 0.55, 1e-12);
}

TEST_F(SoundManagerTest, DeactivationStopsEverythingAndActivationRestoresWhatLoops) {
    start(2);
    sounds->play(SoundManager::SCREEN_WIN);
    sounds->setChannel("skid", SoundManager::CAR_SKID);
    auto finite = std::make_shared<SoundItem>("jingle", nullptr, app("sounds/jingle.ogg"), 3);
    sounds->setChannelItem("jingle", finite);
    // Three plays in all are one start and two repeats.
    EXPECT_EQ(audio->activeOf(app("sounds/jingle.ogg"))[0]->repeats, 2);

    // The engine halts the platform's sounds first, then tells the manager.
    audio->stopAll();
    sounds->appActive(false);
    EXPECT_EQ(sounds->musicItem(), nullptr);
    for (const auto& p : audio->playbacks())
        EXPECT_FALSE(p.active) << p.path;

    sounds->appActive(true);
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 2u) << "music restarts from the beginning";
    EXPECT_EQ(musicSounding(), 1u);
    EXPECT_EQ(sounding(SoundManager::CAR_SKID), 1u);
    EXPECT_EQ(playsOf(app(SoundManager::effectFile(SoundManager::CAR_SKID))), 2u);
    EXPECT_EQ(sounding(SoundManager::SCREEN_WIN), 0u) << "a cut-off effect does not resume";
    EXPECT_TRUE(audio->activeOf(app("sounds/jingle.ogg")).empty()) << "nor does a finite item";
}

TEST_F(SoundManagerTest, CompletionsArriveThroughTheQueue) {
    start(2);
    sounds->play(SoundManager::CUP_1);
    ASSERT_EQ(sounds->effectItems().size(), 1u);
    audio->complete(sounds->effectItems()[0]->channel);
    // The device's report just queues the completion; the finished item stays in the list until
    // the queue is drained.
    EXPECT_EQ(sounds->effectItems().size(), 1u) << "not inside the device's report";
    drain();
    EXPECT_TRUE(sounds->effectItems().empty());

    // The endless music only ends if the repetitions ever run out: it then starts over.
    audio->complete(sounds->musicItem()->channel);
    drain();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](auto& L) { return L.find("MUSIC END") != std::string::npos; }),
              log.end());
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 2u);
    EXPECT_EQ(musicSounding(), 1u);
}

TEST_F(SoundManagerTest, SetMusicKeepsTheSameIdAndStopsOnNone) {
    start(2);
    // Asking for this id while the music plays leaves the playback alone. After none has been set,
    // the next request starts the file afresh, hence the count of 2 at the end.
    sounds->setMusic(SoundManager::INGAME);
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 1u);
    sounds->setMusic(std::nullopt);
    EXPECT_EQ(musicSounding(), 0u);
    EXPECT_EQ(sounds->musicItem(), nullptr);
    sounds->setMusic(SoundManager::THEME);
    EXPECT_EQ(playsOf(app(SoundManager::MUSIC_FILE)), 2u);
}

TEST_F(SoundManagerTest, MissingFilesGiveSilenceNotACrash) {
    // The failures must be set before start(), because the effect clips are loaded as the manager
    // is built.
    audio->failPath(app(SoundManager::MUSIC_FILE));
    audio->failPath(app(SoundManager::effectFile(SoundManager::BOOM)));
    start(2);
    ASSERT_NE(sounds->musicItem(), nullptr)
        << "the item exists, so the gating doesn't start it again and again";
    // The music item stays in place with no sound behind it, whereas a failed effect leaves no
    // item and a failed channel gives null.
    EXPECT_EQ(sounds->musicItem()->sound, nullptr);
    sounds->play(SoundManager::BOOM);
    EXPECT_TRUE(sounds->effectItems().empty());
    EXPECT_EQ(sounds->setChannel("skid", SoundManager::BOOM), nullptr);
    EXPECT_TRUE(audio->playbacks().empty());
}
