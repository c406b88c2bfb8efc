#pragma once
// The main menu (page "main"): the backdrop strip and the scene fly in, play flies them out and opens the
// pack list, the sound block cycles the sound mode, settings opens the native settings screen, the round
// buttons sign in to the games service or open its screens. The back key quits the application.
#include "pages/PageBase.h"
#include "utils/Signal.h"

#include <functional>
#include <memory>
#include <string>

class CachedTextAtlas;
class GameLib;
class GPUAtlas;
class LayerBack;
class LayerMain;

class PageMain : public PageBase {
public:
    static inline const std::string ID = "main";

    PageMain();
    ~PageMain() override;

    void init(std::function<void()> ON_COMPLETE = nullptr) override;
    void step() override;
    void backButtonPressed(const platform::KeyEvent& EVENT) override;
    void destroy() override;

    // Null until the atlases are loaded.
    std::shared_ptr<LayerBack> backLayer;
    std::shared_ptr<LayerMain> mainLayer;

    bool loaded() const { return _loaded; }

private:
    void onFontAtlas(std::shared_ptr<GPUAtlas> ATLAS);
    void onAtlasesLoaded();
    void onPlay();
    void applyGameCenter();

    std::unique_ptr<CachedTextAtlas> _textAtlas;
    std::shared_ptr<GameLib> _gameCenter;
    Signal<>::Listener _onAuthenticated;
    bool _loaded = false;
    bool _leaving = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
