#pragma once
// The start overlay over the race before it begins: the track's name and number, the three opponent rows
// (one, two, three trophies) with their target times and the turning tinted car, the player's own record
// row, a note, and Play and Menu. It only chooses: the race page answers signalPlay and signalMenu.
#include "core/GPULayer.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteGroup.h"
#include "core/GPUText.h"
#include "pages/GPUSpriteButton.h"
#include "utils/Signal.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CarIcon;
class Model;
class TrackData;

class LayerGameStart : public GPULayer {
public:
    // One row of the overlay: the header (0), the trophy rows (1 to 3), the record row (4), the note (5).
    struct Panel {
        GPUSpriteGroup* panel = nullptr;
        GPUPanel9* back = nullptr;
        // What a press on the row selects: 1 to 3 trophies, 4 the record, 0 nothing.
        int trophyTarget = 0;
        GPUPanel9* tagBack = nullptr;
        GPUSpriteGroup* tagIcon = nullptr;
        GPUText* tagText = nullptr;
    };

    LayerGameStart(TrackData* TRACK, std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_CAR,
                   std::shared_ptr<GPUAtlas> ATLAS_FONT_DF);
    ~LayerGameStart() override;

    // The row chosen when the entry ends, from the track's trophies and the player's averages.
    static int presetTarget(const TrackData& TRACK, const Model* MODEL);

    void animateIn(double DELAY = 0);
    // -1 hides every tag and stops the icons; 0 does nothing; 1 to 4 select that row.
    void selectTrophyTarget(int TARGET);

    bool prepare() override;
    void draw() override;
    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;
    void destroy() override;

    int targetTrophy() const { return _targetTrophy; }
    int targetTrophyPreset() const { return _targetTrophyPreset; }
    CarIcon* turningIcon() const { return _carIcon; }

    GPUSprite* shade = nullptr;
    GPUSpriteButton* btnPlay = nullptr;
    GPUSpriteButton* btnMenu = nullptr;
    Signal<> signalMenu;
    Signal<int> signalPlay;
    std::vector<Panel> panels;

private:
    void build();
    void animateOut(double DELAY, std::function<void()> CALLBACK);
    void onPlay();
    void onMenu();

    int _targetTrophy = 0;
    int _targetTrophyPreset = 0;
    TrackData* _track = nullptr;
    CarIcon* _carIcon = nullptr;
    std::array<std::unique_ptr<CarIcon>, 3> _icons;
    // Everything merged into a row, disposed with it.
    std::vector<GPUSpriteGroup*> _parts;
    std::shared_ptr<GPUAtlas> _atlasFont;
    std::array<float, 4> _data{5, 6, 7, 8};
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
