#pragma once
// The pack list's two rows of pack items (title, picture, status bar), built once from the model and then
// moved only through `scroll`, which the page turns into its camera: a drag follows the finger, a fling
// coasts, both ends pull back like a rubber band. Layer x is measured from the middle of the screen at
// scroll 0; a screen point (X, Y) is the layer point (X + scroll - WIDTH / 2, Y).
#include "core/GPULayer.h"
#include "platform/tween/TweenHandle.h"
#include "utils/Signal.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GPUAtlas;
class GPUFont;
class GPUSpriteGroup;
class GPUText;
class PackData;
namespace platform::tween {
class Tweens;
}

class LayerPacks : public GPULayer {
public:
    // One pack of the list.
    struct Item {
        // The picture's resting y, the base of the press animation.
        double y = 0;
        PackData* pack = nullptr;
        // False for a coming-soon pack of the first row.
        bool clickable = true;
        // Every sprite of the item.
        GPUSpriteGroup* panel = nullptr;
        // Its hit box is the item's.
        GPUSprite* image = nullptr;
        GPUText* title = nullptr;
        // The status bar with its icon and text.
        GPUSpriteGroup* content = nullptr;
    };

    // The scroll to come back to: saved at every tap on an item, the target of the entry slide.
    static double scrollSave;

    // Builds every pack of the model as an item, in the model's order; ATLAS_FONT holds the texts' glyphs.
    LayerPacks(std::shared_ptr<GPUAtlas> ATLAS, std::shared_ptr<GPUAtlas> ATLAS_FONT);

    void destroy() override;
    // Only the primary touch; never stops a touch.
    bool onTouch(const std::string& PHASE, double X, double Y, int DELTA, bool PRIMARY_TOUCH,
                 int TOUCH_ID) override;

    void step();
    // Times in seconds.
    void animateIn(bool FROM_LEFT, double TIME, double DELAY);
    void animateOut(double TIME, bool LEFT, std::function<void()> CALLBACK);

    // 0 .. 1 along the resting range; 0 when the content is no wider than the screen.
    double scrollPercent() const;
    int packsColumns() const { return _packsColumns; }
    double contentWidth() const { return _contentWidth; }
    // The largest resting scroll, never below 0.
    double maxScroll() const;
    double speed() const { return _speed; }
    bool dragging() const { return _drag; }
    bool stepping() const { return _doStep; }
    const std::vector<Item>& items() const { return _items; }

    double scroll = 0;
    Signal<PackData*> signalPackSelect;

private:
    void buildItem(PackData& PACK, int POSITION, double X, double TOP, double W, double H, bool FIRST_ROW);
    void buildStatusFirstRow(PackData& PACK, GPUSpriteGroup& CONTENT, double W);
    void buildStatusSecondRow(PackData& PACK, GPUSpriteGroup& CONTENT, double W);
    // The text of a status bar, shrunk into its box at (X, Y) of the bar.
    void statusText(GPUSpriteGroup& CONTENT, const std::string& TEXT, double X, double Y, double W, double H,
                    double SIZE, int COLOR, int KERNING = 0);
    GPUSprite* statusIcon(GPUSpriteGroup& CONTENT, const std::string& NAME, double X);
    void movePicture(Item& ITEM, double Y);
    void tap(const Item& ITEM);
    double sampleSpeed() const;
    platform::tween::Tweens* tweens() const;

    GPUFont* _font = nullptr;
    double _contentWidth = 0;
    double _speed = 0;
    bool _drag = false;
    bool _doStep = false;
    double _pointPress = 0;
    double _pointStart = 0;
    Item* _pressed = nullptr;
    // The last three moves, oldest first: screen x and milliseconds since start.
    std::vector<double> _pos;
    std::vector<double> _time;
    std::vector<Item> _items;
    int _packsColumns = 0;
    // Layout constants of the current screen.
    double _gap = 0;
    double _barHeight = 0;
    double _rowHeight1 = 0;
};
