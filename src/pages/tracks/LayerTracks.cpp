/*
 * Shows one pack's tracks as a grid of tiles that can be tapped or dragged sideways. The
 * constructor looks up the nearest open pack on either side and builds the tiles; animateIn slides
 * the grid into view and then makes it touchable. A single scroll value carries the slides, the
 * drag and the spring-back, so a new movement has to replace the one before. onTouch settles each
 * press as a tap or a drag and reports the result by signal, leaving the page change to the
 * listeners. Tweens and delayed calls hold _alive, which destroy drops first.
 */
#include "pages/tracks/LayerTracks.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteGroup.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/CarData.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "model/TrackData.h"
#include "pages/tracks/GridTweens.h"
#include "platform/tween/Ease.h"
#include "sound/SoundManager.h"
#include "utils/Rounding.h"

#include <cmath>
#include <map>

using platform::tween::Ease;
namespace gt = grid_tweens;

namespace {

constexpr int COLUMNS = 4;
// The second row's last cell: the pack's eighth track goes on to the third row.
constexpr int EMPTY_SLOT = 7;

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

// The resting position saved in params, which stays the same while a tween moves the group. The
// pointer form of any_cast gives null for another type, and then the current position is used.
LayerTracks::Home homeOf(const GPUSpriteGroup* GROUP) {
    if (const auto* home = std::any_cast<LayerTracks::Home>(&GROUP->params)) return *home;
    return {GROUP->x(), GROUP->y()};
}

} // namespace

// Looked up by the thumbnail's texture name. Offsets are in unscaled units from the thumbnail's
// origin and the third value is the x scale: "0_2" puts the car at 94, 84 times Engine::SCALE,
// mirrored. An unknown name gives no value, and the tile is built without a car.
std::optional<LayerTracks::CarPlacement> LayerTracks::carPlacement(const std::string& THUMBNAIL) {
    static const std::map<std::string, CarPlacement> TABLE = {
        {"0_0", {36, 85, 1}},  {"0_1", {30, 54, 1}},  {"0_2", {94, 84, -1}}, {"1_0", {20, 72, 1}},
        {"1_1", {90, 88, -1}}, {"1_2", {-2, 82, 1}},  {"2_0", {14, 74, 1}},  {"2_1", {128, 66, -1}},
        {"2_2", {42, 88, 1}},  {"3_0", {42, 84, 1}},  {"3_1", {40, 88, 1}},  {"3_2", {88, 88, -1}},
        {"4_0", {44, 88, 1}},  {"4_1", {68, 70, -1}}, {"4_2", {16, 74, 1}},  {"5_0", {14, 74, 1}},
        {"5_1", {14, 74, 1}},  {"5_2", {90, 54, -1}}, {"6_0", {20, 78, 1}},  {"6_1", {26, 78, 1}},
        {"6_2", {80, 86, -1}}, {"7_0", {88, 88, -1}}, {"7_1", {90, 82, -1}}, {"7_2", {20, 70, 1}},
        {"8_0", {80, 66, 1}},  {"8_1", {6, 68, 1}},   {"8_2", {26, 72, 1}},  {"9_0", {80, 66, 1}},
        {"9_1", {6, 68, 1}},   {"9_2", {26, 72, 1}},
    };
    auto found = TABLE.find(THUMBNAIL);
    if (found == TABLE.end()) return std::nullopt;
    return found->second;
}

LayerTracks::LayerTracks(PackData* PACK, std::shared_ptr<GPUAtlas> ATLAS,
                         std::shared_ptr<GPUAtlas> ATLAS_FONT_DF)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT, std::move(ATLAS_FONT_DF),
               GPUManager::PROG_FONT_DF),
      _pack(PACK) {
    touchable = false;
    // Parked a full width away until animateIn sets the starting side.
    scroll = Engine::WIDTH;
    // Leaving here keeps the tile list empty and the arrows null; setArrow and destroy test for
    // that.
    if (!_pack || !_atlas0) {
        debug("LayerTracks: no pack or no atlas; the grid stays empty");
        return;
    }
    // A side without an open pack stays null, and onTouch then holds the drag at 0 in that
    // direction.
    if (Model* m = model()) {
        // Locked packs in between are skipped: the swipe goes to the nearest pack the player can open.
        for (PackData* p = m->getPackNext(_pack->id); p; p = m->getPackNext(p->id))
            if (!p->locked) {
                _packNext = p;
                break;
            }
        for (PackData* p = m->getPackPrevious(_pack->id); p; p = m->getPackPrevious(p->id))
            if (!p->locked) {
                _packPrev = p;
                break;
            }
    }

    // Drawn first: below the tiles, and only in view while the grid is pulled aside.
    _arrowNext = GPUSprite::getInstance(_atlas0->getTexture("btnForward"));
    _arrowPrev = GPUSprite::getInstance(_atlas0->getTexture("btnForward"));
    // A mirror, not a negative scale: the show and hide tweens set the scale.
    _arrowPrev->flipX(true);
    for (GPUSprite* arrow : {_arrowNext, _arrowPrev}) {
        arrow->pivot(0.5);
        arrow->scale(0);
        arrow->y(roundHalfUp(Engine::HEIGHT / 2.0));
    }
    // With the pivot in the middle, half a width past the edge puts the arrow's near side on the
    // screen edge at scroll 0.
    _arrowNext->x(roundHalfUp(Engine::WIDTH + _arrowNext->frame().width / 2));
    _arrowPrev->x(roundHalfUp(-_arrowPrev->frame().width / 2));
    addChild(_arrowNext);
    addChild(_arrowPrev);

    GPUFont* font = nullptr;
    if (GPUManager::instance)
        if (auto registered = GPUManager::instance->getFont("fontDF")) font = registered.get();
    if (!font) debug("LayerTracks: no font \"fontDF\"; the tiles have no numbers");
    // Sized once up front, so buildTile can fill each tile in place by its index.
    _tiles.resize(_pack->tracks.size());
    for (std::size_t i = 0; i < _tiles.size(); ++i)
        buildTile(i, font);
}

void LayerTracks::buildTile(std::size_t INDEX, GPUFont* FONT) {
    const double S = Engine::SCALE;
    const int w = static_cast<int>(130 * S), h = w;
    // With S 1 and a stage 800 wide, w is 130 and gapX is 65. Column 0 starts at 42.5, rounded to
    // 43, and at 140 in the odd row, which is shifted by half a cell. Column 3 of that row would
    // end at 855, past the stage; that cell is EMPTY_SLOT.
    const double gapX = (Engine::WIDTH - 20 * S - 4 * w) / 4;
    // Three rows and four equal gaps share the height left after 70 S above and 90 S below.
    const double gapY = (Engine::HEIGHT - 70 * S - 90 * S - 3 * h) / 4;
    Tile& tile = _tiles[INDEX];
    tile.track = _pack->tracks[INDEX];
    const bool locked = tile.track->locked;
    // Index 6 stays in slot 6, row 1 column 2; index 7 moves on to slot 8, row 2 column 0.
    tile.slot = static_cast<int>(INDEX) < EMPTY_SLOT ? static_cast<int>(INDEX) : static_cast<int>(INDEX) + 1;
    const int row = tile.slot / COLUMNS, column = tile.slot % COLUMNS;
    tile.x = roundHalfUp(10 * S + gapX / 2 + (column + (row % 2) * 0.5) * (w + gapX));
    tile.y = roundHalfUp(70 * S + gapY + row * (h + gapY));
    tile.group = GPUSpriteGroup::getInstance();

    if (FONT) {
        tile.number =
            FONT->getText(w, 100 * S, std::to_string(INDEX + 1), GPUText::SIZE_26, "left", "top", true);
        tile.number->setColor(GPUText::WHITE);
        tile.number->x(tile.x);
        tile.number->y(tile.y - 8 * S);
        tile.group->mergeGroup(tile.number);
    }

    // Picture and car are joined before the group is moved, so the car's offset counts from the
    // picture and both move together when pressed or shaken.
    tile.groupThumbnail = GPUSpriteGroup::getInstance();
    tile.thumbnail = GPUSprite::getInstance(_atlas0->getTexture(tile.track->selectorTexture));
    // The plate under the picture counts as part of it for a finger.
    tile.thumbnail->hitMarginBottom = 30 * S;
    tile.groupThumbnail->addSprite(tile.thumbnail);
    addChild(tile.thumbnail);
    if (auto place = carPlacement(tile.track->selectorTexture)) {
        // A track without car data asks for the picture of id 0.
        const std::string car = "car_" + std::to_string(tile.track->car ? tile.track->car->id : 0);
        tile.car = GPUSprite::getInstance(_atlas0->getTexture(car));
        tile.car->x(place->x * S);
        tile.car->y(place->y * S);
        tile.car->scaleX(place->scaleX);
        tile.groupThumbnail->addSprite(tile.car);
        addChild(tile.car);
    }
    tile.groupThumbnail->x(tile.x);
    tile.groupThumbnail->y(tile.y - 42 * S);
    // Saved once the group is in its final place: pressing, releasing and shaking all return to
    // this point.
    tile.groupThumbnail->params = Home{tile.groupThumbnail->x(), tile.groupThumbnail->y()};
    tile.group->mergeGroup(tile.groupThumbnail);

    const int plateH = static_cast<int>(48 * S);
    const double plateTop = tile.y + h - plateH;
    tile.plate = GPUPanel9::getInstance(_atlas0->getTexture(locked ? "panelDD" : "panelDS"), w, plateH);
    tile.plate->x(tile.x);
    tile.plate->y(plateTop);
    addGroup(*tile.plate);
    tile.group->mergeGroup(tile.plate);

    Model* m = model();
    // Compared by address, so the mark appears only if the model remembers the very object the
    // pack lists.
    if (!locked && m && m->lastTrackPlayed == tile.track) {
        tile.play = GPUSprite::getInstance(_atlas0->getTexture("play"));
        tile.play->pivotX(1);
        tile.play->pivotY(1);
        tile.play->x(tile.x + w + 2 * S);
        tile.play->y(plateTop);
        tile.group->addSprite(addChild(tile.play));
    }
    if (!locked) {
        // Centres lie at 25, 65 and 105 S, which leaves 25 S at each end of a tile 130 S wide.
        // With 2 trophies the first two cups are full and the third is empty.
        for (int j = 0; j < 3; ++j) {
            GPUSprite* cup =
                GPUSprite::getInstance(_atlas0->getTexture(j < tile.track->trophies ? "cup" : "cupEmpty"));
            cup->pivot(0.5);
            cup->scale(0.9);
            cup->x(roundHalfUp(tile.x + (25 + 40 * j) * S));
            cup->y(roundHalfUp(plateTop + plateH / 2.0));
            tile.cups.push_back(cup);
            tile.group->addSprite(addChild(cup));
        }
    } else {
        tile.lock = GPUSprite::getInstance(_atlas0->getTexture("lock"));
        tile.lock->pivot(0.5);
        tile.lock->x(roundHalfUp(tile.x + w / 2.0));
        tile.lock->y(roundHalfUp(plateTop + plateH / 2.0));
        // shake reads this with the throwing form of any_cast, so every lock needs its Home.
        tile.lock->params = Home{tile.lock->x(), tile.lock->y()};
        tile.group->addSprite(addChild(tile.lock));
    }
    // Above everything else of the layer.
    if (tile.number) addGroup(*tile.number, 1);
}

// A grid point appears at its x minus scroll, so a scroll of WIDTH holds the grid one width to the
// left and the tween to 0 brings it in.
void LayerTracks::animateIn(bool FROM_LEFT, double TIME, double DELAY) {
    scroll = FROM_LEFT ? Engine::WIDTH : -Engine::WIDTH;
    tweenScroll(0, TIME, &Ease::quadInOut, DELAY);
    // An earlier entry's call is dropped first. The new one counts frames at 60 a second plus one:
    // a TIME of 0.4 without delay enables touch after 25 frames.
    gt::kill(_delayTween);
    _delayTween = gt::delayedFrames(
        roundHalfUp((DELAY + TIME) * 60) + 1, [this] { touchable = true; }, _alive);
}

void LayerTracks::animateOut(bool LEFT, double TIME, std::function<void()> CALLBACK) {
    touchable = false;
    // An entry still waiting would otherwise turn touch back on during the exit.
    gt::kill(_delayTween);
    tweenScroll(LEFT ? Engine::WIDTH : -Engine::WIDTH, TIME, &Ease::quadInOut);
    // Only the latest exit reports back; the callback of an earlier one still pending is dropped.
    // It also never runs if the layer is destroyed first.
    gt::kill(_outCall);
    _outCall = gt::delayedFrames(
        roundHalfUp(TIME * 60) + 1,
        [CALLBACK = std::move(CALLBACK)] {
            if (CALLBACK) CALLBACK();
        },
        _alive);
}

// The address of scroll is the tween's target, which is what lets killTweensOf(&scroll) stop it.
// Overwriting is left on, so a new movement ends the previous one.
void LayerTracks::tweenScroll(double VALUE, double SECONDS, double (*EASE)(double), double DELAY) {
    gt::to(&scroll, platform::tween::TweenProperty::of(scroll), VALUE, SECONDS, EASE, _alive, DELAY);
}

// Called on every move of a drag, so it acts only when the state changes; otherwise the tween
// would restart with each event.
void LayerTracks::setArrow(GPUSprite* ARROW, bool& SHOWN, bool SHOW) {
    if (!ARROW || SHOWN == SHOW) return;
    SHOWN = SHOW;
    if (SHOW)
        gt::to(ARROW, gt::scale(ARROW), 1, 0.2, &Ease::backOut, _alive);
    else
        gt::to(ARROW, gt::scale(ARROW), 0, 0.1, &Ease::quadInOut, _alive);
}

// Only the picture group sinks, by 10 S, while the plate stays. The target counts from the home
// position, so quick repeated presses do not add up.
void LayerTracks::pressTile(Tile& TILE) {
    if (TILE.track->locked) return;
    gt::to(TILE.groupThumbnail, gt::y(TILE.groupThumbnail),
           homeOf(TILE.groupThumbnail).y + 10 * Engine::SCALE, 0.2, Ease::DEFAULT, _alive);
}

void LayerTracks::releaseTile(Tile& TILE) {
    if (TILE.track->locked) return;
    gt::to(TILE.groupThumbnail, gt::y(TILE.groupThumbnail), homeOf(TILE.groupThumbnail).y, 0.2, Ease::DEFAULT,
           _alive);
}

// A press begins as a possible tap. It becomes a drag once the finger has travelled 40 S or left
// the pressed thumbnail, and from then on it cannot click a tile.
bool LayerTracks::onTouch(const std::string& PHASE, double X, double Y, int, bool PRIMARY_TOUCH, int) {
    // The grid never takes a touch for itself: the layers below see it too.
    if (!PRIMARY_TOUCH || _destroyed) return false;
    const double S = Engine::SCALE;
    // Hit tests in the grid's own coordinates; the drag counts in screen x, which the scroll does not move.
    const double gridX = X + scroll;
    if (PHASE == "mouseDown") {
        _down = true;
        _dragging = false;
        _pressX = X;
        _pressed = -1;
        // The first tile hit wins. A press between tiles leaves _pressed at -1 and can still
        // become a drag by distance.
        for (std::size_t i = 0; i < _tiles.size(); ++i)
            if (_tiles[i].thumbnail->hitTest(gridX, Y)) {
                _pressed = static_cast<int>(i);
                pressTile(_tiles[i]);
                break;
            }
    } else if (PHASE == "mouseMove") {
        if (!_down) return false;
        if (!_dragging) {
            const bool left = _pressed >= 0 && !_tiles[_pressed].thumbnail->hitTest(gridX, Y);
            if (std::abs(X - _pressX) >= 40 * S || left) {
                _dragging = true;
                // Counting restarts here, so the grid does not jump by the distance already
                // travelled.
                _pressX = X;
                _scrollStart = scroll;
                // The spring-back of an earlier drag would pull against the finger.
                gt::killTweensOf(&scroll);
                if (_pressed >= 0) releaseTile(_tiles[_pressed]);
                _pressed = -1;
            }
        }
        if (_dragging) {
            const double moved = X - _pressX;
            // With S 1 and a start at scroll 0, a move of -150 gives scroll 150 if there is a next
            // pack and 0 if there is none. Beyond 200 the grid stops following the finger.
            scroll = std::clamp(_scrollStart - moved, _packPrev ? -200 * S : 0.0, _packNext ? 200 * S : 0.0);
            setArrow(_arrowPrev, _prevShown, moved > 100 * S);
            setArrow(_arrowNext, _nextShown, moved < -100 * S);
        }
    } else if (PHASE == "mouseUp") {
        // A release whose press never reached this layer is ignored.
        if (!_down) return false;
        _down = false;
        // Started before any signal goes out, so a slide begun by a listener replaces this one and
        // not the reverse.
        tweenScroll(0, 0.3, &Ease::quadOut);
        if (!_dragging) {
            const int pressed = _pressed;
            _pressed = -1;
            if (pressed >= 0) {
                releaseTile(_tiles[pressed]);
                clickTile(static_cast<std::size_t>(pressed));
            }
        } else {
            _dragging = false;
            // Both flags are forced to shown so that setArrow does not return early and the hiding
            // tween starts in every case.
            _prevShown = _nextShown = true;
            setArrow(_arrowPrev, _prevShown, false);
            setArrow(_arrowNext, _nextShown, false);
            // Measured from where the drag began, not from the press, and exactly 200 S is not yet
            // enough to change packs.
            const double moved = X - _pressX;
            if (moved > 200 * S && _packPrev)
                signalSelectPackPrevious.dispatch(_packPrev);
            else if (moved < -200 * S && _packNext)
                signalSelectPackNext.dispatch(_packNext);
        }
    }
    return false;
}

// The signal goes out for a locked track too, after the shake, so listeners have to test the lock
// themselves.
void LayerTracks::clickTile(std::size_t INDEX) {
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->play("click0");
    Tile& tile = _tiles[INDEX];
    // With the developer aid on, the page answers a locked tile by winning the tracks up to it instead.
    if (tile.track->locked && !Model::DEBUG) shake(tile);
    // The model's own object with this id is preferred; the pack's entry serves when there is no
    // model or no match.
    TrackData* track = tile.track;
    if (Model* m = model())
        if (TrackData* known = m->getTrack(track->id)) track = known;
    signalSelectTrack.dispatch(track);
}

void LayerTracks::shake(Tile& TILE) {
    const double S = Engine::SCALE;
    GPUSpriteGroup* group = TILE.groupThumbnail;
    const double home = homeOf(group).x;
    // The first swing ends a shake still running; the rest run beside it.
    gt::to(group, gt::x(group), home + 5 * S, 0.03, &Ease::linear, _alive);
    // The swings start at 0.03, 0.09, 0.15, 0.21 and 0.27 s, each as the one before ends, and the
    // final 0 has the picture home at 0.33 s.
    const double swings[] = {-5, 5, -5, 5, 0};
    for (int k = 0; k < 5; ++k)
        gt::to(group, gt::x(group), home + swings[k] * S, 0.06, &Ease::linear, _alive, 0.03 + 0.06 * k,
               false);
    if (GPUSprite* lock = TILE.lock) {
        // The lock rises for 0.3 s, and the fall is delayed by the same time so that it begins at
        // the top.
        const double homeY = std::any_cast<Home>(lock->params).y;
        // From its home, not from where a hop in progress has it, so taps in a row cannot lift it away.
        gt::to(lock, gt::y(lock), homeY - 50 * S, 0.3, &Ease::quadOut, _alive);
        gt::to(lock, gt::y(lock), homeY, 0.8, &Ease::bounceOut, _alive, 0.3, false);
    }
}

void LayerTracks::destroy() {
    if (_destroyed) return;
    _alive.reset();
    gt::kill(_outCall);
    gt::killTweensOf(&scroll);
    // Tweens point straight at sprites and groups, so they are ended before those return to their
    // pools, where another owner could receive them.
    for (GPUSprite* arrow : {_arrowNext, _arrowPrev})
        if (arrow) gt::killTweensOf(arrow);
    for (Tile& tile : _tiles) {
        if (tile.groupThumbnail) gt::killTweensOf(tile.groupThumbnail);
        if (tile.lock) gt::killTweensOf(tile.lock);
    }
    signalSelectTrack.removeAll();
    signalSelectPackNext.removeAll();
    signalSelectPackPrevious.removeAll();
    // The layer sends every sprite back to its pool; the groups go back to theirs without them.
    GPULayer::destroy();
    for (Tile& tile : _tiles) {
        if (tile.number) tile.number->dispose();
        if (tile.plate) tile.plate->dispose();
        if (tile.groupThumbnail) tile.groupThumbnail->dispose();
        if (tile.group) tile.group->dispose();
    }
    // The tiles hold plain pointers to objects that now belong to the pools, so none are kept.
    _tiles.clear();
    _arrowNext = _arrowPrev = nullptr;
}
