#pragma once
// The "how to play" cards of the first track: a title and two cards slide in from the right edge, and a
// finger presses and lifts on the spot where the HUD shows its press indicator, until the race begins.
// The texts then stay until the tutorial has been on screen for six seconds (on the application clock,
// not in frames, so a slow device does not shorten it).
#include "pages/game/Tutorial.h"
#include "platform/tween/TweenHandle.h"

#include <cstdint>
#include <memory>

class GPUAtlas;
class GPUFont;
class GPUSprite;
class GPUText;

class TutorialBasic : public Tutorial {
public:
    static constexpr double MIN_DISPLAY_SECONDS = 6;
    // The callback follows the start of the slide-out by this many frames.
    static constexpr double CALLBACK_FRAMES = 13;

    explicit TutorialBasic(std::shared_ptr<GPUAtlas> ATLAS);
    ~TutorialBasic() override;

    void animateIn() override;
    // One press and release of the finger starting after DELAY seconds; schedules the next.
    void animate(double DELAY = 0);
    // DELAY is not used: the texts leave once the minimum display time is over.
    void animateOut(double DELAY = 0, std::function<void()> CALLBACK = nullptr) override;
    void destroy(bool POOL = true) override;

    // The hint point the finger presses on.
    double hintX() const { return _hintX; }
    double hintY() const { return _hintY; }
    // Box left of the texts once in, and out of sight.
    double leftIn() const { return _leftIn; }
    double leftOut() const { return _leftOut; }

    GPUSprite* _target = nullptr;
    GPUSprite* _finger = nullptr;
    GPUText* _title = nullptr;
    GPUSpriteGroup* _text0 = nullptr;
    GPUSpriteGroup* _text1 = nullptr;
    std::int64_t _time = 0;

private:
    GPUSpriteGroup* card(const std::shared_ptr<GPUTexture>& PANEL, const std::string& TEXT, int COLOR,
                         double TOP);
    void slideOut(std::function<void()> CALLBACK);
    void killAll();

    std::shared_ptr<GPUFont> _font;
    double _hintX = 0, _hintY = 0;
    double _leftIn = 0, _leftOut = 0;
    double _startX = 0, _startY = 0;
    double _liftX = 0, _liftY = 0;
    double _leaveX = 0, _leaveY = 0;
    bool _destroyed = false;
    platform::tween::TweenHandle _animateCall;
    platform::tween::TweenHandle _slideOutCall;
    platform::tween::TweenHandle _callbackCall;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
