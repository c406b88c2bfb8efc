#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// An http or https request over libcurl on the network worker thread. Any other scheme, a time-out, an
// answer above the size cap and an error status all come back as a failure, the way an I/O error does.
// The answer arrives through the main-thread queue.
class URLRequest {
public:
    struct Options {
        std::string url;
        std::string method = "GET"; // "GET" or "POST"
        std::string body;
        std::string contentType;          // for POST; none when empty
        std::vector<std::string> headers; // "Name: value"
    };

    struct Response {
        bool ok = false;
        long status = 0;
        std::string body;
        std::string error; // set when !ok
    };

    // Cancelling drops the answer and stops the transfer soon after.
    class Ticket {
    public:
        void cancel() { _cancelled = true; }
        bool cancelled() const { return _cancelled; }

    private:
        std::atomic<bool> _cancelled{false};
    };

    static long TIMEOUT_MS;
    static std::size_t MAX_BYTES;

    // Whether URL names a scheme we fetch ("http://", "https://", any case).
    static bool isWebAddress(const std::string& URL);
    // Whether URL starts with a scheme at all ("name:" before any "/").
    static bool hasScheme(const std::string& URL);

    static std::shared_ptr<Ticket> send(Options OPTIONS, std::function<void(Response)> DONE);
};

} // namespace platform
