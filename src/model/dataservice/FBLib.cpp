/*
 * Drives login, logout and sharing through the platform's social extension, which is looked up
 * once, in the constructor. When none is found, _extension stays null and each request ends early:
 * a login answers false, a share only leaves a log line. The extension answers a login through a
 * callback, which passes the result on through signalFacebookLogin. destroy() may come before that
 * answer, so the callback holds a weak reference to _alive and does nothing once that token has
 * been replaced.
 */
#include "model/dataservice/FBLib.h"

#include "debug.h"
#include "model/Model.h"
#include "platform/native/ExtensionHost.h"

#include <string_view>

namespace {

// What the extension hands back is logged; an access token inside it never is.
std::string withoutTokens(std::string TEXT) {
    static const std::string KEY = "access_token";
    // In access_token=abc&x=1 the skip passes the equals sign, the value ends before the
    // ampersand, and only abc is replaced. The search then goes on just behind the match's first
    // letter, so later tokens are hidden too.
    for (std::size_t at = TEXT.find(KEY); at != std::string::npos; at = TEXT.find(KEY, at + 1)) {
        std::size_t start = at + KEY.size();
        // Quotes of either kind, escaped or not, and any blank may stand between the name and the value.
        while (start < TEXT.size() &&
               std::string_view("=:\"'\\ \t").find(TEXT[start]) != std::string_view::npos)
            ++start;
        std::size_t end = TEXT.find_first_of("&\"'\\, \t\r\n", start);
        if (end == std::string::npos) end = TEXT.size();
        TEXT.replace(start, end - start, "<hidden>");
    }
    return TEXT;
}

} // namespace

FBLib::FBLib() {
    if (!Model::FB_ENABLED) return;
    platform::native::ExtensionHost* host = platform::native::currentExtensionHost();
    auto extension = host ? host->socialExtension() : nullptr;
    if (!extension) {
        debug("FB not supported");
        return;
    }
    _extension = std::move(extension);
    _extension->init(Model::FB_ID, false, Model::FB_URL_SCHEME_SUFFIX);
    _extension->setLogging(true);
    _extension->setUsingGPUContext(true);
}

FBLib::~FBLib() {
    destroy();
}

void FBLib::destroy() {
    // A new token expires the weak references held by logins still waiting, so a late answer no
    // longer touches this object.
    _alive = std::make_shared<int>(0);
    _extension.reset();
    signalFacebookLogin.removeAll();
}

bool FBLib::isLoggedIn() const {
    return _extension && _extension->isSessionOpen();
}

void FBLib::facebookLogin(Signal<bool>::Listener CALLBACK) {
    // Added before the early answers below, so that CALLBACK also hears a result dispatched within
    // this very call.
    if (CALLBACK) signalFacebookLogin.addOnce(std::move(CALLBACK));
    if (!_extension) {
        signalFacebookLogin.dispatch(false);
        return;
    }
    if (_extension->isSessionOpen()) {
        signalFacebookLogin.dispatch(true);
        return;
    }
    std::weak_ptr<int> alive = _alive;
    _extension->openSessionWithReadPermissions(
        {"public_profile"},
        [this, alive](bool SUCCESS, bool CANCELLED, const std::string& ERROR) {
            if (alive.expired()) return;
            trace(std::string("FBLib login: success ") + (SUCCESS ? "true" : "false") + ", cancelled " +
                  (CANCELLED ? "true" : "false") + ", error " + withoutTokens(ERROR));
            signalFacebookLogin.dispatch(SUCCESS && !CANCELLED);
        },
        true);
}

void FBLib::facebookLogout() {
    if (!_extension || !_extension->isSessionOpen()) return;
    _extension->closeSessionAndClearTokenInformation();
}

void FBLib::facebookShare() {
    if (!_extension) {
        debug("Facebook not inited");
        return;
    }
    _extension->dialog("feed",
                       {{"link", Model::FB_FEED_LINK_URL},
                        {"name", Model::FB_FEED_NAME},
                        {"caption", Model::FB_FEED_CAPTION},
                        {"description", Model::FB_FEED_DESCRIPTION},
                        {"picture", Model::FB_FEED_IMAGE_URL}},
                       [](const std::string& ANSWER) { debug("FB SHARE: " + withoutTokens(ANSWER)); });
}
