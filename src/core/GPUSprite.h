#pragma once
// One textured quad of a layer: a sub-texture with position, pivot, scale, mirror, rotation, opacity and a
// per-vertex shader variable. Writing a property marks the sprite dirty only when the value changes, so a
// layer recomputes only the quads that moved.
//
// Plain sprites are pooled for the life of the process: take one with getInstance, give it back with
// destroy. Kinds with their own constructor (the isometric sprite, the button) are made with make<T>(...)
// and released by destroy(false); their memory goes at the next safe point (freeReleased, which the stage
// calls after each touch and each frame), because a click handler may release the very sprite being walked.
#include "core/GPUTexture.h"
#include "logic/Matrix.h"
#include "utils/Signal.h"

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GPULayer;

class GPUSprite {
public:
    using TouchSignal = Signal<GPUSprite*>;

    // The sprite pooled last, or a new one, in the state of a new one with TEXTURE.
    static GPUSprite* getInstance(std::shared_ptr<GPUTexture> TEXTURE);
    // A sprite of a kind that is not pooled, owned by the class until destroy(false) and the next safe point.
    template <typename T, typename... A> static T* make(A&&... ARGS) {
        auto made = std::unique_ptr<T>(new T(std::forward<A>(ARGS)...));
        T* sprite = made.get();
        adopt(std::move(made));
        return sprite;
    }
    // Frees the sprites released by destroy(false) since the last call. Only at a safe point.
    static void freeReleased();
    // Test hook: empties the pool (the pooled objects stay alive) and restarts the creation counter.
    static void resetPool();
    static std::size_t poolSize() { return _pool.size(); }

    // Every sprite ever made counts here.
    static int instance;

    virtual ~GPUSprite() = default;
    GPUSprite(const GPUSprite&) = delete;
    GPUSprite& operator=(const GPUSprite&) = delete;

    virtual GPUSprite* init(std::shared_ptr<GPUTexture> TEXTURE);
    virtual void destroy(bool POOL = true);
    // Appends the sprite's transform to MATRIX.
    virtual void getTransformMatrix(Matrix& MATRIX);
    virtual void setTexture(std::shared_ptr<GPUTexture> TEXTURE);
    virtual bool hitTest(double X, double Y);
    virtual bool onTouch(const std::string& PHASE, double X, double Y, int DELTA);

    void setSize(double X, double Y, double WIDTH, double HEIGHT, double PIVOT_X = 0, double PIVOT_Y = 0);
    // The texture's frame; empty without texture.
    Utils::Rect frame() const;
    std::string dump() const;

    const std::shared_ptr<GPUTexture>& texture() const { return _texture; }

    double x() const { return _x; }
    void x(double VALUE) { set(_x, VALUE); }
    double y() const { return _y; }
    void y(double VALUE) { set(_y, VALUE); }
    double xR() const { return _x; }
    void xR(double VALUE);
    double yR() const { return _y; }
    void yR(double VALUE);
    double pivotX() const { return _pivotX; }
    void pivotX(double VALUE) { set(_pivotX, VALUE); }
    double pivotY() const { return _pivotY; }
    void pivotY(double VALUE) { set(_pivotY, VALUE); }
    void pivot(double VALUE);
    double scaleX() const { return _scaleX; }
    void scaleX(double VALUE) { set(_scaleX, VALUE); }
    double scaleY() const { return _scaleY; }
    void scaleY(double VALUE) { set(_scaleY, VALUE); }
    double scale() const { return _scaleX; }
    void scale(double VALUE);
    double width() const { return _scaleX * frame().width; }
    void width(double VALUE) { scaleX(VALUE / frame().width); }
    double height() const { return _scaleY * frame().height; }
    void height(double VALUE) { scaleY(VALUE / frame().height); }
    bool flipX() const { return _flipX; }
    void flipX(bool VALUE) { set(_flipX, VALUE); }
    double rotation() const { return _rotation; }
    void rotation(double VALUE) { set(_rotation, VALUE); }
    double alpha() const { return _alpha; }
    void alpha(double VALUE) { set(_alpha, VALUE); }
    double variable() const { return _variable; }
    void variable(double VALUE) { set(_variable, VALUE); }
    bool visible() const { return _visible; }
    void visible(bool VALUE) { set(_visible, VALUE); }
    // The edges ignore the mirror and the rotation; writing one always marks the sprite dirty.
    double left() const { return _x - _scaleX * frame().width * _pivotX; }
    void left(double VALUE);
    double right() const { return _x + _scaleX * frame().width * (1 - _pivotX); }
    void right(double VALUE);
    double top() const { return _y - _pivotY * _scaleY * frame().height; }
    void top(double VALUE);
    double bottom() const { return _y + (1 - _pivotY) * _scaleY * frame().height; }
    void bottom(double VALUE);

    // Made at the first read; raised with the sprite.
    TouchSignal& signalTouchPress() { return lazy(_signalTouchPress); }
    TouchSignal& signalTouchRelease() { return lazy(_signalTouchRelease); }
    TouchSignal& signalTouchClick() { return lazy(_signalTouchClick); }
    TouchSignal& signalTouchTap() { return lazy(_signalTouchTap); }
    bool hasTouchSignals() const {
        return _signalTouchPress || _signalTouchRelease || _signalTouchClick || _signalTouchTap;
    }
    bool inPool() const { return _inPool; }

    const int pid;
    unsigned id = 0;
    GPULayer* layer = nullptr;
    int channel = 0;
    bool dirty = true;
    bool dirtyUV = false;
    bool tileable = false;
    bool touchable = false;
    bool stopPropagation = true;
    int touchBeginTime = -1;
    double hitMarginTop = 0;
    double hitMarginLeft = 0;
    double hitMarginRight = 0;
    double hitMarginBottom = 0;
    std::any params;

protected:
    GPUSprite();

    template <typename T> void set(T& FIELD, T VALUE) {
        if (FIELD == VALUE) return;
        FIELD = VALUE;
        dirty = true;
    }

    std::shared_ptr<GPUTexture> _texture;
    double _x = 0;
    double _y = 0;
    double _pivotX = 0;
    double _pivotY = 0;
    double _scaleX = 1;
    double _scaleY = 1;
    bool _flipX = false;
    double _rotation = 0;
    double _alpha = 1;
    double _variable = 0;
    bool _visible = true;

private:
    static TouchSignal& lazy(std::shared_ptr<TouchSignal>& SIGNAL) {
        if (!SIGNAL) SIGNAL = std::make_shared<TouchSignal>();
        return *SIGNAL;
    }
    // Raises SIGNAL if it exists; the sprite's destroy inside a listener does not pull it away.
    void raise(const std::shared_ptr<TouchSignal>& SIGNAL);
    static void adopt(std::unique_ptr<GPUSprite> SPRITE);

    std::shared_ptr<TouchSignal> _signalTouchPress;
    std::shared_ptr<TouchSignal> _signalTouchRelease;
    std::shared_ptr<TouchSignal> _signalTouchClick;
    std::shared_ptr<TouchSignal> _signalTouchTap;
    bool _inPool = false;

    static std::vector<GPUSprite*> _pool;
};
