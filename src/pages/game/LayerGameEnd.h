#pragma once
// The result overlay after the last lap: the falling result word, the trophy cups (the new ones popping in),
// what to do next, the race time and its difference to the opponent, the next track or the next pack when
// this race opened one, and the menu, again, next and share buttons. It decides what to show from the values
// the race page passes; it stores nothing.
#include "core/GPULayer.h"
#include "core/GPUText.h"
#include "pages/GPUSpriteButton.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <vector>

class TrackData;

class LayerGameEnd : public GPULayer {
public:
    // A panel as the animations stack and centre it: its nominal size and the group that moves it.
    struct Panel {
        int width = 0;
        int height = 0;
        GPUSpriteGroup* panel = nullptr;
    };

    LayerGameEnd(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT_DF,
                 std::shared_ptr<GPUAtlas> ATLAS_EPIC, std::shared_ptr<platform::GPUContext> CONTEXT,
                 TrackData* TRACK, TrackData* TRACK_NEXT, bool PACK_UNLOCKED, bool TRACK_UNLOCKED, int TIME,
                 int TIME_DIFF, int TROPHY_CURRENT, int TROPHY_NEW, int TROPHY_TARGET, bool PERSONAL_RECORD);
    ~LayerGameEnd() override;

    // The result word's cut-out and the message, as the race's outcome chooses them.
    static const char* wordFor(bool WON, int TROPHIES);
    static const std::string& messageFor(bool WON, int TIME_DIFF, int TARGET, int TROPHIES);

    // Builds the content (after loading the next pack's picture when a pack was opened); ends with
    // signalInited.
    void init2();
    void animateIn(double DELAY = 0);

    void draw() override;
    void destroy() override;

    bool won() const { return _timeDiff <= 0; }
    int trophyNew() const { return _trophyNew; }
    bool inited() const { return _built; }

    GPUSprite* shade = nullptr;
    GPUSpriteButton* btnMenu = nullptr;
    GPUSpriteButton* btnNext = nullptr;
    GPUSpriteButton* btnRestart = nullptr;
    GPUSpriteButton* btnFB = nullptr;
    GPUText* txtShare = nullptr;
    Panel panelTrophy;
    Panel panelTime;
    Panel panelWin;
    std::optional<Panel> panelUnlock;

    Signal<> signalInited;
    Signal<> signalMenu;
    Signal<int> signalPlay;
    Signal<> signalNext;
    Signal<> signalFB;
    std::vector<GPUSprite*> cups;

private:
    void loadUnlock(int PACK_ID);
    void buildRest();
    void makeTrackPanel();
    void makePackPanel();
    void positionShare();
    void animateOut(double DELAY, std::function<void()> CALLBACK);
    // Pushes the pair of trophy and time panels down when PANEL falls onto them; "boom" the first time.
    void push(const Panel& PANEL, bool& HIT);
    double top() const;
    Panel makePanel(int WIDTH, int HEIGHT);
    void keep(Panel& PANEL, GPUSpriteGroup* PART);

    std::shared_ptr<GPUAtlas> _unlockAtlas;
    std::shared_ptr<GPUAtlas> _atlasEpic;
    TrackData* _track = nullptr;
    TrackData* _trackNext = nullptr;
    int _time = 0;
    int _timeDiff = 0;
    int _trophyCurrent = 0;
    int _trophyNew = 0;
    int _trophyTarget = 0;
    bool _trackUnlocked = false;
    bool _packUnlocked = false;
    double _mttOffset = 0;
    bool _winHit = false;
    bool _unlockHit = false;
    bool _building = false;
    bool _built = false;
    std::vector<GPUSpriteGroup*> _parts;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
