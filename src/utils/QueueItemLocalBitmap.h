#pragma once

#include "platform/raster/Bitmap.h"
#include "utils/QueueItem.h"

#include <filesystem>

// A local image file read asynchronously, then decoded on the file worker.
class QueueItemLocalBitmap : public QueueItem {
public:
    explicit QueueItemLocalBitmap(std::filesystem::path FILE, std::any PARAMS = {});

    // The decoded image; null before that, and for an image of width 0.
    std::shared_ptr<platform::Bitmap> data;
    const std::filesystem::path& file() const { return _file; }

    void load() override;
    void destroy() override;

private:
    std::filesystem::path _file;
};
