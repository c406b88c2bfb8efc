/*
 * Reads a whole file into data through one guarded asynchronous read, once openRefusal() has let
 * the path pass; both kinds of failure end in fail().
 */
#include "utils/QueueItemLocalData.h"

#include "debug.h"
#include "platform/files/AsyncFiles.h"

QueueItemLocalData::QueueItemLocalData(std::filesystem::path FILE, std::any PARAMS)
    : QueueItem(platform::AsyncFiles::fileURL(FILE), std::move(PARAMS)), _file(std::move(FILE)) {}

void QueueItemLocalData::load() {
    if (!begin()) return;
    // Set before the refusal check, so a failed item holds an empty buffer instead of none.
    data = std::vector<std::uint8_t>();
    if (auto refusal = platform::AsyncFiles::openRefusal(_file)) {
        debug("QueueItemLocalData.onSecurityError", *refusal, url);
        fail(*refusal);
        return;
    }
    platform::AsyncFiles::read(
        _file,
        guarded<QueueItemLocalData>([](QueueItemLocalData& SELF, platform::AsyncFiles::ReadResult RESULT) {
            if (!RESULT.ok) {
                debug("QueueItemLocalData.onIOError", RESULT.error, SELF.url);
                SELF.fail(RESULT.error);
                return;
            }
            // Stored first: listeners of progress() can already read the bytes, though loaded() is
            // still false.
            SELF.data = std::move(RESULT.bytes);
            SELF.progress();
            SELF.succeed();
        }));
}

void QueueItemLocalData::destroy() {
    data.reset();
    QueueItem::destroy();
}
