#pragma once
// The race HUD's shipped assets for tests: the display settings of one screen (put back afterwards), the
// gui atlas's table of that scale over its picture or a blank page, and the distance-field font and the
// clock fonts registered as the race page registers them.
#include "Engine.h"
#include "SkidLoop.h"
#include "core/GPUAtlas.h"
#include "core/GPUFont.h"
#include "core/GPUManager.h"
#include "core/GPUPanel9.h"
#include "core/GPUText.h"
#include "pages/game/LayerUITime.h"
#include "platform/raster/Png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace hud_test {

inline const std::filesystem::path ASSETS = SKIDLOOP_ASSETS_DIR;

// The settings the start-up makes for a display of WIDTH x HEIGHT pixels, while this lives.
class Display {
public:
    Display(int WIDTH, int HEIGHT) {
        SkidLoop::setResources(WIDTH, HEIGHT, false, {true, true, true});
        GPUPanel9::defaultMargin =
            Margin(8 * Engine::SCALE, 8 * Engine::SCALE, 8 * Engine::SCALE, 8 * Engine::SCALE);
        GPUPanel9::defaultPadding = static_cast<int>(4 * Engine::SCALE);
    }
    ~Display() {
        Engine::SCALE = _scale, Engine::SCALE_STAGE = _scaleStage, Engine::ASSETS_ROOT = _root;
        Engine::WIDTH = _w, Engine::HEIGHT = _h, Engine::WIDTH_NATIVE = _wn, Engine::HEIGHT_NATIVE = _hn;
        GPUText::SIZE_13 = _sizes[0], GPUText::SIZE_20 = _sizes[1], GPUText::SIZE_26 = _sizes[2];
        GPUText::SIZE_40 = _sizes[3], GPUText::SMOOTHING = _sizes[4], GPUText::OUTLINE = _sizes[5];
        GPUText::OUTLINE_ALPHA = _sizes[6];
        GPUPanel9::defaultMargin = _margin;
        GPUPanel9::defaultPadding = _padding;
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

private:
    double _scale = Engine::SCALE, _scaleStage = Engine::SCALE_STAGE;
    std::string _root = Engine::ASSETS_ROOT;
    std::int32_t _w = Engine::WIDTH, _h = Engine::HEIGHT, _wn = Engine::WIDTH_NATIVE,
                 _hn = Engine::HEIGHT_NATIVE;
    double _sizes[7] = {GPUText::SIZE_13,   GPUText::SIZE_20, GPUText::SIZE_26,      GPUText::SIZE_40,
                        GPUText::SMOOTHING, GPUText::OUTLINE, GPUText::OUTLINE_ALPHA};
    Margin _margin = GPUPanel9::defaultMargin;
    int _padding = GPUPanel9::defaultPadding;
};

// An atlas from a shipped table and, with PICTURE, its page; else a blank page of the same size.
inline std::shared_ptr<GPUAtlas> atlasOf(const std::string& ID, const std::filesystem::path& XML,
                                         const std::filesystem::path& PNG, bool PICTURE) {
    std::shared_ptr<pugi::xml_document> table;
    if (!XML.empty()) {
        table = std::make_shared<pugi::xml_document>();
        EXPECT_TRUE(table->load_file(XML.c_str())) << XML;
    }
    auto page = platform::Png::readFile(PNG.string());
    EXPECT_TRUE(page) << PNG;
    auto bitmap = page ? (PICTURE ? std::make_shared<platform::Bitmap>(std::move(*page))
                                  : std::make_shared<platform::Bitmap>(page->width(), page->height()))
                       : std::make_shared<platform::Bitmap>(8, 8);
    auto atlas = std::make_shared<GPUAtlas>(ID, table, bitmap);
    atlas->load();
    return atlas;
}

// The gui atlas of the current asset folder.
inline std::shared_ptr<GPUAtlas> guiAtlas(bool PICTURE) {
    const std::filesystem::path folder = ASSETS / Engine::ASSETS_ROOT / "gui";
    return atlasOf("gui", folder / "gui_atlas.xml", folder / "gui.png", PICTURE);
}

inline std::shared_ptr<GPUAtlas> fontAtlas(bool PICTURE) {
    return atlasOf("fontDF", {}, ASSETS / GPUFont::getFontImage(), PICTURE);
}

// "fontDF", "font20BlueTime" and "font20RedTime".
inline void registerFonts(GPUManager& MANAGER, const std::shared_ptr<GPUAtlas>& GUI,
                          const std::shared_ptr<GPUAtlas>& FONT_DF) {
    MANAGER.addFont(std::make_shared<GPUFont>("fontDF", GPUFont::fontDF, FONT_DF->getTexture(), 1));
    MANAGER.addFont(std::make_shared<GPUFont>(LayerUITime::FONT_BLUE, GPUFont::font20,
                                              GUI->getTexture("font_20_blue"), Engine::SCALE));
    MANAGER.addFont(std::make_shared<GPUFont>(LayerUITime::FONT_RED, GPUFont::font20,
                                              GUI->getTexture("font_20_red"), Engine::SCALE));
}

// The characters a text shows, read back from its glyph pictures ('?' for one the font does not know).
inline std::u16string shown(const GPUText& TEXT, const GPUFont& FONT) {
    static const std::u16string known = u"0123456789:./+-\u2212";
    std::u16string out;
    for (const GPUSprite* glyph : TEXT.sprites) {
        char16_t c = u'?';
        for (char16_t k : known)
            if (auto g = FONT.getChar(std::u16string(1, k)); g && g->texture == glyph->texture()) c = k;
        out += c;
    }
    return out;
}

} // namespace hud_test
