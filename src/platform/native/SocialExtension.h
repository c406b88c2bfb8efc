#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::native {

// The social-network extension of another party (one instance per process), as the platform offers it. Its
// answers arrive through the main-thread queue, never inside the call that asked. It keeps the login and its
// token itself: nothing here hands the token out, so game code cannot log it by mistake.
class SocialExtension {
public:
    // success, cancelled by the user, error text (empty when none)
    using LoginDone = std::function<void(bool SUCCESS, bool CANCELLED, const std::string& ERROR)>;
    using DialogDone = std::function<void(const std::string& ANSWER)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    SocialExtension() = default;
    virtual ~SocialExtension() = default;
    SocialExtension(const SocialExtension&) = delete;
    SocialExtension& operator=(const SocialExtension&) = delete;

    virtual void init(const std::string& APP_ID, bool FLAG, const std::string& URL_SCHEME_SUFFIX) = 0;
    // The extension's own log.
    virtual void setLogging(bool ON) = 0;
    // The application draws through the GPU context: the extension's dialogs go above it.
    virtual void setUsingGPUContext(bool ON) = 0;

    virtual bool isSessionOpen() const = 0;
    virtual void openSessionWithReadPermissions(const std::vector<std::string>& PERMISSIONS, LoginDone DONE,
                                                bool ALLOW_UI) = 0;
    // Closes the login and forgets the stored token.
    virtual void closeSessionAndClearTokenInformation() = 0;
    // A web dialog by name ("feed") with its fields.
    virtual void dialog(const std::string& METHOD, const Fields& FIELDS, DialogDone DONE) = 0;
};

} // namespace platform::native
