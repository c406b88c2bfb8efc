#pragma once

#include "platform/gpu/PixelPacking.h"
#include "platform/raster/Bitmap.h"
#include "utils/QueueItem.h"

#include <filesystem>

// A local image file read asynchronously, then decoded on the file worker.
class QueueItemLocalBitmap : public QueueItem {
public:
    explicit QueueItemLocalBitmap(std::filesystem::path FILE, std::any PARAMS = {});

    // The decoded image; null before that, and for an image of width 0.
    std::shared_ptr<platform::Bitmap> data;
    // Set before load: the image is decoded straight into a packed texture's words (packedData, and data
    // stays null), for a picture that only ever goes to a packed texture.
    bool packed = false;
    std::shared_ptr<platform::PackedPicture> packedData;
    const std::filesystem::path& file() const { return _file; }

    void load() override;
    void destroy() override;

private:
    void onDecodeError();

    std::filesystem::path _file;
};
