#include "utils/QueueItemLocalBitmap.h"

#include "debug.h"
#include "platform/files/AsyncFiles.h"

QueueItemLocalBitmap::QueueItemLocalBitmap(std::filesystem::path FILE, std::any PARAMS)
    : QueueItem(platform::AsyncFiles::fileURL(FILE), std::move(PARAMS)), _file(std::move(FILE)) {}

void QueueItemLocalBitmap::load() {
    if (!begin()) return;
    if (auto refusal = platform::AsyncFiles::openRefusal(_file)) {
        debug("QueueItemLocalBitmap.onSecurityError", *refusal, url);
        fail(*refusal);
        return;
    }
    platform::AsyncFiles::read(
        _file, guarded<QueueItemLocalBitmap>([](QueueItemLocalBitmap& SELF,
                                                platform::AsyncFiles::ReadResult RESULT) {
            if (!RESULT.ok) {
                debug("QueueItemLocalBitmap.onIOError", RESULT.error, SELF.url);
                SELF.fail(RESULT.error);
                return;
            }
            SELF.progress();
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(RESULT.bytes));
            platform::AsyncFiles::decodeImage(
                bytes, SELF.guarded<QueueItemLocalBitmap>(
                           [](QueueItemLocalBitmap& ITEM, std::shared_ptr<platform::Bitmap> IMAGE) {
                               if (!IMAGE) {
                                   // Ends as failed so its queue reports it and whoever waits can go on
                                   // without it.
                                   debug("QueueItemLocalBitmap.onDecodeError: not a picture:", ITEM.url);
                                   ITEM.fail("Error #2124: Loaded file is an unknown type.");
                                   return;
                               }
                               ITEM.data = IMAGE->width() == 0 ? nullptr : std::move(IMAGE);
                               ITEM.succeed();
                           }));
        }));
}

void QueueItemLocalBitmap::destroy() {
    data.reset();
    QueueItem::destroy();
}
