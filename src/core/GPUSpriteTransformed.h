#pragma once
// The isometric sprite of the main menu. With transformImage the picture is turned by -45 degrees and
// squashed to half height (a square becomes a flat diamond) and hit-tested in that shape; without it the
// picture is drawn as usual and hit-tested as a diamond. Not pooled: make it with GPUSprite::make.
#include "core/GPUSprite.h"

class GPUSpriteTransformed : public GPUSprite {
public:
    void getTransformMatrix(Matrix& MATRIX) override;
    // Uses the transform of the last time the quad was computed.
    bool hitTest(double X, double Y) override;
    void destroy(bool POOL = true) override;

    bool transformImage = false;
    double rotate = 0;

protected:
    friend class GPUSprite;
    explicit GPUSpriteTransformed(std::shared_ptr<GPUTexture> TEXTURE);

    Matrix _m;
};
