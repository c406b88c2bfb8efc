/*
 * Sends one web request, or reads an application file when the address has no scheme, and reports
 * either way through finish(). load() builds the object and makes it own itself through _self,
 * send() picks the route, and finish() stores the result, dispatches it and calls destroy(), which
 * ends that ownership. The callbacks hold only weak pointers, so an answer to a request already
 * gone is dropped.
 */
#include "utils/URLLoad.h"

#include "debug.h"
#include "platform/files/AsyncFiles.h"

std::shared_ptr<URLLoad> URLLoad::load(std::optional<std::string> URL, Listener ON_COMPLETE,
                                       Variables VARIABLES, std::any PARAMS, std::string DATA_FORMAT,
                                       Headers HEADERS) {
    if (!URL) return nullptr;
    auto request = std::make_shared<URLLoad>(Passkey{}, std::move(PARAMS), std::move(DATA_FORMAT));
    // Must come before send(), which takes its weak pointer from _self; an empty one would make
    // the callbacks drop the answer.
    request->_self = request;
    request->send(*URL, VARIABLES, HEADERS);
    // Registered after sending: every answer comes on a later turn, so it is never missed.
    if (ON_COMPLETE) request->signalLoaded.add(std::move(ON_COMPLETE));
    return request;
}

URLLoad::URLLoad(Passkey, std::any PARAMS, std::string DATA_FORMAT)
    : params(std::move(PARAMS)), _dataFormat(std::move(DATA_FORMAT)) {
    if (_dataFormat != "text" && _dataFormat != "binary")
        debug("URLLoad: unknown data format", _dataFormat, "- the body is kept as it came");
}

std::string URLLoad::encodeForm(const Fields& FIELDS) {
    static const char* hex = "0123456789ABCDEF";
    auto encode = [](const std::string& TEXT) {
        std::string out;
        for (unsigned char c : TEXT) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                // High four bits, then low four: a space (0x20) gives %20. The loop reads unsigned
                // bytes, so a byte above 127 cannot give a negative index.
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    std::string body;
    for (const auto& [key, value] : FIELDS) {
        if (!body.empty()) body += '&';
        body += encode(key) + "=" + encode(value);
    }
    return body;
}

void URLLoad::send(const std::string& URL, const Variables& VARIABLES, const Headers& HEADERS) {
    std::weak_ptr<URLLoad> self = _self;
    if (!platform::URLRequest::hasScheme(URL)) {
        auto file = platform::AsyncFiles::applicationFile(URL);
        if (!file) {
            // Fails on a later turn instead of here, since load() has not yet added the listener.
            platform::AsyncFiles::later([self] {
                if (auto load = self.lock()) load->finish(false, "");
            });
            return;
        }
        platform::AsyncFiles::read(*file, [self](platform::AsyncFiles::ReadResult RESULT) {
            if (auto load = self.lock())
                load->finish(RESULT.ok, std::string(RESULT.bytes.begin(), RESULT.bytes.end()));
        });
        return;
    }
    platform::URLRequest::Options options;
    options.url = URL;
    options.method = "POST";
    if (auto text = std::get_if<std::string>(&VARIABLES)) {
        options.body = *text;
    } else {
        options.body =
            encodeForm(std::holds_alternative<Fields>(VARIABLES) ? std::get<Fields>(VARIABLES) : Fields{});
    }
    options.contentType = "application/x-www-form-urlencoded";
    for (const auto& [name, value] : HEADERS)
        options.headers.push_back(name + ": " + value);
    // A web address that is neither http nor https fails here too, reported like an I/O error.
    _request = platform::URLRequest::send(options, [self](platform::URLRequest::Response RESPONSE) {
        if (auto load = self.lock()) load->finish(RESPONSE.ok, std::move(RESPONSE.body));
    });
}

void URLLoad::finish(bool SUCCESS, std::string DATA) {
    // The caller may still hold a request it destroyed; its late answer ends here without a
    // dispatch.
    if (_destroyed) return;
    // destroy() clears _self, so this copy holds the object until the function returns.
    auto keep = _self;
    // Dropped first, so destroy() does not cancel a request that has already answered.
    _request.reset();
    _success = SUCCESS;
    if (SUCCESS) data = std::move(DATA);
    signalLoaded.dispatch(this);
    destroy();
}

void URLLoad::destroy() {
    _destroyed = true;
    signalLoaded.removeAll();
    params.reset();
    if (_request) _request->cancel();
    _request.reset();
    // Comes last, as this may free the object.
    _self.reset();
}
