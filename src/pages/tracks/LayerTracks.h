#pragma once
// The tiles of one pack's tracks in three rows (4, 3 shifted by half a cell, 4; slot 7 stays empty) and
// the arrows to the neighbouring open packs, drawn through the page's camera so that the whole grid slides
// by `scroll`. A tap on a thumbnail selects its track (a locked one shakes and hops its lock), a horizontal
// drag pulls the grid toward a neighbour pack and, past 200 x SCALE, selects it.
#include "core/GPULayer.h"
#include "platform/tween/TweenHandle.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GPUFont;
class GPUPanel9;
class GPUSpriteGroup;
class GPUText;
class PackData;
class TrackData;

class LayerTracks : public GPULayer {
public:
    // Where a thumbnail takes its car icon: design pixels from its top-left corner, and the icon's
    // horizontal scale (-1 mirrors it to the left of x).
    struct CarPlacement {
        double x;
        double y;
        double scaleX;
    };
    // None for a thumbnail without a car icon.
    static std::optional<CarPlacement> carPlacement(const std::string& THUMBNAIL);

    // A group's resting position, kept in its params.
    struct Home {
        double x;
        double y;
    };

    struct Tile {
        TrackData* track = nullptr;
        int slot = 0;
        // Top-left corner of the tile in the grid's own coordinates.
        double x = 0;
        double y = 0;
        GPUSprite* thumbnail = nullptr;
        GPUSprite* car = nullptr;
        // Locked tracks only; its home is in its params.
        GPUSprite* lock = nullptr;
        GPUSprite* play = nullptr;
        std::vector<GPUSprite*> cups;
        GPUPanel9* plate = nullptr;
        GPUText* number = nullptr;
        // Thumbnail and car icon, with their Home in params.
        GPUSpriteGroup* groupThumbnail = nullptr;
        // Everything of the tile.
        GPUSpriteGroup* group = nullptr;
    };

    LayerTracks(PackData* PACK, std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT_DF);

    void animateIn(bool FROM_LEFT, double TIME, double DELAY);
    void animateOut(bool LEFT, double TIME, std::function<void()> CALLBACK);
    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;
    void destroy() override;

    // How far the grid's content is shifted to the left, in pixels.
    double scroll = 0;

    Signal<TrackData*> signalSelectTrack;
    Signal<PackData*> signalSelectPackNext;
    Signal<PackData*> signalSelectPackPrevious;

    const std::vector<Tile>& tiles() const { return _tiles; }
    PackData* pack() const { return _pack; }
    PackData* packNext() const { return _packNext; }
    PackData* packPrevious() const { return _packPrev; }
    GPUSprite* arrowNext() const { return _arrowNext; }
    GPUSprite* arrowPrevious() const { return _arrowPrev; }
    bool dragging() const { return _dragging; }

private:
    void buildTile(std::size_t INDEX, GPUFont* FONT);
    void setArrow(GPUSprite* ARROW, bool& SHOWN, bool SHOW);
    void pressTile(Tile& TILE);
    void releaseTile(Tile& TILE);
    void clickTile(std::size_t INDEX);
    void shake(Tile& TILE);
    void tweenScroll(double VALUE, double SECONDS, double (*EASE)(double), double DELAY = 0);

    PackData* _pack = nullptr;
    PackData* _packNext = nullptr;
    PackData* _packPrev = nullptr;
    std::vector<Tile> _tiles;
    GPUSprite* _arrowNext = nullptr;
    GPUSprite* _arrowPrev = nullptr;
    // Screen x of the press, or of the drag's start once dragging.
    double _pressX = 0;
    double _scrollStart = 0;
    int _pressed = -1;
    bool _down = false;
    bool _dragging = false;
    bool _nextShown = false;
    bool _prevShown = false;
    platform::tween::TweenHandle _outCall;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
