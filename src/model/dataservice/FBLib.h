#pragma once
// The social network: login with the read permission "public_profile", logout, and the feed dialog that
// shares a won race. The login itself lives in the platform's social-network extension: nothing here keeps a
// login flag, and no token ever passes through.
#include "platform/native/SocialExtension.h"
#include "utils/Signal.h"

#include <memory>

class FBLib {
public:
    FBLib();
    ~FBLib();
    FBLib(const FBLib&) = delete;
    FBLib& operator=(const FBLib&) = delete;

    // A login's result: true when the player is logged in.
    Signal<bool> signalFacebookLogin;

    bool isSupported() const { return _extension != nullptr; }
    bool isLoggedIn() const;
    // CALLBACK runs once, at the next result.
    void facebookLogin(Signal<bool>::Listener CALLBACK = {});
    void facebookLogout();
    void facebookShare();
    void destroy();

private:
    std::shared_ptr<platform::native::SocialExtension> _extension;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};
