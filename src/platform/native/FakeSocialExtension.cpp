/*
 * Requests are recorded at once, while their callbacks run later from the main-thread queue. Each
 * queued task holds a weak pointer that expires with the extension, and then does nothing.
 */
#include "platform/native/FakeSocialExtension.h"

#include "platform/MainThreadQueue.h"

namespace platform::native {

void FakeSocialExtension::init(const std::string& APP_ID, bool FLAG, const std::string& URL_SCHEME_SUFFIX) {
    inits.push_back(APP_ID + "|" + (FLAG ? "true" : "false") + "|" + URL_SCHEME_SUFFIX);
}

void FakeSocialExtension::openSessionWithReadPermissions(const std::vector<std::string>& PERMISSIONS,
                                                         LoginDone DONE, bool ALLOW_UI) {
    loginRequests.push_back(PERMISSIONS);
    loginAllowedUI.push_back(ALLOW_UI);
    std::weak_ptr<int> alive = _alive;
    // The answer is copied at the time of the request, so changing loginAnswer afterwards affects
    // only later logins.
    MainThreadQueue::instance().post([this, alive, answer = loginAnswer, DONE] {
        if (alive.expired()) return;
        // The session opens before DONE runs, so the callback already sees isSessionOpen() as
        // true. A failed or cancelled login leaves an open session open.
        if (answer.success && !answer.cancelled) sessionOpen = true;
        if (DONE) DONE(answer.success, answer.cancelled, answer.error);
    });
}

void FakeSocialExtension::closeSessionAndClearTokenInformation() {
    sessionOpen = false;
    ++tokenClears;
}

void FakeSocialExtension::dialog(const std::string& METHOD, const Fields& FIELDS, DialogDone DONE) {
    dialogs.push_back({METHOD, FIELDS});
    std::weak_ptr<int> alive = _alive;
    MainThreadQueue::instance().post([alive, answer = dialogAnswer, DONE] {
        if (!alive.expired() && DONE) DONE(answer);
    });
}

} // namespace platform::native
