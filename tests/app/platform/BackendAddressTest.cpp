/*
 * Runs tables of addresses through the checks that decide what the app accepts: image addresses on
 * its own backend, loopback hosts, sign-in callbacks, and links handed to the browser. A row pairs
 * an input with the expected verdict, and a loop feeds the rows to one function and prints the
 * input on a mismatch. The tests share no state, so a new case is just a new row.
 */
#include <gtest/gtest.h>

#include "app/platform/AuthLinks.h"
#include "app/platform/BackendAddress.h"

namespace {
using namespace brevanto::app;

TEST(BackendAddressTest, OnlyTheBackendsOwnPathsOverASafeScheme) {
    // The path has to lie below this prefix after it is resolved: question-images/../avatars/a.png
    // starts with the right text but ends up in another bucket, so its row expects false.
    const QString images = QStringLiteral("/storage/v1/object/public/question-images/");
    struct Case { const char* base; const char* url; bool ok; };
    // The accepted rows show what may differ in writing: a trailing slash on the base, the case of
    // the host, and a spelled-out default port, since 443 is what https uses anyway. An empty base
    // accepts nothing.
    const Case cases[] = {
        {"https://api.example.org", "https://api.example.org/storage/v1/object/public/question-images/a.png", true},
        {"https://api.example.org/", "https://api.example.org/storage/v1/object/public/question-images/a.png", true},
        {"https://api.example.org", "https://API.example.org:443/storage/v1/object/public/question-images/a.png", true},
        {"http://127.0.0.1:54321", "http://127.0.0.1:54321/storage/v1/object/public/question-images/a.png", true},
        {"http://[::1]:8080", "http://[::1]:8080/storage/v1/object/public/question-images/a.png", true},
        {"http://localhost:8080", "http://localhost:8080/storage/v1/object/public/question-images/a.png", true},
        // plain http away from loopback, another host, port, scheme or bucket
        {"http://api.example.org", "http://api.example.org/storage/v1/object/public/question-images/a.png", false},
        {"http://10.0.0.5:8080", "http://10.0.0.5:8080/storage/v1/object/public/question-images/a.png", false},
        {"https://api.example.org", "https://evil.example.org/storage/v1/object/public/question-images/a.png", false},
        {"https://api.example.org", "https://api.example.org:8443/storage/v1/object/public/question-images/a.png", false},
        {"https://api.example.org", "http://api.example.org/storage/v1/object/public/question-images/a.png", false},
        {"http://127.0.0.1:54321", "http://127.0.0.1:54322/storage/v1/object/public/question-images/a.png", false},
        {"https://api.example.org", "https://api.example.org/storage/v1/object/public/avatars/a.png", false},
        {"https://api.example.org", "https://api.example.org/storage/v1/object/public/question-images/../avatars/a.png", false},
        {"https://api.example.org", "https://api.example.org/storage/v1/object/public/question-images%2F..%2F..%2Fx", false},
        {"https://api.example.org", "https://user@api.example.org/storage/v1/object/public/question-images/a.png", false},
        {"", "https://api.example.org/storage/v1/object/public/question-images/a.png", false},
        {"ftp://api.example.org", "ftp://api.example.org/storage/v1/object/public/question-images/a.png", false},
    };
    // EXPECT rather than ASSERT, so one run reports all failing rows.
    for (const auto& c : cases)
        EXPECT_EQ(isBackendAddress(QUrl(QString::fromUtf8(c.url)), c.base, images), c.ok) << c.base << " " << c.url;
}

TEST(BackendAddressTest, LoopbackInEveryWrittenForm) {
    struct Case { const char* host; bool loopback; };
    const Case cases[] = {
        {"localhost", true}, {"LocalHost", true}, {"127.0.0.1", true}, {"127.255.255.254", true},
        {"127.1", true}, {"0x7f.1", true}, {"0177.0.0.1", true}, {"2130706433", true},
        {"::1", true}, {"0:0:0:0:0:0:0:1", true}, {"::ffff:127.0.0.1", true}, {"::1%lo", true},
        {" 127.0.0.1 ", true},
        {"128.0.0.1", false}, {"126.255.255.255", false}, {"10.0.0.5", false}, {"127.0.0.256", false},
        {"127.0.0.1.", false}, {"127..1", false}, {"127.0.0.1 x", false}, {"127.0.0.1x", false},
        {"::", false}, {"::2", false}, {"::127.0.0.1", false}, {"::ffff:128.0.0.1", false}, {"[::1]", false},
        {"localhost.example.org", false}, {"", false}, {"\u0661\u0662\u0667.0.0.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLoopbackHost(QString::fromUtf8(c.host)), c.loopback) << c.host;
}

TEST(AuthLinksTest, OnlyOurCallbackIsTakenAndOnlyWebAddressesAreOpened) {
    struct Case { const char* address; bool callback; };
    // A query, a fragment, a lone slash or nothing may follow the callback host. A longer path, a
    // user name, a port or another scheme makes it a different address.
    const Case cases[] = {
        {"zentavo://auth-callback#access_token=a&state=s", true},
        {"zentavo://auth-callback/?error=access_denied", true},
        {"zentavo://auth-callback", true},
        {"zentavo://other#access_token=a", false},
        {"zentavo://auth-callback/more#access_token=a", false},
        {"zentavo://user@auth-callback#access_token=a", false},
        {"zentavo://auth-callback:80#access_token=a", false},
        {"https://auth-callback#access_token=a", false},
        {"--platform=offscreen", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAuthCallbackAddress(QString::fromUtf8(c.address)), c.callback) << c.address;
    // Well formed apart from its 20024 characters, so the refusal here rests on length alone.
    EXPECT_FALSE(isAuthCallbackAddress("zentavo://auth-callback#" + QString(20000, QLatin1Char('a'))));
    // The first argument is skipped as the program name; the callbacks after it come back in their
    // given order.
    EXPECT_EQ(authCallbacksIn({"brevanto", "zentavo://auth-callback#x=1", "zentavo://auth-callback#y=2"}),
              QStringList({"zentavo://auth-callback#x=1", "zentavo://auth-callback#y=2"}));
    EXPECT_TRUE(authCallbacksIn({"zentavo://auth-callback#x=1"}).isEmpty());  // the program's own name

    // A refusal is an exception and not a return value, so callers have to catch it. Plain http is
    // refused too, although it is a web address.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://accounts.example.org/x", "not a url",
                            "smb://host/share"})
        EXPECT_THROW(openBackendLinkInBrowser(bad), std::invalid_argument) << bad;
}

}  // namespace
