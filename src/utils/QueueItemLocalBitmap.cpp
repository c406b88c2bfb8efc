/*
 * Reads a local file and decodes it into either a bitmap or packed texture words, as packed says.
 * Control passes from load() to the read answer and from there to one of two decode answers, which
 * end the item as loaded or failed. Each answer runs under guarded(), so none touches a destroyed
 * item.
 */
#include "utils/QueueItemLocalBitmap.h"

#include "debug.h"
#include "platform/files/AsyncFiles.h"

// The base is initialised before _file, so fileURL() reads FILE before it is moved from.
QueueItemLocalBitmap::QueueItemLocalBitmap(std::filesystem::path FILE, std::any PARAMS)
    : QueueItem(platform::AsyncFiles::fileURL(FILE), std::move(PARAMS)), _file(std::move(FILE)) {}

void QueueItemLocalBitmap::load() {
    if (!begin()) return;
    // A refusal fails inside this call, so signalComplete can fire before load() returns;
    // listeners must be connected first.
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
            // Looked at only now, when the bytes are in. The decode answer needs its own guard,
            // since the outer one holds the item just for this call.
            if (SELF.packed) {
                platform::AsyncFiles::decodePackedImage(
                    bytes,
                    SELF.guarded<QueueItemLocalBitmap>(
                        [](QueueItemLocalBitmap& ITEM, std::shared_ptr<platform::PackedPicture> IMAGE) {
                            if (!IMAGE) {
                                ITEM.onDecodeError();
                                return;
                            }
                            ITEM.packedData = std::move(IMAGE);
                            ITEM.succeed();
                        }));
                return;
            }
            platform::AsyncFiles::decodeImage(
                bytes, SELF.guarded<QueueItemLocalBitmap>(
                           [](QueueItemLocalBitmap& ITEM, std::shared_ptr<platform::Bitmap> IMAGE) {
                               if (!IMAGE) {
                                   ITEM.onDecodeError();
                                   return;
                               }
                               // Width 0 still succeeds but leaves data null, so a loaded item
                               // does not guarantee a picture.
                               ITEM.data = IMAGE->width() == 0 ? nullptr : std::move(IMAGE);
                               ITEM.succeed();
                           }));
        }));
}

void QueueItemLocalBitmap::onDecodeError() {
    // Ends as failed so its queue reports it and whoever waits can go on without it.
    debug("QueueItemLocalBitmap.onDecodeError: not a picture:", url);
    fail("Error #2124: Loaded file is an unknown type.");
}

void QueueItemLocalBitmap::destroy() {
    data.reset();
    packedData.reset();
    QueueItem::destroy();
}
