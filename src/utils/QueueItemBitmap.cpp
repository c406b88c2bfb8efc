/*
 * Fetches an image's bytes over the web or from the application folder, then decodes them; both
 * sources meet in decode(). Each asynchronous answer comes back through guarded(), which drops it
 * once the item is destroyed. Failures of the request, the path lookup, the read and the decode
 * all go through onIOError().
 */
#include "utils/QueueItemBitmap.h"

#include "debug.h"
#include "platform/files/AsyncFiles.h"

#include <algorithm>
#include <cctype>

QueueItemBitmap::QueueItemBitmap(std::optional<std::string> URL, std::any PARAMS)
    : QueueItem(std::move(URL), std::move(PARAMS)) {}

void QueueItemBitmap::load() {
    if (!begin()) return;
    if (!url) {
        debug("QueueItemBitmap.load(): no url, the item never completes");
        return;
    }
    std::string head = url->substr(0, 4);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (head == "http") {
        platform::URLRequest::Options request;
        request.url = *url;
        _request = platform::URLRequest::send(
            request,
            guarded<QueueItemBitmap>([](QueueItemBitmap& SELF, platform::URLRequest::Response RESPONSE) {
                // The answer is in, so the ticket goes first and a later destroy() has no finished
                // request to cancel.
                SELF._request.reset();
                if (!RESPONSE.ok) {
                    SELF.onIOError(RESPONSE.error);
                    return;
                }
                SELF.decode(std::vector<std::uint8_t>(RESPONSE.body.begin(), RESPONSE.body.end()));
            }));
        return;
    }
    auto file = platform::AsyncFiles::applicationFile(*url);
    if (!file) {
        // Reported on a later turn, as any I/O error is.
        platform::AsyncFiles::later(guarded<QueueItemBitmap>([](QueueItemBitmap& SELF) {
            SELF.onIOError("Error #2035: URL Not Found. " + SELF.url.value_or("") +
                           " is not a file of the application folder");
        }));
        return;
    }
    platform::AsyncFiles::read(
        *file, guarded<QueueItemBitmap>([](QueueItemBitmap& SELF, platform::AsyncFiles::ReadResult RESULT) {
            if (!RESULT.ok) {
                SELF.onIOError(RESULT.error);
                return;
            }
            SELF.decode(std::move(RESULT.bytes));
        }));
}

void QueueItemBitmap::decode(std::vector<std::uint8_t> BYTES) {
    progress();
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(BYTES));
    platform::AsyncFiles::decodeImage(
        bytes, guarded<QueueItemBitmap>([](QueueItemBitmap& SELF, std::shared_ptr<platform::Bitmap> IMAGE) {
            if (!IMAGE) {
                SELF.onIOError("Error #2124: Loaded file is an unknown type.");
                return;
            }
            // Stored before succeed(), so a signalComplete listener already finds the image.
            SELF.bitmapData = std::move(IMAGE);
            SELF.succeed();
        }));
}

void QueueItemBitmap::onIOError(const std::string& ERROR) {
    debug("QueueItemBitmap.onIOErrror", ERROR, url);
    fail(ERROR);
}

void QueueItemBitmap::destroy() {
    // Only the web request has a ticket to cancel; a file read or a decode still under way is cut
    // off by guarded() alone.
    if (_request) _request->cancel();
    _request.reset();
    bitmapData.reset();
    QueueItem::destroy();
}
