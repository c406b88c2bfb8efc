/*
 * Wraps a bitmap in an atlas, a layer and a single sprite, and puts that layer on a stage. attach
 * starts with detach, so at most one layer and atlas are held at a time. The stage is kept as a
 * plain pointer and must outlive the attachment.
 */
#include "core/GPUPictureLayer.h"

#include "core/GPUAtlas.h"
#include "core/GPULayer.h"
#include "core/GPUManager.h"
#include "core/GPUSprite.h"
#include "core/GPUStage.h"
#include "platform/gpu/Texture.h"

#include <algorithm>

GPUPictureLayer::~GPUPictureLayer() {
    detach();
}

void GPUPictureLayer::attach(GPUStage& STAGE, const std::string& NAME, const platform::Bitmap& PICTURE) {
    detach();
    _stage = &STAGE;
    _atlas = std::make_shared<GPUAtlas>(NAME, nullptr, std::make_shared<platform::Bitmap>(PICTURE));
    _atlas->load();
    _layer = std::make_shared<GPULayer>(_atlas, GPUManager::PROG_DEFAULT);
    _layer->isUI = true;
    // Cancels the stage's scale: at stage scale 2 the sprite gets 0.5, so a picture 200 pixels
    // wide still covers 200 pixels.
    if (GPUSprite* sprite = _layer->addChild(GPUSprite::getInstance(_atlas->getTexture())))
        sprite->scale(1 / STAGE.scale());
    STAGE.addLayer(_layer);
}

void GPUPictureLayer::detach() {
    if (_layer) {
        // The layer leaves the stage before it is destroyed, and the atlas goes last because the
        // layer draws from it.
        if (_stage) _stage->removeLayer(_layer);
        _layer->destroy();
    }
    _layer.reset();
    if (_atlas) _atlas->dispose();
    _atlas.reset();
    _stage = nullptr;
}

void GPUPictureLayer::upload(const platform::Bitmap& PICTURE) {
    if (_atlas && _atlas->texture) _atlas->texture->uploadFromBitmap(PICTURE);
}

void GPUPictureLayer::keepOnTop(const std::shared_ptr<GPULayer>& UNDER) {
    if (!_stage || !_layer) return;
    const auto& layers = _stage->layers();
    // The stage moves nothing when the order is already right.
    if (UNDER && std::find(layers.begin(), layers.end(), UNDER) != layers.end()) {
        _stage->setLayerBelow(_layer, UNDER);
    } else if (!layers.empty() && layers.back() != _layer) {
        // A copy: the stage's list changes under the call.
        const std::shared_ptr<GPULayer> top = layers.back();
        _stage->setLayerAbove(_layer, top);
    }
}
