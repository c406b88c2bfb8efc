#pragma once
// A page's big words as text cut-outs (a panel with the letters punched out, with a shadow), packed into one
// atlas per page and kept as an XML and PNG pair in the cache folder, named by the page key, the asset
// scale, the translation version and the language. The first visit draws them; later visits read the pair.
//
// Used by the race page ("font_game": the result words) and the main menu ("font_main": the play button).
// A page makes one, calls obtain with its callback and destroys it in its own destroy; nothing is reported
// after destroy.
#include "core/GPUAtlas.h"
#include "utils/Margin.h"
#include "utils/Size.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QueueLoader;

// One word to draw: sizes in design pixels and points, multiplied by Engine::SCALE when drawn.
struct TextCutout {
    std::string id;
    std::string text;
    double fontSize = 0;
    Size box;
    Margin margin;
};

class CachedTextAtlas {
public:
    static constexpr const char* KEY_GAME = "font_game";
    static constexpr const char* KEY_MAIN = "font_main";
    static constexpr int FIRST_STEP = 17;
    static constexpr int MAX_SIDE = 2048;

    using Callback = std::function<void(std::shared_ptr<GPUAtlas>)>;

    CachedTextAtlas(std::string KEY, std::vector<TextCutout> CUTOUTS);
    ~CachedTextAtlas();
    CachedTextAtlas(const CachedTextAtlas&) = delete;
    CachedTextAtlas& operator=(const CachedTextAtlas&) = delete;

    // The race page's four result words, in the current language.
    static std::vector<TextCutout> gameWords();
    // The main menu's play button.
    static std::vector<TextCutout> mainPlay();

    // Canvas of size step K: 512 x 512 at 17, doubling width and height in turn up to 2048 x 2048.
    static std::pair<int, int> canvasSize(int K);
    // The pair's name inside the cache folder, EXTENSION ".xml" or ".png".
    static std::string cacheName(const std::string& KEY, const std::string& EXTENSION);
    // Registers a font for every sub-texture that carries bitmap-font data, under its name.
    static void registerFonts(const GPUAtlas& ATLAS);

    // Drops the registered fonts, then reads the cached pair or builds and writes it; DONE gets the atlas
    // on a later turn of the main thread, once. The atlas is in memory and not loaded yet: the page puts it
    // first in its list for GPUManager::setAtlases, whose load parses and uploads it.
    void obtain(Callback DONE);
    // Stops a running read or build; DONE is not called afterwards.
    void destroy();

    const std::string& key() const { return _key; }
    // What the last obtain did: the canvas of every build attempt (none when the pair was read), the words
    // that found no room even at the largest size, and whether the atlas came from the cache.
    std::vector<std::pair<int, int>> canvasSizes;
    std::vector<std::string> leftOut;
    bool fromCache = false;

private:
    void readPair(const std::filesystem::path& XML, const std::filesystem::path& PNG);
    void onPairRead();
    void loadPanel();
    void onPanel(std::shared_ptr<platform::Bitmap> PANEL);
    std::shared_ptr<GPUAtlas> build(const platform::Bitmap& PANEL);
    void write(const GPUAtlas& ATLAS) const;
    void finish(std::shared_ptr<GPUAtlas> ATLAS);
    void retireQueue();

    std::string _key;
    std::vector<TextCutout> _cutouts;
    Callback _done;
    std::unique_ptr<QueueLoader> _queue;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
