/*
 * Sends a request to a shared worker thread, where perform blocks in libcurl until the transfer
 * ends, then posts the response to the main-thread queue, where DONE runs. The caller and both
 * queued tasks share one ticket, which is checked before, during and after the transfer and again
 * just before DONE. Failures travel as ok = false with an error text.
 */
#include "platform/net/URLRequest.h"

#include "platform/MainThreadQueue.h"
#include "platform/WorkerThread.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {

// 30 seconds for the whole transfer. Both limits are read when a transfer begins, not when it is
// sent.
long URLRequest::TIMEOUT_MS = 30000;
// 67,108,864 bytes.
std::size_t URLRequest::MAX_BYTES = 64u * 1024u * 1024u;

namespace {

WorkerThread& worker() {
    // Statics are destroyed in reverse order of construction, so any static that instance()
    // creates here outlives the worker, which posts to that queue.
    MainThreadQueue::instance();
    static std::once_flag curlReady;
    // libcurl's global setup must come before the first handle; call_once keeps it to one run even
    // when several threads send at once.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    static WorkerThread thread;
    return thread;
}

std::string lower(std::string TEXT) {
    // Taking unsigned char matters: tolower is undefined for negative char values.
    std::transform(TEXT.begin(), TEXT.end(), TEXT.begin(), [](unsigned char c) { return std::tolower(c); });
    return TEXT;
}

// What the libcurl callbacks reach through their user pointer. It lives on perform's stack and
// only borrows the ticket and the thread.
struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    const URLRequest::Ticket* ticket = nullptr;
    const WorkerThread* thread = nullptr;
};

std::size_t onData(char* DATA, std::size_t SIZE, std::size_t COUNT, void* USER) {
    auto* transfer = static_cast<Transfer*>(USER);
    std::size_t bytes = SIZE * COUNT;
    // Counting received bytes also covers answers that announce no length. With a cap of 100 and
    // 90 held, a block of 10 fits and one of 11 aborts.
    if (transfer->body.size() + bytes > transfer->cap) {
        transfer->tooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->body.append(DATA, bytes);
    return bytes;
}

int onProgress(void* USER, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(USER);
    // A non-zero result makes libcurl abort, so a cancel or a shutdown need not wait for the
    // time-out.
    return transfer->ticket->cancelled() || transfer->thread->stopping() ? 1 : 0;
}

URLRequest::Response perform(const URLRequest::Options& OPTIONS, const URLRequest::Ticket& TICKET) {
    URLRequest::Response out;
    // Checked on the worker, so a refused address is answered through the queue like any other
    // failure.
    if (!URLRequest::isWebAddress(OPTIONS.url)) {
        out.error = "Error #2032: Stream Error. Only http and https addresses are fetched: " + OPTIONS.url;
        return out;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        out.error = "Error #2032: Stream Error. No network session";
        return out;
    }
    Transfer transfer;
    transfer.cap = URLRequest::MAX_BYTES;
    transfer.ticket = &TICKET;
    transfer.thread = &worker();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, OPTIONS.url.c_str());
    // Redirects may not lead anywhere but the web, nor loop.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for its time-outs, which is needed in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, URLRequest::TIMEOUT_MS);
    // Connecting gets at most 10 seconds of the total: a limit of 30000 gives 10000, a limit of
    // 5000 gives 5000.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(URLRequest::TIMEOUT_MS, 10000L));
    // Stops early when the server announces a size above the cap; onData catches the rest.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(URLRequest::MAX_BYTES));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls the progress function only when this is off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_slist* headers = nullptr;
    for (const auto& header : OPTIONS.headers)
        headers = curl_slist_append(headers, header.c_str());
    std::string contentType;
    if (OPTIONS.method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy the body, so OPTIONS must live until the transfer ends. The
        // explicit size lets the body contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, OPTIONS.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(OPTIONS.body.size()));
        if (!OPTIONS.contentType.empty()) {
            contentType = "Content-Type: " + OPTIONS.contentType;
            headers = curl_slist_append(headers, contentType.c_str());
        }
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    CURLcode rc = curl_easy_perform(c);
    // The list may be freed only after the transfer, as the handle uses it until then.
    curl_slist_free_all(headers);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
    // Tested before the general case, because an abort from onData reaches rc as a mere write
    // error.
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = "Error #2032: Stream Error. The answer is larger than " + std::to_string(transfer.cap) +
                    " bytes: " + OPTIONS.url;
    } else if (rc != CURLE_OK) {
        out.error = std::string("Error #2032: Stream Error. ") + curl_easy_strerror(rc) + ": " + OPTIONS.url;
    } else if (out.status >= 400) {
        // libcurl counts an error status as a finished transfer, so it is turned into a failure
        // here. A 404 keeps its status, but its body is dropped.
        out.error =
            "Error #2032: Stream Error. HTTP status " + std::to_string(out.status) + ": " + OPTIONS.url;
    } else {
        out.ok = true;
        out.body = std::move(transfer.body);
    }
    return out;
}

} // namespace

bool URLRequest::hasScheme(const std::string& URL) {
    auto colon = URL.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(URL[0]))) return false;
    // Each character before the first colon must be allowed in a scheme: "data:x" passes, while
    // "/a:b" fails on its slash.
    return std::all_of(URL.begin(), URL.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

bool URLRequest::isWebAddress(const std::string& URL) {
    std::string head = lower(URL.substr(0, 8));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

std::shared_ptr<URLRequest::Ticket> URLRequest::send(Options OPTIONS, std::function<void(Response)> DONE) {
    auto ticket = std::make_shared<Ticket>();
    worker().post([OPTIONS = std::move(OPTIONS), DONE = std::move(DONE), ticket]() mutable {
        // Held by shared pointer so that the inner lambda, whose captures are const, can still
        // move the response out.
        auto response = std::make_shared<Response>();
        if (!ticket->cancelled()) *response = perform(OPTIONS, *ticket);
        if (ticket->cancelled()) return;
        MainThreadQueue::instance().post([DONE = std::move(DONE), response, ticket] {
            // A cancel made on the main thread while the answer waits in the queue still keeps
            // DONE from running.
            if (!ticket->cancelled()) DONE(std::move(*response));
        });
    });
    return ticket;
}

} // namespace platform
