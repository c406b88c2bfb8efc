#include "ConsoleOverlay.h"

#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/gpu/Texture.h"
#include "platform/raster/TextField.h"

#include <algorithm>

ConsoleOverlay::~ConsoleOverlay() {
    detach();
}

void ConsoleOverlay::draw(const std::string& TEXT, platform::Bitmap& TARGET) {
    platform::TextField field;
    field.format = platform::TextFormat("Segoe UI", FONT_SIZE, COLOR);
    field.setSize(TARGET.width(), TARGET.height());
    field.setTextUtf8(TEXT);
    TARGET.draw(field);
}

platform::Bitmap ConsoleOverlay::picture() const {
    platform::Bitmap picture(_width, _height, true, 0x00000000);
    draw(_text, picture);
    return picture;
}

void ConsoleOverlay::attach(GPUStage& STAGE, int WIDTH, int HEIGHT) {
    detach();
    _stage = &STAGE;
    _width = std::max(1, WIDTH);
    _height = std::max(1, HEIGHT);
    _atlas = std::make_shared<GPUAtlas>("console", nullptr, std::make_shared<platform::Bitmap>(picture()));
    _atlas->load();
    _layer = std::make_shared<GPULayer>(_atlas, GPUManager::PROG_DEFAULT);
    _layer->isUI = true;
    // Native pixels, whatever the stage's scale: the text stays sharp.
    if (GPUSprite* sprite = _layer->addChild(GPUSprite::getInstance(_atlas->getTexture())))
        sprite->scale(1 / STAGE.scale());
    STAGE.addLayer(_layer);
}

void ConsoleOverlay::detach() {
    if (_layer) {
        if (_stage) _stage->removeLayer(_layer);
        _layer->destroy();
    }
    _layer.reset();
    if (_atlas) _atlas->dispose();
    _atlas.reset();
    _stage = nullptr;
}

void ConsoleOverlay::show(const std::string& TEXT, const std::shared_ptr<GPULayer>& UNDER) {
    if (!_stage || !_layer) return;
    const auto& layers = _stage->layers();
    // Pages add their layers later. The stage moves nothing when the order is already right.
    if (UNDER && std::find(layers.begin(), layers.end(), UNDER) != layers.end()) {
        _stage->setLayerBelow(_layer, UNDER);
    } else if (!layers.empty() && layers.back() != _layer) {
        // A copy: the stage's list changes under the call.
        const std::shared_ptr<GPULayer> top = layers.back();
        _stage->setLayerAbove(_layer, top);
    }
    if (TEXT == _text) return;
    _text = TEXT;
    if (_atlas && _atlas->texture) _atlas->texture->uploadFromBitmap(picture());
}
