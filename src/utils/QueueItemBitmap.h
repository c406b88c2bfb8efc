#pragma once

#include "platform/net/URLRequest.h"
#include "platform/raster/Bitmap.h"
#include "utils/QueueItem.h"

// An image from a web address (http or https, any case) or from a path in the application folder.
class QueueItemBitmap : public QueueItem {
public:
    explicit QueueItemBitmap(std::optional<std::string> URL, std::any PARAMS = {});

    // The decoded image, null until loaded.
    std::shared_ptr<platform::Bitmap> bitmapData;

    void load() override;
    void destroy() override;

private:
    void decode(std::vector<std::uint8_t> BYTES);
    void onIOError(const std::string& ERROR);

    std::shared_ptr<platform::URLRequest::Ticket> _request;
};
