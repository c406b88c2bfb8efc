#pragma once
// The race page ("game"): one race on one track. It loads the track's layout, its text atlas, the
// simulation, the atlases and fonts and the pack's records; builds the world layers, the cars, the HUD and
// the overlays by quality; then runs three phases: the start overlay ("phase_intro"), the race ("phase_game")
// and the result overlay ("pahse_end"). Every frame it steps the simulation, moves the camera with its
// speed zoom, feeds the sprites and the HUD and orders and fades the opponent. Laps, the end of a race with
// its record, achievements and analytics, and the result's actions are here too.
#include "core/GPUStage.h"
#include "pages/PageBase.h"
#include "platform/tween/TweenHandle.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CachedTextAtlas;
class CarEffects;
class DelayCall;
class GPUAtlas;
class GPULayer;
class LayerCar;
class LayerCarOpp;
class LayerCloud;
class LayerFlat;
class LayerGameEnd;
class LayerGameStart;
class LayerGround;
class LayerGround2;
class LayerRain;
class LayerRoad;
class LayerUI;
class LayerUITime;
class SimCar;
class SoundItem;
class Simulation;
class TrackData;

class PageGame : public PageBase {
public:
    static inline const std::string ID = "game";
    static inline const std::string PHASE_INTRO = "phase_intro";
    static inline const std::string PHASE_GAME = "phase_game";
    // The phase's name as the game has always written it.
    static inline const std::string PHASE_END = "pahse_end";
    static constexpr int SPEEDUP_COUNT_MAX = 150;
    static constexpr int CAMERA_SCALE_CHANGE_TIME = 20;
    static constexpr double ZOOM_MIN = 0.5;
    static constexpr double ZOOM_MAX = 2;
    // Frames outside the race before the camera tours the track.
    static constexpr int IDLE_TOUR_FRAMES = 120;
    // Frames between the result overlay and the build of its content.
    static constexpr int RESULT_CONTENT_FRAMES = 50;
    static constexpr int TUNER_RACES_PER_CALL = 10;

    // TRACK is borrowed from the model; SKIP_INTRO starts the race at once without the start overlay.
    explicit PageGame(TrackData* TRACK, bool SKIP_INTRO = false);
    ~PageGame() override;

    int trackId() const;
    void init(std::function<void()> ON_COMPLETE = nullptr) override;
    // Builds the layers and enters the first phase; once, after loading.
    void doInit();
    void step() override;
    void backButtonPressed(const platform::KeyEvent& EVENT) override;
    void pause() override;
    void deactivate() override;
    void activate() {}
    // Developer aid: a finish 5 frames under the chosen target (-1: the current target, else 3).
    void endRace(int TROPHIES) override;
    void destroy() override;

    const std::optional<std::string>& phase() const { return _phase; }
    void phase(const std::string& PHASE);
    void updateCameraScale(bool UP);
    // How far apart the two cars are along the rail of length TOTAL, for the opponent's fade; SINGLE: one of
    // them is on a one-lane piece.
    static double opponentDistance(double PLAYER, double OPPONENT, double TOTAL, bool SINGLE);
    // The touch handler the player's car layer feeds.
    void onTouch(const std::string& PHASE, double X, double Y, int DELTA);
    // Chooses the opponent target and starts the race phase.
    void chooseTarget(int TARGET);

    // Read by tests and the layers.
    bool paused() const { return _paused; }
    bool ready() const { return _ready; }
    bool finishing() const { return _finishing; }
    int targetCups() const { return _targetCups; }
    const std::vector<int>& targetLapTimes() const { return _targetLapTimes; }
    int levelRestarts() const { return _levelRestarts; }
    double zoom() const { return _zoom; }
    int idle() const { return _idle; }
    double distanceFactor() const { return _distance; }
    TrackData* track() const { return _track; }

    std::unique_ptr<Simulation> sim;
    std::shared_ptr<LayerFlat> layerFlat;
    std::shared_ptr<LayerGround> layerGround;
    std::shared_ptr<LayerRoad> layerRoad;
    std::shared_ptr<LayerGround2> layerGround2;
    std::shared_ptr<LayerCar> layerCar;
    std::shared_ptr<LayerCarOpp> layerCarOpp;
    std::shared_ptr<LayerGround> layerObject;
    std::shared_ptr<LayerCloud> layerCloud;
    std::shared_ptr<LayerRain> layerRain;
    std::shared_ptr<LayerUI> layerUI;
    std::shared_ptr<LayerUITime> layerUITime;
    std::shared_ptr<LayerGameStart> layerGameStart;
    std::shared_ptr<LayerGameEnd> layerGameEnd;

    int speedupCount = 0;
    int cameraScaleChange = CAMERA_SCALE_CHANGE_TIME;
    bool acc = false;

    // The atlases of this page in load order, as handed to the resource manager (for tests).
    std::vector<std::shared_ptr<GPUAtlas>> atlasList() const { return _atlases; }

private:
    // Runs CALL only while this page is alive.
    std::function<void()> guarded(std::function<void()> CALL);
    void onTrackData();
    void onTextAtlas(std::shared_ptr<GPUAtlas> ATLAS);
    void loadAtlases();
    void onAtlasesLoaded();
    std::shared_ptr<GPUAtlas> atlas(const std::string& ID) const;
    void buildWorld();
    void buildHud();
    void openIntro(double DELAY);
    void restart();
    void reset();
    void resume();
    void beginRace();
    void runTuner();
    void quit();
    void openTracks();
    void openNext();
    void openPage(const std::string& ID, const std::any& DATA = {}, bool FLAG = false);
    void onMuteChange(int MODE);
    void onLap(SimCar* CAR);
    void raceEnd();
    void onRecordStored(int TIME, int DIFF, int TROPHIES_CURRENT, int CUPS, bool PERSONAL_RECORD,
                        TrackData* NEXT, bool NEXT_LOCKED, bool NEW_PACK);
    void reportRaceEnd(int DIFF, int TROPHIES_CURRENT, int CUPS);
    void stepOpponent();
    void engineStart();
    void engineStop(bool FADE);
    void trackEvent(const std::string& CATEGORY, const std::string& ACTION,
                    const std::optional<std::string>& LABEL = std::nullopt, int VALUE = -1);
    void achievement(const std::string& NAME, std::optional<int> VALUE = std::nullopt);
    void watchStop();
    void removeLayer(const std::shared_ptr<GPULayer>& LAYER);
    template <typename Layer> void destroyLayer(std::shared_ptr<Layer>& LAYER);

    TrackData* _track;
    bool _skipIntro;
    std::unique_ptr<CachedTextAtlas> _textAtlas;
    std::shared_ptr<GPUAtlas> _atlasFontGame;
    std::vector<std::shared_ptr<GPUAtlas>> _atlases;
    // The quality flags as they were when the page was built.
    bool _cloud = false;
    bool _rain = false;
    bool _initReady = false;
    bool _ready = false;
    std::optional<std::string> _phase;
    bool _paused = false;
    // From the last lap to the model's answer: the race is over but no result is shown yet.
    bool _finishing = false;
    int _targetCups = 0;
    std::vector<int> _targetLapTimes;
    bool _firstStart = true;
    int _levelRestarts = 0;
    int _idle = 0;
    double _zoom = 0.8;
    double _distance = 1;
    double _moveStartX = 0, _moveStartY = 0;
    std::unique_ptr<CarEffects> _effects;
    std::shared_ptr<SoundItem> _ambience;
    std::unique_ptr<DelayCall> _tunerCall;
    std::unique_ptr<DelayCall> _tunerTouch;
    platform::tween::TweenHandle _resultContentCall;
    platform::tween::TweenHandle _skipIntroCall;
    std::function<void()> _unlistenMute;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
