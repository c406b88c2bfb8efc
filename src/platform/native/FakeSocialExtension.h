#pragma once
#include "platform/native/SocialExtension.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::native {

// A social-network extension for tests: records what it is asked, answers logins and dialogs as scripted,
// through the main-thread queue.
class FakeSocialExtension : public SocialExtension {
public:
    struct LoginAnswer {
        bool success = true;
        bool cancelled = false;
        std::string error;
    };
    struct Dialog {
        std::string method;
        Fields fields;
    };

    void init(const std::string& APP_ID, bool FLAG, const std::string& URL_SCHEME_SUFFIX) override;
    void setLogging(bool ON) override { logging = ON; }
    void setUsingGPUContext(bool ON) override { usingGPUContext = ON; }
    bool isSessionOpen() const override { return sessionOpen; }
    void openSessionWithReadPermissions(const std::vector<std::string>& PERMISSIONS, LoginDone DONE,
                                        bool ALLOW_UI) override;
    void closeSessionAndClearTokenInformation() override;
    void dialog(const std::string& METHOD, const Fields& FIELDS, DialogDone DONE) override;

    // What the next logins answer; a successful one opens the session.
    LoginAnswer loginAnswer;
    std::string dialogAnswer = "post_id=1";
    bool sessionOpen = false;

    // "appId|flag|suffix" per init.
    std::vector<std::string> inits;
    bool logging = false;
    bool usingGPUContext = false;
    // Permissions asked for, per login; whether each allowed screens.
    std::vector<std::vector<std::string>> loginRequests;
    std::vector<bool> loginAllowedUI;
    int tokenClears = 0;
    std::vector<Dialog> dialogs;

private:
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace platform::native
