/*
 * Sends requests to a small local server and checks the one answer each of them gives. The server
 * picks its reply by path: a late one, an oversized one, a 404, or 1000 bytes for any other path.
 * The test lowers the shared limits in URLRequest first, and the fixture puts them back
 * afterwards.
 */
#include "platform/net/URLRequest.h"
#include "support/AsyncFixture.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

class URLRequestTest : public AsyncFixture {
protected:
    // The limits are static, so values left behind by a test would carry over to later tests in
    // the same process.
    void TearDown() override {
        platform::URLRequest::TIMEOUT_MS = 30000;
        platform::URLRequest::MAX_BYTES = 64u * 1024u * 1024u;
        AsyncFixture::TearDown();
    }
};

} // namespace

// Every way a request can go wrong ends in one failed answer with a readable reason, never a hang.
TEST_F(URLRequestTest, FailuresReportLikeIOErrors) {
    LocalHttpServer server([](const LocalHttpServer::Request& R) {
        if (R.path == "/slow") return LocalHttpServer::Reply{200, "late", 3000};
        if (R.path == "/big") return LocalHttpServer::Reply{200, std::string(5000, 'x')};
        if (R.path == "/gone") return LocalHttpServer::Reply{404, "missing"};
        return LocalHttpServer::Reply{200, std::string(1000, 'y')};
    });
    // Well below the 3000 given to the slow reply, so the timeout comes first.
    platform::URLRequest::TIMEOUT_MS = 400;
    platform::URLRequest::MAX_BYTES = 1000;
    struct Case {
        std::string url;
        bool ok;
        std::string reason;
    };
    // The first case falls through to the 1000-byte reply and equals the cap of 1000, which is
    // still allowed; the 5000 bytes of /big are not.
    const std::vector<Case> cases = {
        {server.url("/exactly-the-cap"), true, ""},
        {server.url("/big"), false, "larger than 1000 bytes"},
        {server.url("/slow"), false, "Timeout"},
        {server.url("/gone"), false, "HTTP status 404"},
        {"http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/", false, "connect"},
        {"ftp://127.0.0.1/x", false, "Only http and https"},
        {"file:///etc/hostname", false, "Only http and https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<platform::URLRequest::Response> answer;
        platform::URLRequest::Options options;
        options.url = c.url;
        platform::URLRequest::send(options, [&](platform::URLRequest::Response R) { answer = std::move(R); });
        // The answer must not arrive from inside send itself, only once the loop is pumped.
        EXPECT_FALSE(answer.has_value());
        ASSERT_TRUE(pumpUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->ok, c.ok);
        // An empty reason is found in any string, so this line asks nothing of the successful
        // case.
        EXPECT_NE(answer->error.find(c.reason), std::string::npos) << answer->error;
        if (c.ok) {
            EXPECT_EQ(answer->body.size(), 1000u);
        }
    }

    // A cancelled request never answers.
    bool answered = false;
    platform::URLRequest::Options options;
    options.url = server.url("/slow");
    platform::URLRequest::send(options, [&](platform::URLRequest::Response) { answered = true; })->cancel();
    settle();
    EXPECT_FALSE(answered);
}
