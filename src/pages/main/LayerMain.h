#pragma once
// The main menu's scene: the two logo words, the play button lying flat on the ground, the sound and
// settings blocks with their shadows, the round games-service buttons in the bottom-right corner and the
// sound toast. The scene flies in along the isometric slope and out again; the layer takes touches only
// between the end of the fly-in and the start of the fly-out.
#include "core/GPULayer.h"
#include "pages/main/FlyPath.h"
#include "platform/tween/TweenOptions.h"
#include "platform/tween/TweenProperty.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GPUSpriteButton;
class GPUSpriteTransformed;
class GPUText;

class LayerMain : public GPULayer {
public:
    static constexpr double LOGO_ROTATION = -0.4642575810304917;
    // Frames from the start of the games-service pop-out's opening and closing to its buttons' next touch.
    static constexpr int POPOUT_OPEN_FRAMES = 37;
    static constexpr int POPOUT_CLOSE_FRAMES = 34;

    // ATLAS: the scene ("main"); ATLAS_FONT: the play button's cut-out ("font_main"); ATLAS_FONT_DF: the
    // distance-field font of the toast.
    LayerMain(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT,
              std::shared_ptr<GPUAtlas> ATLAS_FONT_DF);

    // DELAY in seconds.
    void animateIn(double DELAY = 0);
    void animateOut(double DELAY = 0, std::function<void()> ON_COMPLETE = nullptr);
    // Signed in: the games-service button and its pop-out in place of the sign-in button.
    void showGameCenter(bool VALUE);
    // Opens or closes the games-service pop-out; the value it has already does nothing.
    void controller(bool VALUE);
    bool controllerOpen() const { return _controller; }

    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;
    void destroy() override;

    Signal<> signalPlayClick;
    Signal<> signalSettingsClick;
    // Sign-in asked for.
    Signal<> signalGameCenter;
    Signal<> signalLeaderboardsClick;
    Signal<> signalAchievementsClick;
    Signal<> signalAnimatedIn;

    GPUSpriteTransformed* btnPlay = nullptr;
    GPUSpriteTransformed* shadowPlay = nullptr;
    GPUSpriteTransformed* btnSound = nullptr;
    GPUSpriteTransformed* shadowSound = nullptr;
    GPUSpriteTransformed* btnSettings = nullptr;
    GPUSpriteTransformed* shadowSettings = nullptr;
    // The first and the second word of the title.
    GPUSprite* logo0 = nullptr;
    GPUSprite* logo1 = nullptr;
    GPUSpriteButton* btnGPlus = nullptr;
    GPUSpriteButton* btnController = nullptr;
    GPUSpriteButton* btnLead = nullptr;
    GPUSpriteButton* btnAch = nullptr;
    // The sound toast while it shows.
    GPUText* toast = nullptr;

private:
    // One scene sprite's way in and out; a shadow flies by its button's home and frame.
    struct Flight {
        GPUSprite* sprite;
        GPUSprite* guide;
        int in;
        double seconds;
        double delay;
        int out;
    };

    GPUSpriteTransformed* makeBlock(const std::string& TEXTURE, bool TOUCHABLE);
    GPUSpriteButton* makeButton(const std::string& TEXTURE, std::function<void()> ON_CLICK);
    void setHome(GPUSprite* SPRITE, double X, double Y);
    FlyPath::Point flyPoint(const Flight& FLIGHT, int DIRECTION) const;
    // A frame-counted tween of SPRITE that ends with the layer.
    void tween(GPUSprite* SPRITE, double FRAMES, std::vector<platform::tween::TweenValue> VALUES,
               platform::tween::TweenOptions OPTIONS = {});
    void addPress(GPUSpriteTransformed* BUTTON, std::function<void()> ON_CLICK);
    void onSoundClick();
    void showToast(int MODE);
    void removeToast();
    void later(double FRAMES, std::function<void()> CALL);
    void popoutTouchable(bool VALUE);

    std::vector<Flight> _flights;
    std::vector<GPUSpriteButton*> _round;
    bool _sceneAdded = false;
    bool _controller = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
