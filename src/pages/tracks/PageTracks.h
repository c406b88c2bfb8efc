#pragma once
// The track grid of one pack (page "tracks"): the tiles and neighbour arrows of LayerTracks, which slides
// through the page's camera, under the header of LayerTracksUI. A tap on an open track opens its race, a
// swipe the neighbouring open pack's grid, back the pack list; each leaves with one slide and one page
// change.
#include "pages/PageBase.h"

#include <functional>
#include <memory>

class LayerTracks;
class LayerTracksUI;
class PackData;
class TrackData;

class PageTracks : public PageBase {
public:
    static constexpr const char* ID = "tracks";
    // Seconds of the grid's slides.
    static constexpr double SLIDE_TIME = 0.4;

    // ANIMATE_IN_LEFT: the grid enters from the left, else from the right.
    PageTracks(int PACK_ID, bool ANIMATE_IN_LEFT);

    void init(std::function<void()> ON_COMPLETE = nullptr) override;
    void step() override;
    void backButtonPressed(const platform::KeyEvent& EVENT) override;
    void destroy() override;

    int packId() const { return _packId; }
    bool animateInLeft() const { return _animateInLeft; }
    // A slide out toward the next page has begun.
    bool leaving() const { return _leaving; }

    std::shared_ptr<LayerTracks> layerTracks;
    std::shared_ptr<LayerTracksUI> layerTracksUI;

private:
    void onLoaded();
    void onTracksData();
    void onSelectTrack(TrackData* TRACK);
    void onSelectPack(PackData* PACK, bool NEXT);
    void onMenu();
    // Starts the one way out: both layers leave, then OPEN makes the next page. False when one has begun.
    bool leave(bool LEFT, std::function<std::shared_ptr<PageBase>()> OPEN);
    void winTracksUpTo(TrackData* TRACK);

    int _packId;
    bool _animateInLeft;
    bool _loaded = false;
    bool _leaving = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
