/*
 * Builds the header's button, texts and panel in the constructor, then slides them in and out on
 * request. The constructor can stop early, without an atlas, a font or a pack, so the later
 * methods test the members they use for null. The time panel, its text and its label move as one
 * through `_groupTime`. The button's callback and the tweens are handed `_alive`, which destroy()
 * drops before it takes anything apart.
 */
#include "pages/tracks/LayerTracksUI.h"

#include "Engine.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteGroup.h"
#include "core/GPUText.h"
#include "debug.h"
#include "model/PackData.h"
#include "pages/GPUSpriteButton.h"
#include "pages/tracks/GridTweens.h"
#include "platform/tween/Ease.h"
#include "translations/Translation.h"
#include "utils/Rounding.h"
#include "utils/UtilsNumber.h"

using platform::tween::Ease;
namespace gt = grid_tweens;

std::string LayerTracksUI::timeText(const PackData& PACK) {
    // The completed count must equal the number of tracks, and totalTime() must not be -1. With 10
    // of 11 tracks completed the result is empty, and the constructor then shows the request text.
    if (PACK.tracksCompleted != static_cast<int>(PACK.tracks.size()) || PACK.totalTime() == -1) return "";
    return UtilsNumber::toTimeString(toInt32(static_cast<std::int64_t>(PACK.totalTime())));
}

LayerTracksUI::LayerTracksUI(PackData* PACK, std::shared_ptr<GPUAtlas> ATLAS,
                             std::shared_ptr<GPUAtlas> ATLAS_FONT_DF)
    : GPULayer(std::move(ATLAS), GPUManager::PROG_DEFAULT, std::move(ATLAS_FONT_DF),
               GPUManager::PROG_FONT_DF) {
    isUI = true;
    touchable = false;
    if (!_atlas0) {
        debug("LayerTracksUI: no atlas; the header stays empty");
        return;
    }
    const double S = Engine::SCALE;
    const double W = Engine::WIDTH;
    const int h44 = static_cast<int>(44 * S);

    // The button's callback holds `_alive` weakly; a strong copy would keep it from expiring when
    // destroy() resets it.
    std::weak_ptr<int> alive = _alive;
    _buttonBack = GPUSprite::make<GPUSpriteButton>(_atlas0->getTexture("btnBack"), [this, alive] {
        if (!alive.expired()) signalMenu.dispatch();
    });
    _buttonBack->left(10 * S);
    _buttonBack->bottom(Engine::HEIGHT - 10 * S);
    addChild(_buttonBack);

    GPUFont* font = nullptr;
    if (GPUManager::instance)
        if (auto registered = GPUManager::instance->getFont("fontDF")) font = registered.get();
    if (!font || !PACK) {
        debug("LayerTracksUI: no font \"fontDF\" or no pack; the header has no texts");
        return;
    }

    std::string name = Translation::sanitize(PACK->name(), true);
    // Line breaks become spaces, so the title stays on one line.
    for (char& c : name)
        if (c == '\n') c = ' ';
    _title = font->getText(W, h44 + 10 * S, name, GPUText::SIZE_26, "left", "center", true);
    _title->setColor(GPUText::WHITE);
    _title->x(10 * S);
    addGroup(*_title, 1);

    const std::string total = timeText(*PACK);
    if (!total.empty()) {
        _time = font->getText(W, h44 - 8 * S, total, GPUText::SIZE_20, "left", "center", false, 0, 0, 1);
        _time->x(10 * S);
        _time->y(4 * S);
    } else {
        _time = font->getText(W, h44, Translation::TRACKS_COMPLETE_TRACKS, GPUText::SIZE_13, "left", "center",
                              true);
        _time->x(10 * S);
    }
    _time->setColor(GPUText::BLUE);
    // The panel needs the text's measured width, so the text is made first. At SCALE 2 a text 80
    // wide gives 80 + 40 = 120, a margin of 20 on either side.
    _panel = GPUPanel9::getInstance(_atlas0->getTexture("panelS"), _time->textWidth + 20 * S, h44);
    _label = font->getText(W, h44 + 10 * S, Translation::TRACKS_PACK_TIME, GPUText::SIZE_13, "right",
                           "center", true, 0, 0, 2);
    _label->setColor(GPUText::WHITE);
    // The label's box is W wide and right-aligned, so this puts its right edge 10 x SCALE to the
    // left of the panel's origin.
    _label->x(-W - 10 * S);
    _label->y(-5 * S);
    addGroup(*_panel);
    addGroup(*_time, 1);
    addGroup(*_label, 1);

    _groupTime = GPUSpriteGroup::getInstance();
    _groupTime->mergeGroup(_panel);
    _groupTime->mergeGroup(_time);
    _groupTime->mergeGroup(_label);
    // The parts were laid out around the panel's origin; now the group moves to the right screen
    // edge. With W 960, SCALE 2 and a panel of 120, x is 820 and the panel ends at 940.
    _groupTime->x(W - 10 * S - _panel->width());
    _groupTime->y(5 * S);
}

// With a DELAY of 0.2 the button grows from 0.2 to 0.3 s, and the title and the time group drop in
// from 0.3 to 0.5 s.
void LayerTracksUI::animateIn(double DELAY) {
    const double S = Engine::SCALE;
    if (_buttonBack) {
        gt::from(_buttonBack, gt::scale(_buttonBack), 0, 0.1, &Ease::backOut, _alive, DELAY,
                 [this] { touchable = true; });
    }
    if (_title) gt::from(_title, gt::y(_title), -100 * S, 0.2, &Ease::backOut, _alive, DELAY + 0.1);
    if (_groupTime)
        gt::from(_groupTime, gt::y(_groupTime), -100 * S, 0.2, &Ease::backOut, _alive, DELAY + 0.1);
}

void LayerTracksUI::animateOut(double DELAY) {
    const double S = Engine::SCALE;
    touchable = false;
    if (_buttonBack) gt::to(_buttonBack, gt::scale(_buttonBack), 0, 0.1, Ease::DEFAULT, _alive, DELAY);
    if (_title) gt::to(_title, gt::y(_title), -100 * S, 0.15, Ease::DEFAULT, _alive, DELAY + 0.1);
    if (_groupTime) gt::to(_groupTime, gt::y(_groupTime), -100 * S, 0.15, Ease::DEFAULT, _alive, DELAY + 0.1);
}

void LayerTracksUI::destroy() {
    if (_destroyed) return;
    _alive.reset();
    // The tweens are found by their target's address, so they are ended while these objects still
    // exist.
    for (const void* target : {static_cast<const void*>(_buttonBack), static_cast<const void*>(_title),
                               static_cast<const void*>(_groupTime)})
        if (target) gt::killTweensOf(target);
    signalMenu.removeAll();
    GPULayer::destroy();
    if (_title) _title->dispose();
    if (_time) _time->dispose();
    if (_label) _label->dispose();
    if (_panel) _panel->dispose();
    if (_groupTime) _groupTime->dispose();
    _buttonBack = nullptr;
    _title = _time = _label = nullptr;
    _panel = nullptr;
    _groupTime = nullptr;
}
