#include "pages/packs/LayerPacks.h"

#include "Engine.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteGroup.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/Model.h"
#include "model/PackData.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/tween/Tweens.h"
#include "sound/SoundManager.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"

#include <algorithm>
#include <cmath>

// Static, so the position outlives the layer and the next list built can enter at it.
double LayerPacks::scrollSave = 0;

namespace {

using platform::tween::Ease;
using platform::tween::TweenProperty;

constexpr int CHANNEL_TEXTS = 1;
// Three samples span two intervals: enough to even out one odd move, short enough to follow a
// change of direction.
constexpr std::size_t SAMPLES = 3;
// The press sinks the picture by this much (design pixels) over 0.2 s.
constexpr double PRESS_DROP = 10;
constexpr double PRESS_TIME = 0.2;
// A finger this far from the press (design pixels) starts a drag.
constexpr double DRAG_START = 40;
// Exponent for the drag beyond an end: 100 pixels of overshoot show as 100^0.7, about 25.
constexpr double RUBBER = 0.7;
// Content no wider than the screen: how near 0 (pixels) the spring counts as at rest.
constexpr double REST_EPSILON = 0.01;

Model* model() {
    return Engine::instance ? Engine::instance->model : nullptr;
}

// The pack's name on one line, lower-cased. The font breaks lines at both "\r" and "\n".
std::string titleOf(const PackData& PACK) {
    const std::string name = Translation::sanitize(PACK.name(), true);
    std::string line;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Drops the "\r" of a "\r\n" pair so that the pair yields one space: "a\r\nb" becomes "a
        // b".
        if (c == '\r' && i + 1 < name.size() && name[i + 1] == '\n') continue;
        line += c == '\r' || c == '\n' ? ' ' : c;
    }
    return line;
}

// The lines of a left-aligned text: each after the first starts left of where the line before it ended.
int linesOf(const GPUText& TEXT) {
    int lines = TEXT.sprites.empty() ? 0 : 1;
    for (std::size_t i = 1; i < TEXT.sprites.size(); ++i)
        lines += TEXT.sprites[i]->x() < TEXT.sprites[i - 1]->x();
    return lines;
}

// Adds to the present position instead of setting it, which keeps an offset the group already has.
void moveBy(GPUSpriteGroup& GROUP, double X, double Y) {
    GROUP.x(GROUP.x() + X);
    GROUP.y(GROUP.y() + Y);
}

} // namespace

LayerPacks::LayerPacks(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT, std::move(ATLAS_FONT), GPUManager::PROG_FONT_DF) {
    isUI = false;
    // Stays off until the entry slide is over; animateIn turns it on.
    touchable = false;
    if (GPUManager::instance) {
        // Only a raw pointer is kept, so the font has to stay registered for as long as texts are
        // being built.
        if (auto font = GPUManager::instance->getFont("fontDF")) _font = font.get();
    }
    if (!_font) debug("LayerPacks: the font \"fontDF\" is not registered; the items have no texts");
    Model* data = model();
    if (!data || !_atlas0) {
        debug("LayerPacks: no model or no atlas; the list is empty");
        return;
    }

    const double S = Engine::SCALE, W = Engine::WIDTH, H = Engine::HEIGHT;
    _gap = 50 * S;
    _barHeight = 50 * S;
    _rowHeight1 = 190 * S;
    const double G = _gap;
    // The free height is split into three equal parts: above, between and below the rows. At scale
    // 1 and height 1000 it is (1000 - 640) / 3 = 120, so the first row starts at 150 and the
    // second at 150 + 190 + 50 + 120 = 510.
    const double V = roundHalfUp((H - 30 * S - 200 * S - G - 240 * S - 120 * S) / 3);
    const double M = 100 * S;
    // Layer x counts from the middle of the screen, so a left margin of 100 on a screen 1000 wide
    // is -400.
    const double x0 = roundHalfUp(M - W / 2);
    const double top1 = roundHalfUp(30 * S) + V;
    const double top2 = top1 + 190 * S + 50 * S + V;

    // First row: every pack without a premium value; the position counts the whole list.
    double x = x0, w = 180 * S;
    bool first = true;
    for (std::size_t p = 0; p < data->packs.size(); ++p) {
        PackData& pack = *data->packs[p];
        if (pack.isPremium()) continue;
        // The step uses the width of the item just placed, so it must come before w changes below.
        if (!first) x += w + G;
        // Position 5 gets an extra gap and starts the wider items. At scale 1, with no premium
        // pack before it, item 4 stands at x0 + 920, item 5 at x0 + 920 + 180 + 50 + 50 = x0 +
        // 1200, and item 6 at x0 + 1450.
        if (p == 5) {
            x += G;
            w = 200 * S;
        }
        buildItem(pack, static_cast<int>(p), x, top1, w, _rowHeight1, true);
        first = false;
    }
    // Adding W / 2 turns the middle-based x back into a distance from the left edge. With six
    // items at scale 1 the width is 100 + 1200 + 200 + 100 = 1600; an empty row counts 0.
    _contentWidth = first ? 0 : roundHalfUp(x + W / 2 + w + M);

    // Second row: the premium packs, always open.
    x = x0;
    first = true;
    for (const auto& shared : data->packs) {
        PackData& pack = *shared;
        if (!pack.isPremium()) continue;
        if (!first) x += 270 * S + G;
        buildItem(pack, -1, x, top2, 270 * S, 220 * S, false);
        first = false;
        // The overlay layer draws one indicator dot for each of these columns.
        ++_packsColumns;
    }
    x += 270 * S + 2 * G;
    // The wider row decides how far the list scrolls. Three premium packs at scale 1 give 100 +
    // 640 + 270 + 100 + 100 = 1210.
    _contentWidth = std::max(_contentWidth, roundHalfUp(x + W / 2 + M));
}

void LayerPacks::buildItem(PackData& PACK, int POSITION, double X, double TOP, double W, double H,
                           bool FIRST_ROW) {
    const double S = Engine::SCALE;
    Item item;
    item.pack = &PACK;
    item.clickable = !(FIRST_ROW && PACK.comingSoon);
    item.panel = GPUSpriteGroup::getInstance();

    // Two dots in the gap before the item join the first packs of the chain.
    if (FIRST_ROW && POSITION >= 1 && POSITION <= 4) {
        auto dot = _atlas0->getTexture(PACK.locked ? "panelD" : "panelS");
        const double c = dot->frame.width * 0.75;
        for (double cx : {-c, -_gap + c}) {
            GPUSprite* connector = GPUSprite::getInstance(dot);
            connector->pivot(0.5);
            connector->scale(0.75);
            connector->x(cx);
            connector->y(_rowHeight1 - 25 * S);
            item.panel->addSprite(connector);
        }
    }

    item.image = GPUSprite::getInstance(_atlas0->getTexture(PACK.textureSelect));
    const double pictureHeight = item.image->frame().height;
    item.image->y(H - _barHeight - pictureHeight);
    item.image->hitMarginBottom = _barHeight;
    item.image->hitMarginTop = H - _barHeight - pictureHeight;
    item.panel->addSprite(item.image);

    if (_font) {
        const std::string title = titleOf(PACK);
        // Every title at SIZE_20: one that does not fit on one line breaks into two at a blank; only a word
        // too long for the item shrinks the title.
        item.title = _font->getText(W, H - 20 * S, title, GPUText::SIZE_20, "left", "top", true, 0, 0, 2);
        // Two lines reach below the picture's top: the title rises so that its second line ends there.
        if (linesOf(*item.title) > 1) {
            const double scale = item.title->sprites.front()->scale();
            const double over = 2 * _font->lineHeight() * scale - item.image->y();
            if (over > 0) item.title->y(item.title->y() - std::ceil(over));
        }
        item.title->setColor(GPUText::WHITE);
        item.title->setChannel(CHANNEL_TEXTS);
        item.panel->mergeGroup(item.title);
    }

    item.content = GPUSpriteGroup::getInstance();
    if (FIRST_ROW)
        buildStatusFirstRow(PACK, *item.content, W);
    else
        buildStatusSecondRow(PACK, *item.content, W);
    item.content->y(H - _barHeight);
    item.panel->mergeGroup(item.content);

    moveBy(*item.panel, X, TOP);
    item.y = item.image->y();
    // Each sprite in its own channel: the texts over every picture.
    addGroup(*item.panel, -1);
    _items.push_back(item);
}

void LayerPacks::buildStatusFirstRow(PackData& PACK, GPUSpriteGroup& CONTENT, double W) {
    const double S = Engine::SCALE, h = _barHeight;
    CONTENT.mergeGroup(GPUPanel9::getInstance(_atlas0->getTexture(PACK.locked ? "panelDD" : "panelDS"), W, h),
                       true);
    // The order decides which text wins: a locked bonus pack shows the missing trophies even if it
    // is social too. Unlocked packs skip all three locked cases and show their progress.
    if (PACK.bonus && PACK.locked) {
        // With 30 required and 12 won the text asks for 18; without a model the full 30 is shown.
        const int missing = PACK.bonusTrophiesRequired - (model() ? model()->getTrophiesCount() : 0);
        statusText(CONTENT, Translation::insertNumber(Translation::PACKS_GET_MORE_TROPHIES, missing), 4 * S,
                   0, W - 8 * S, h, GPUText::SIZE_13, GPUText::BLUE);
    } else if (PACK.social && PACK.locked) {
        GPUSprite* icon = statusIcon(CONTENT, "facebook", 10 * S);
        const double left = icon->right();
        statusText(CONTENT, Translation::PACKS_SIGN_IN, left, 0, W - left, h, GPUText::SIZE_13,
                   GPUText::BLUE);
    } else if (PACK.locked) {
        const double iconWidth = statusIcon(CONTENT, "lock", 10 * S)->width();
        // The text box begins 4 after the icon and ends 4 before the bar's edge. At scale 1, width
        // 180 and an icon 26 wide, it runs from 40 to 176.
        statusText(CONTENT, Translation::PACKS_LOCKED, 10 * S + iconWidth + 4 * S, 0,
                   W - 10 * S - iconWidth - 8 * S, h, GPUText::SIZE_13, GPUText::BLUE);
    } else if (PACK.trophies == PACK.trophiesMax) {
        statusText(CONTENT, Translation::PACKS_COMPLETED, 0, 2 * S, W, h, GPUText::SIZE_13, GPUText::GREEN);
    } else {
        const double iconWidth = statusIcon(CONTENT, "cup", 10 * S)->width();
        statusText(CONTENT, std::to_string(PACK.trophies) + "/" + std::to_string(PACK.trophiesMax),
                   10 * S + iconWidth + 4 * S, 0, W - 10 * S - iconWidth - 8 * S, h, GPUText::SIZE_20,
                   GPUText::GREEN);
    }
}

// Does not look at the locked flag: a premium pack shows either its completion or its trophy
// count.
void LayerPacks::buildStatusSecondRow(PackData& PACK, GPUSpriteGroup& CONTENT, double W) {
    const double S = Engine::SCALE, h = _barHeight;
    CONTENT.mergeGroup(GPUPanel9::getInstance(_atlas0->getTexture("panelDS"), W, h), true);
    if (PACK.trophies == PACK.trophiesMax) {
        statusText(CONTENT, Translation::PACKS_COMPLETED, 0, 0, W, h, GPUText::SIZE_13, GPUText::GREEN);
        return;
    }
    const double left = statusIcon(CONTENT, "cup", 14 * S)->right();
    statusText(CONTENT, std::to_string(PACK.trophies) + "/" + std::to_string(PACK.trophiesMax), left, 0,
               W - left, h, GPUText::SIZE_20, GPUText::GREEN, S == 0.5 ? 1 : 0);
}

// Centres the icon in the bar's height and returns it, so that the caller can place the text to
// its right.
GPUSprite* LayerPacks::statusIcon(GPUSpriteGroup& CONTENT, const std::string& NAME, double X) {
    GPUSprite* icon = GPUSprite::getInstance(_atlas0->getTexture(NAME));
    icon->x(X);
    icon->y((_barHeight - icon->frame().height) / 2);
    CONTENT.addSprite(icon);
    return icon;
}

void LayerPacks::statusText(GPUSpriteGroup& CONTENT, const std::string& TEXT, double X, double Y, double W,
                            double H, double SIZE, int COLOR, int KERNING) {
    // Without the font the bar keeps its panel and icon.
    if (!_font) return;
    GPUText* text = _font->getText(W, H, TEXT, SIZE, "center", "center", true, KERNING);
    text->setColor(COLOR);
    // The text is laid out in a box at the origin first, then the finished group is shifted into
    // the bar.
    moveBy(*text, X, Y);
    text->setChannel(CHANNEL_TEXTS);
    CONTENT.mergeGroup(text, true);
}

// Null without a platform; callers then set the end state at once instead of animating.
platform::tween::Tweens* LayerPacks::tweens() const {
    platform::Platform* host = platform::Platform::instance();
    return host ? &host->tweens() : nullptr;
}

double LayerPacks::maxScroll() const {
    return std::max(0.0, _contentWidth - Engine::WIDTH);
}

double LayerPacks::scrollPercent() const {
    const double max = maxScroll();
    if (max <= 0) return 0;
    // Scroll runs past both ends while the list is pulled or springs back, hence the clamp. The
    // test above avoids a division by zero.
    return std::clamp(scroll / max, 0.0, 1.0);
}

double LayerPacks::sampleSpeed() const {
    if (_pos.size() < 2) return 0;
    const double dt = _time.back() - _time.front();
    // Moves delivered within one millisecond (the desktop mouse) carry no speed.
    if (dt <= 0) return 0;
    // Pixels per millisecond become pixels per sixtieth of a second, the unit step works in: 30
    // pixels in 25 ms give 20. Positive means the finger moves right, which lowers scroll.
    return (_pos.back() - _pos.front()) / dt * 1000 / 60;
}

void LayerPacks::movePicture(Item& ITEM, double Y) {
    platform::tween::Tweens* all = tweens();
    GPUSprite* image = ITEM.image;
    if (!all) {
        image->y(Y);
        return;
    }
    // The tween holds the raw sprite pointer, so destroy has to kill it before the sprite goes.
    all->to(image, PRESS_TIME,
            {{TweenProperty{[image] { return image->y(); }, [image](double VALUE) { image->y(VALUE); }}, Y}});
}

bool LayerPacks::onTouch(const std::string& PHASE, double X, double Y, int, bool PRIMARY_TOUCH, int) {
    if (!PRIMARY_TOUCH || _destroyed) return false;
    // A tap may replace the page and drop the last reference to this layer: hold it through the touch.
    const std::shared_ptr<GPULayer> hold = weak_from_this().lock();
    const double S = Engine::SCALE;
    // Hit tests in layer x; the drag follows screen x, which the scroll does not feed back into.
    const double layerX = X + scroll - Engine::WIDTH / 2.0;
    if (PHASE == "mouseDown") {
        _pointPress = X;
        _pressed = nullptr;
        for (Item& item : _items) {
            if (item.clickable && item.image->hitTest(layerX, Y)) {
                _pressed = &item;
                movePicture(item, item.y + PRESS_DROP * S);
                break;
            }
        }
    } else if (PHASE == "mouseMove") {
        // A press becomes a drag either after 40 design pixels or as soon as the finger leaves the
        // pressed picture, whichever comes first.
        if (!_drag && (std::abs(X - _pointPress) >= DRAG_START * S ||
                       (_pressed && !_pressed->image->hitTest(layerX, Y)))) {
            // The drag is measured from here, not from the first contact; otherwise the list would
            // jump by the distance already covered.
            _pointPress = X;
            _pointStart = scroll;
            _drag = true;
            _doStep = true;
            if (_pressed) {
                // The picture rises again and the press is forgotten, so lifting the finger later
                // is no tap.
                movePicture(*_pressed, _pressed->y);
                _pressed = nullptr;
            }
        }
        // Moves are recorded before the drag begins as well, so a quick flick has samples when it
        // is released.
        _pos.push_back(X);
        _time.push_back(static_cast<double>(platform::Clock::getTimer()));
        if (_pos.size() > SAMPLES) {
            _pos.erase(_pos.begin());
            _time.erase(_time.begin());
        }
        _speed = sampleSpeed();
    } else if (PHASE == "mouseUp") {
        if (!_drag) {
            if (Item* pressed = _pressed) {
                _pressed = nullptr;
                movePicture(*pressed, pressed->y);
                // The page may replace itself here: nothing of this layer is touched after the tap.
                tap(*pressed);
            }
        } else {
            _drag = false;
            // The speed at release is what step coasts with from now on.
            _speed = sampleSpeed();
        }
    }
    return false;
}

void LayerPacks::tap(const Item& ITEM) {
    if (Engine::instance && Engine::instance->sounds) Engine::instance->sounds->play("click0");
    scrollSave = scroll;
    Model* data = model();
    // Looks the pack up by id again, so listeners get the model's present object, and nothing is
    // sent if it has gone.
    PackData* pack = data ? data->getPack(ITEM.pack->id) : nullptr;
    if (!pack) return;
    // A locked social pack still goes through, since its bar asks the player to sign in. Other
    // locked packs only play the click and save the scroll.
    if (pack->locked && !pack->social) return;
    signalPackSelect.dispatch(pack);
}

// One motion step, in this order: detect rest, follow a drag, otherwise adjust the speed and apply
// it.
void LayerPacks::step() {
    if (!_doStep || _destroyed) return;
    const double max = maxScroll();
    if (!_drag && std::abs(_speed) < 0.001) {
        if (scroll >= 0 && scroll <= max && max > 0) {
            // The step that finds the list at rest still runs; later ones do nothing.
            _doStep = false;
        } else if (max <= 0 && std::abs(scroll) < REST_EPSILON) {
            // Content no wider than the screen rests only at 0, which the spring reaches only in the limit.
            _doStep = false;
            scroll = 0;
            return;
        }
    }
    if (_drag) {
        const double newest = _pos.empty() ? _pointPress : _pos.back();
        // A finger moving right lowers scroll. From a start of 50, a move of 150 gives r = -100,
        // which is outside the range and shows as about -25.
        const double r = _pointStart - (newest - _pointPress);
        if (r < 0)
            scroll = -std::pow(-r, RUBBER);
        else if (r > max)
            scroll = max + std::pow(r - max, RUBBER);
        else
            scroll = r;
        return;
    }
    if (scroll < 0) {
        // A speed above 1 still carries the list outward and is braked hard. Otherwise the speed
        // eases toward a tenth of the overshoot: at scroll -100 and speed 0 it becomes -2, and
        // scroll moves to -98.
        if (_speed > 1)
            _speed *= 0.45;
        else
            _speed += (0.1 * scroll - _speed) * 0.2;
    } else if (scroll > max) {
        // The same spring mirrored: here a negative speed leads outward.
        if (_speed < -1)
            _speed *= 0.45;
        else
            _speed += (0.1 * (scroll - max) - _speed) * 0.2;
    } else {
        // Friction while coasting: a release at 20 pixels per step travels about 180 more pixels
        // if no end is reached.
        _speed *= 0.9;
    }
    scroll -= _speed;
}

void LayerPacks::animateIn(bool FROM_LEFT, double TIME, double DELAY) {
    // A tap while the list sprang back beyond an end saved a scroll outside the range: enter at the end.
    const double target = std::clamp(scrollSave, 0.0, maxScroll());
    // Both starts lie off screen. For content 1600 wide on a screen of 1000, 2600 puts the
    // content's right edge at screen x -1000, and -1000 puts its left edge at 1000.
    scroll = FROM_LEFT ? _contentWidth + Engine::WIDTH : -Engine::WIDTH;
    platform::tween::Tweens* all = tweens();
    if (!all) {
        scroll = target;
        touchable = true;
        return;
    }
    all->to(&scroll, TIME, {{TweenProperty::of(scroll), target}}, {.delay = DELAY, .ease = &Ease::quadInOut});
    if (!_delayTween.empty()) all->kill(_delayTween);
    // Counted in frames, one past the slide's end, so a finger cannot start a drag while the tween
    // still writes scroll.
    _delayTween = all->delayedCall(
        roundHalfUp((DELAY + TIME) * platform::tween::Tweens::FRAMES_PER_SECOND) + 1,
        [this] {
            _delayTween = {};
            if (!_destroyed) touchable = true;
        },
        true, this);
}

void LayerPacks::animateOut(double TIME, bool LEFT, std::function<void()> CALLBACK) {
    // With all three flags off neither the finger nor step changes scroll, which leaves it to the
    // exit tween.
    touchable = false;
    _doStep = false;
    _drag = false;
    platform::tween::Tweens* all = tweens();
    if (!all) {
        scroll = LEFT ? _contentWidth + Engine::WIDTH : -Engine::WIDTH;
        // Runs inside this call, so the caller has to expect its callback before animateOut
        // returns.
        if (CALLBACK) CALLBACK();
        return;
    }
    if (!_delayTween.empty()) {
        // A pending entry call would otherwise make the layer touchable again during the exit.
        all->kill(_delayTween);
        _delayTween = {};
    }
    // Replaces the running slide, whose completion then never runs.
    all->to(&scroll, TIME,
            {{TweenProperty::of(scroll), LEFT ? _contentWidth + Engine::WIDTH : -Engine::WIDTH}},
            {.ease = &Ease::quadInOut, .onComplete = std::move(CALLBACK)});
}

void LayerPacks::destroy() {
    if (_destroyed) return;
    // Tweens go first: they write to scroll and to the sprites through plain pointers.
    if (platform::tween::Tweens* all = tweens()) {
        all->killTweensOf(&scroll);
        for (const Item& item : _items)
            all->killTweensOf(item.image);
    }
    // The sprites go back with the base layer; the groups only forget them.
    for (Item& item : _items) {
        if (item.title) item.title->dispose();
        if (item.content) item.content->dispose();
        if (item.panel) item.panel->dispose();
    }
    _items.clear();
    // It pointed into the vector just cleared.
    _pressed = nullptr;
    _pos.clear();
    _time.clear();
    signalPackSelect.removeAll();
    GPULayer::destroy();
}
