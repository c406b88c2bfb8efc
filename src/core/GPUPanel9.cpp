/*
 * Cuts one texture into nine sprites and lays them out around a nominal rectangle. getInstance
 * takes a panel from the pool or makes one, then fixes margin and padding, cuts the slices and
 * sizes them, in that order, because the later steps read what the earlier ones set. The slice
 * index ties the code together: cut adds the sprites in the order by which width and height
 * address them. The pool holds plain pointers, while made() owns the panels.
 */
#include "core/GPUPanel9.h"

#include "debug.h"
#include "utils/Rounding.h"

Margin GPUPanel9::defaultMargin;
int GPUPanel9::defaultPadding = 0;
std::vector<GPUPanel9*> GPUPanel9::_panelPool;

namespace {
std::vector<std::unique_ptr<GPUPanel9>>& made() {
    static std::vector<std::unique_ptr<GPUPanel9>> all;
    return all;
}

constexpr int SLICES = 9;
} // namespace

GPUPanel9* GPUPanel9::getInstance(std::shared_ptr<GPUTexture> TEX, double WIDTH, double HEIGHT,
                                  const Margin* MARGIN, double PADDING) {
    GPUPanel9* panel = nullptr;
    if (!_panelPool.empty()) {
        panel = _panelPool.back();
        _panelPool.pop_back();
    } else {
        made().push_back(std::make_unique<GPUPanel9>());
        panel = made().back().get();
    }
    panel->_inPanelPool = false;
    panel->reset();
    panel->hitMarginTop = panel->hitMarginLeft = panel->hitMarginRight = panel->hitMarginBottom = 0;
    if (MARGIN) {
        panel->_ownMargin = *MARGIN;
        // Points into the panel itself; this stays valid because made() holds panels by pointer,
        // so they do not move when its vector grows.
        panel->_margin = &*panel->_ownMargin;
    } else {
        panel->_ownMargin.reset();
        panel->_margin = &defaultMargin;
    }
    // NAN marks a padding that was not given, so an explicit 0 stays 0.
    panel->_padding = std::isnan(PADDING) ? defaultPadding : toInt32(PADDING);
    if (!TEX) {
        debug("GPUPanel9.getInstance(): no texture");
        return panel;
    }
    panel->cut(*TEX, false);
    const Margin& m = *panel->_margin;
    auto& s = panel->sprites;
    // Corners get both sizes, edges only their fixed one; height() and width() below set the
    // stretched ones.
    s[0]->width(m.left), s[0]->height(m.top);
    s[1]->width(m.right), s[1]->height(m.top);
    s[2]->width(m.left), s[2]->height(m.bottom);
    s[3]->width(m.right), s[3]->height(m.bottom);
    s[4]->height(m.top);
    s[5]->width(m.left);
    s[6]->height(m.bottom);
    s[7]->width(m.right);
    panel->height(HEIGHT);
    panel->width(WIDTH);
    return panel;
}

void GPUPanel9::resetPool() {
    _panelPool.clear();
}

// Without REUSE the group must be empty, so that slice i lands at index i. A 32 x 32 frame with
// margins of 8 gives the centre {8, 8, 16, 16}.
void GPUPanel9::cut(const GPUTexture& TEX, bool REUSE) {
    const Margin& m = *_margin;
    double fw = TEX.frame.width, fh = TEX.frame.height;
    double L = m.left, T = m.top, R = m.right, B = m.bottom;
    const Utils::Rect source[SLICES] = {
        {0, 0, L, T},
        {fw - R, 0, R, T},
        {0, fh - B, L, B},
        {fw - R, fh - B, R, B},
        {L, 0, fw - L - R, T},
        {0, T, L, fh - T - B},
        {L, fh - B, fw - L - R, B},
        {fw - R, T, R, fh - T - B},
        {L, T, fw - L - R, fh - T - B},
    };
    for (int i = 0; i < SLICES; ++i) {
        auto sub = TEX.getSubTexture(source[i].x, source[i].y, source[i].width, source[i].height);
        if (REUSE) {
            GPUSprite* sprite = sprites[i];
            // The drawn size is scale times frame size, so it is read before the frame changes and
            // set again afterwards.
            double w = sprite->width(), h = sprite->height();
            sprite->setTexture(std::move(sub));
            sprite->width(w);
            sprite->height(h);
        } else {
            addSprite(GPUSprite::getInstance(std::move(sub)));
        }
    }
}

void GPUPanel9::setTexture(const std::shared_ptr<GPUTexture>& TEX) {
    if (!TEX || sprites.size() != SLICES) return;
    cut(*TEX, true);
}

// Places three columns that meet without gaps: with x 0, width 100, side margins 8 and padding 4,
// they span -4 to 4, 4 to 96 and 96 to 104. An illegal width is logged but still applied.
void GPUPanel9::width(double VALUE) {
    _width = toInt32(VALUE);
    const Margin& m = *_margin;
    if (_width < m.horizontal() + 1) debug("Illegal width!", this);
    if (sprites.size() != SLICES) return;
    double X = _x, w = _width, p = _padding, L = m.left, R = m.right;
    double stretch = w - L - R + 2 * p;
    for (int i : {0, 2, 5})
        sprites[i]->x(X - p);
    for (int i : {1, 3, 7})
        sprites[i]->x(X + w - R + p);
    for (int i : {4, 6, 8}) {
        sprites[i]->x(X + L - p);
        sprites[i]->width(stretch);
    }
}

void GPUPanel9::height(double VALUE) {
    _height = toInt32(VALUE);
    const Margin& m = *_margin;
    if (_height < m.vertical() + 1) debug("Illegal height!", this);
    if (sprites.size() != SLICES) return;
    double Y = _y, h = _height, p = _padding, T = m.top, B = m.bottom;
    double stretch = h - T - B + 2 * p;
    for (int i : {0, 1, 4})
        sprites[i]->y(Y - p);
    for (int i : {2, 3, 6})
        sprites[i]->y(Y + h - B + p);
    for (int i : {5, 7, 8}) {
        sprites[i]->y(Y + T - p);
        sprites[i]->height(stretch);
    }
}

bool GPUPanel9::hitTest(double X, double Y) {
    return X >= _x - hitMarginLeft && X <= _x + _width * _scale + hitMarginRight && Y >= _y - hitMarginTop &&
           Y <= _y + _height * _scale + hitMarginBottom;
}

void GPUPanel9::dispose(bool POOL) {
    GPUSpriteGroup::dispose(false);
    // The flag keeps a panel disposed twice from entering the pool twice and being handed to two
    // users.
    if (POOL && !_inPanelPool) {
        _inPanelPool = true;
        _panelPool.push_back(this);
    }
}
