#pragma once
// The race HUD: the restart and pause buttons (menu and sound while paused), the time panel under the clock
// layer, the lap split with its "last lap" banner, the notices that slide down from the top edge, the resume
// notice, the press indicator of the first tracks and the host of the in-race tutorial.
//
// Pictures on channel 0 (gui atlas), texts on channel 1 (distance-field font), so every text lies above
// every picture. It never reads the race: the race page feeds it, and it answers only through its three
// signals. Only the buttons take touches; any other touch goes on to the layers below. A button's handler
// may destroy the HUD (the menu quits the race page): every walk and every timer checks for that.
#include "core/GPULayer.h"
#include "core/GPUPanel9.h"
#include "core/GPUSpriteGroup.h"
#include "platform/tween/TweenHandle.h"
#include "utils/Signal.h"
#include "utils/Utils.h"

#include <memory>
#include <optional>
#include <string>

class GPUFont;
class GPUSpriteButton;
class GPUText;
class LayerUITime;
class TrackData;
class Tutorial;

class LayerUI : public GPULayer {
public:
    // A transition keeps the HUD out of touch routing for this many frames.
    static constexpr double PAUSE_FRAMES = 37;
    static constexpr double RESUME_FRAMES = 34;
    // The split and the banner stay this long.
    static constexpr double SPLIT_FRAMES = 120;
    // The split's sign when ahead (U+2212): as wide as its "+", unlike the hyphen.
    static constexpr char16_t MINUS = u'\u2212';

    LayerUI(TrackData* TRACK, std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<LayerUITime> LAYER_TIME,
            std::shared_ptr<GPUAtlas> ATLAS_FONT_DF);
    ~LayerUI() override;

    // Runs the pause (true) or the resume (false) transition.
    void paused(bool VALUE);
    // DIFF: milliseconds behind (above 0) or ahead of the target after as many laps; LAST_LAP: the lap
    // that now begins is the last.
    void showIntermediateLapTime(int DIFF, bool LAST_LAP);
    void hideIntermediateLapTime();
    // TEXT after DELAY seconds; none removes the time notice at once.
    void notifyTime(std::optional<std::string> TEXT = std::nullopt, double DELAY = 0);
    // Any text shows the fixed drag notice; none hides it at once.
    void notifyDrag(std::optional<std::string> TEXT = std::nullopt);
    void setPress(double X, double Y);
    void showPress(bool VAL);
    // 0 shows the first track's tutorial; -1 lets the current one leave.
    void showTutorial(int ID = -1);
    Tutorial* tutorial() const { return _tutorial.get(); }
    void destroyTutorial();

    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;
    void destroy() override;

    GPUSpriteButton* btnRestart = nullptr;
    GPUSpriteButton* btnPause = nullptr;
    GPUSpriteButton* btnMenu = nullptr;
    GPUSpriteButton* btnSound = nullptr;
    GPUPanel9* panelTime = nullptr;
    GPUSpriteGroup* lapLastPanel = nullptr;
    GPUSpriteGroup* lapPanel = nullptr;
    GPUText* lapTxt = nullptr;
    GPUSprite* pressIndicator = nullptr;

    Signal<> signalRestart;
    Signal<> signalMenu;
    Signal<> signalPause;

    // What a test or a preview looks at.
    GPUText* notifyResumeText() const { return _notifyResume; }
    GPUText* notifyDragText() const { return _notifyDrag; }
    GPUText* notifyTimeText() const { return _notifyTime; }
    GPUText* notifySoundText() const { return _notifySound; }
    const Utils::Rect& panelBounds() const { return _panelBounds; }

private:
    GPUText* text(double W, double H, const std::string& TEXT, double SIZE, const std::string& H_ALIGN,
                  const std::string& V_ALIGN, double LEADING = 0, int LINES = 2147483647);
    void cycleSound();
    void updateSoundPicture();
    void showSoundNotice(const std::string& TEXT);
    void releaseNotice(GPUText*& NOTICE);
    void hideDrag();
    // Box left and width of a notice that starts right of the sound button or of the pause button.
    double noticeLeft(bool AFTER_SOUND) const;
    double noticeWidth(double LEFT) const;

    TrackData* _track = nullptr;
    std::shared_ptr<LayerUITime> _layerTime;
    std::shared_ptr<GPUFont> _font;
    Utils::Rect _panelBounds;
    GPUText* _tutorialLabel = nullptr;
    GPUText* _notifyResume = nullptr;
    GPUText* _notifyDrag = nullptr;
    GPUText* _notifyTime = nullptr;
    GPUText* _notifySound = nullptr;
    std::unique_ptr<Tutorial> _tutorial;
    platform::tween::TweenHandle _transitionEnd;
    platform::tween::TweenHandle _splitHide;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
