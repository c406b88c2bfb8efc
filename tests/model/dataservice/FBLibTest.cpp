/*
 * Drives the Facebook layer against a fake social extension that records what it is asked and
 * gives its login and dialog answers at the next frame step. The fixture puts the fake into the
 * extension host and fills the static settings on Model before make() builds the FBLib, because
 * the extension is started with those values during construction. Login results arrive both at a
 * signal, which the fixture collects in results, and at an optional callback that is used once.
 * Other tests cover logging out, the share dialog, hiding tokens in the log, and running without
 * the extension.
 */
#include "model/dataservice/FBLib.h"

#include "platform/native/DesktopExtensionHost.h"
#include "support/NativeFixture.h"

using platform::native::FakeSocialExtension;

namespace {

class FBLibTest : public NativeFixture {
protected:
    void SetUp() override {
        NativeFixture::SetUp();
        social = std::make_shared<FakeSocialExtension>();
        host->setSocialExtension(social);
        Model::FB_ID = "4242";
        Model::FB_URL_SCHEME_SUFFIX = "lite";
        Model::FB_FEED_NAME = "Epic Win";
        Model::FB_FEED_CAPTION = "I won a race in Skid Loop!";
        Model::FB_FEED_DESCRIPTION = "Come join the racing!";
        Model::FB_FEED_LINK_URL = "https://example.invalid/store";
        Model::FB_FEED_IMAGE_URL = "https://example.invalid/win.png";
    }
    void TearDown() override {
        // The FBLib goes first, since its listener points back into this fixture and it uses the
        // extension held by the host.
        facebook.reset();
        social.reset();
        // Two tests call TearDown and SetUp inside a loop on the same fixture object, so old
        // answers must not stay.
        results.clear();
        NativeFixture::TearDown();
    }
    // Kept apart from SetUp so that a test can still change the settings or the host before the
    // FBLib reads them.
    void make() {
        facebook = std::make_unique<FBLib>();
        facebook->signalFacebookLogin.add([this](const bool& OK) { results.push_back(OK); });
    }

    std::shared_ptr<FakeSocialExtension> social;
    std::unique_ptr<FBLib> facebook;
    std::vector<bool> results;
};

} // namespace

TEST_F(FBLibTest, StartsTheExtensionWithTheConfiguredValues) {
    make();
    EXPECT_TRUE(facebook->isSupported());
    // The fake writes its start values joined by bars. The first and the last are the FB_ID and
    // the URL scheme suffix from SetUp.
    EXPECT_EQ(social->inits, std::vector<std::string>{"4242|false|lite"});
    EXPECT_TRUE(social->logging);
    EXPECT_TRUE(social->usingGPUContext);
    EXPECT_FALSE(facebook->isLoggedIn());
}

TEST_F(FBLibTest, LoginAnswersReachTheSignalAndTheCallbackOnce) {
    struct Case {
        const char* what;
        // Holds success, cancelled and an error text, in this order. A login counts when success
        // is set and cancelled is not, so {true, true} gives false.
        FakeSocialExtension::LoginAnswer answer;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"success", {true, false, ""}, true},
        {"cancelled", {false, true, ""}, false},
        {"cancelled though successful", {true, true, ""}, false},
        {"failed", {false, false, "network"}, false},
    };
    for (const Case& c : cases) {
        // SetUp has already run for the test, so each round first tears down and then begins anew.
        // The last round is torn down by the test framework.
        TearDown();
        SetUp();
        make();
        social->loginAnswer = c.answer;
        std::vector<bool> called;
        facebook->facebookLogin([&](const bool& OK) { called.push_back(OK); });
        EXPECT_TRUE(called.empty()) << c.what; // the extension answers later
        runtime->stepFrame();
        EXPECT_EQ(called, std::vector<bool>{c.expected}) << c.what;
        EXPECT_EQ(results, std::vector<bool>{c.expected}) << c.what;
        EXPECT_EQ(social->loginRequests, (std::vector<std::vector<std::string>>{{"public_profile"}}))
            << c.what;
        EXPECT_EQ(social->loginAllowedUI, std::vector<bool>{true}) << c.what;
        EXPECT_EQ(facebook->isLoggedIn(), c.expected) << c.what;
        // The callback was a once-listener: the next result reaches only the signal's own listeners.
        facebook->facebookLogin();
        // After a success the login is open and the second call has answered at once. In the other
        // cases the answer comes with this step.
        runtime->stepFrame();
        EXPECT_EQ(called.size(), 1u) << c.what;
    }
}

TEST_F(FBLibTest, AnOpenLoginAnswersTrueAtOnceAndLogoutClosesIt) {
    make();
    social->sessionOpen = true;
    std::vector<bool> called;
    facebook->facebookLogin([&](const bool& OK) { called.push_back(OK); });
    // No frame was stepped: with an open login the callback runs inside the call, and the
    // extension is not asked.
    EXPECT_EQ(called, std::vector<bool>{true});
    EXPECT_TRUE(social->loginRequests.empty());
    facebook->facebookLogout();
    EXPECT_FALSE(facebook->isLoggedIn());
    EXPECT_EQ(social->tokenClears, 1);
    facebook->facebookLogout(); // no open login: nothing
    EXPECT_EQ(social->tokenClears, 1);
}

TEST_F(FBLibTest, ShareOpensTheFeedDialogAndLogsTheAnswerWithoutTokens) {
    make();
    // The token stands in the middle, so hiding it must stop at the next &: post_id and x=1 have
    // to survive in the log line.
    social->dialogAnswer = "fbconnect://success?post_id=12&access_token=SECRET123&x=1";
    facebook->facebookShare();
    ASSERT_EQ(social->dialogs.size(), 1u);
    EXPECT_EQ(social->dialogs[0].method, "feed");
    EXPECT_EQ(social->dialogs[0].fields,
              (platform::native::SocialExtension::Fields{{"link", "https://example.invalid/store"},
                                                         {"name", "Epic Win"},
                                                         {"caption", "I won a race in Skid Loop!"},
                                                         {"description", "Come join the racing!"},
                                                         {"picture", "https://example.invalid/win.png"}}));
    // The dialog's answer comes with the next frame, and its log line with it.
    runtime->stepFrame();
    EXPECT_TRUE(logged("FB SHARE: fbconnect://success?post_id=12&access_token=<hidden>&x=1"));
    EXPECT_FALSE(logged("SECRET123"));
    // A failed login's text goes to the console, a token in it never does.
    social->loginAnswer = {false, false, "bad session {\"access_token\":\"SECRET456\"}"};
    facebook->facebookLogin();
    runtime->stepFrame();
    EXPECT_TRUE(logged("FBLib login: success false, cancelled false, error bad session"));
    EXPECT_FALSE(logged("SECRET456"));
    // Whatever quoting or spacing the answer uses, the value never reaches the log.
    for (const char* answer : {"{'access_token': 'SECRET789'}", "access_token\tSECRET789\n",
                               "error {\\\"access_token\\\":\\\"SECRET789\\\"}", "access_token = SECRET789",
                               "access_token=SECRET789"}) {
        SCOPED_TRACE(answer);
        // Without this the <hidden> from an earlier answer would satisfy the check below.
        log.clear();
        social->dialogAnswer = answer;
        facebook->facebookShare();
        runtime->stepFrame();
        // Both checks are needed: this one shows that the answer was logged with its token
        // replaced, the next that the value itself is gone.
        EXPECT_TRUE(logged("<hidden>"));
        EXPECT_FALSE(logged("SECRET789"));
    }
}

TEST_F(FBLibTest, WithoutTheExtensionEverythingAnswersFalseAtOnce) {
    struct Case {
        const char* what;
        bool enabled;
        bool logsNotSupported;
    };
    for (const Case& c :
         std::vector<Case>{{"switched off", false, false}, {"not on this device", true, true}}) {
        TearDown();
        SetUp();
        // Replaces the host that held the fake with one that was not given it. This has to come
        // before make().
        platformHost->native.fill<platform::native::ExtensionHost>(
            std::make_unique<platform::native::DesktopExtensionHost>());
        Model::FB_ENABLED = c.enabled;
        make();
        // The log line appears when Facebook is switched on but missing, and not when it was
        // switched off by the setting.
        EXPECT_EQ(logged("FB not supported"), c.logsNotSupported) << c.what;
        EXPECT_FALSE(facebook->isSupported()) << c.what;
        EXPECT_FALSE(facebook->isLoggedIn()) << c.what;
        std::vector<bool> called;
        facebook->facebookLogin([&](const bool& OK) { called.push_back(OK); });
        EXPECT_EQ(called, std::vector<bool>{false}) << c.what; // before returning
        EXPECT_EQ(results, std::vector<bool>{false}) << c.what;
        facebook->facebookLogout();
        facebook->facebookShare();
        // Logging out and sharing without the extension leave a log line and do nothing else that
        // a caller must handle.
        EXPECT_TRUE(logged("Facebook not inited")) << c.what;
        // The fake from SetUp was never started, so nothing reached it by another way.
        EXPECT_TRUE(social->inits.empty()) << c.what;
    }
}
