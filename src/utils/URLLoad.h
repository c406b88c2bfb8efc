#pragma once

#include "platform/net/URLRequest.h"
#include "utils/Signal.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// One POST request, sent when made. An address without a scheme names a file of the application folder;
// http and https addresses go to the web; any other scheme fails. The one signalLoaded dispatch tells the
// outcome through success, after which the request has destroyed itself (params is then gone).
class URLLoad {
    struct Passkey {};

public:
    // The body: a text sent unchanged, or fields sent URL-encoded as a form, in this order.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    using Variables = std::variant<std::monostate, std::string, Fields>;
    using Headers = std::vector<std::pair<std::string, std::string>>;
    using Listener = std::function<void(URLLoad*)>;

    // Null for a null URL; otherwise the request, already sent. It stays alive until it has reported, whether
    // or not the caller keeps the pointer.
    static std::shared_ptr<URLLoad> load(std::optional<std::string> URL, Listener ON_COMPLETE = nullptr,
                                         Variables VARIABLES = {}, std::any PARAMS = {},
                                         std::string DATA_FORMAT = "text", Headers HEADERS = {});

    URLLoad(Passkey, std::any PARAMS, std::string DATA_FORMAT);
    URLLoad(const URLLoad&) = delete;
    URLLoad& operator=(const URLLoad&) = delete;

    std::any params;
    // The response body as it came ("text" and "binary" both keep its bytes).
    std::string data;
    const std::string& dataFormat() const { return _dataFormat; }
    bool success() const { return _success; }

    Signal<URLLoad*> signalLoaded;

    void destroy();

    // "a=1&b=x%20y": each key and value percent-encoded, everything but letters, digits and "-_.~".
    static std::string encodeForm(const Fields& FIELDS);

private:
    void send(const std::string& URL, const Variables& VARIABLES, const Headers& HEADERS);
    void finish(bool SUCCESS, std::string DATA);

    std::string _dataFormat;
    bool _success = false;
    bool _destroyed = false;
    std::shared_ptr<platform::URLRequest::Ticket> _request;
    // Holds the request alive until it has reported.
    std::shared_ptr<URLLoad> _self;
};
