#pragma once
// The pack list (page "packs"): loads the "fontDF" and "selector" atlases, has the model recompute every
// pack's trophies and lock, then shows the scrolling pack rows and, over them, the back button and the
// position dots. A tap on an open pack opens its track grid, one on the locked social pack starts the social
// login, the back button and the back key return to the main menu. No constructor data: the scroll that
// outlives the page is LayerPacks::scrollSave.
#include "pages/PageBase.h"

#include <functional>
#include <memory>

class LayerPacks;
class LayerPacksUI;
class PackData;

class PagePacks : public PageBase {
public:
    static constexpr double PARALLAX = 0.3;
    // Seconds of the rows' entry and exit slides.
    static constexpr double SLIDE_TIME = 0.4;

    PagePacks();

    void init(std::function<void()> ON_COMPLETE = nullptr) override;
    void step() override;
    // Leaves to the main menu; ignored while loading.
    void backButtonPressed(const platform::KeyEvent& EVENT) override;
    void destroy() override;

    // Null until loading has completed.
    std::shared_ptr<LayerPacks> layerPacks;
    std::shared_ptr<LayerPacksUI> layerUI;

private:
    void onAtlasesLoaded();
    void onPacksData();
    void onPackSelect(PackData* PACK);
    void onFBLogin(bool SUCCESS);
    void gotoTracks(PackData* PACK);
    void onMenu();

    // Every asynchronous completion holds this: a page already gone does nothing.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
