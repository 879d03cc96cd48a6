// Browser sign-in end to end against the stand-in's test provider: the
// address to open, the provider's redirect to the callback, the hand-over
// from a second start to the running instance, and the sign-in it completes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <QFile>

#include <atomic>
#include <thread>

#include "app/platform/AuthLinks.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/OAuthCallback.h"
#include "tests/app/WaitFor.h"
#include "tests/backend/client/ClientSupport.h"

namespace {

using namespace brevanto::app;
using namespace palomir::trainer;
using apptest::waitFor;
using brevanto::testing::BackendInstance;

// What a second start of the app does, on its own thread (the receiver
// needs this thread's event loop to answer).
bool forwardFromSecondStart(const QString& name, const QStringList& callbacks) {
    std::atomic<bool> done = false;
    bool taken = false;
    std::thread second([&] {
        taken = SingleInstance::forward(name, callbacks, 5000);
        done = true;
    });
    waitFor([&] { return done.load(); }, 10000);
    second.join();
    return taken;
}

// The browser: follows the authorize address to the provider's redirect.
std::string browse(const std::string& base, const std::string& address) {
    EXPECT_EQ(address.rfind(base, 0), 0u) << address;
    httplib::Client cli(base);
    cli.set_follow_location(false);
    auto r = cli.Get(address.substr(base.size()));
    if (!r) return {};
    EXPECT_EQ(r->status, 302) << r->body;
    return r->get_header_value("Location");
}

struct BrowserSignIn : ::testing::Test {
    void SetUp() override {
        email = data::auth::testing::freshEmail();
        gw = BackendInstance::shared().gatewayWith({{"oauth_test_provider", "google"}, {"oauth_test_email", email}});
        client = data::auth::testing::clientAt(gw->url());
        repo = std::make_shared<data::auth::SupabaseAuthRepository>(client);
        name = dir.filePath("link");
        receiver = std::make_unique<AuthCallbackReceiver>(&window, [this] { return repo; }, name);
        receiver->onCompleted = [this](bool ok, const std::string& message) { results.emplace_back(ok, message); };
        ASSERT_TRUE(receiver->listen());
    }
    std::string authorizeAddress() {
        auto r = repo->startOAuth(domain::AuthProvider::GOOGLE, data::auth::defaultOAuthRedirect).get();
        EXPECT_TRUE(std::holds_alternative<domain::Success<std::string>>(r));
        return std::get<domain::Success<std::string>>(r).value;
    }

    std::string email;
    std::unique_ptr<brevanto::testing::ExtraGateway> gw;
    std::shared_ptr<data::auth::SupabaseBackendClient> client;
    std::shared_ptr<data::auth::SupabaseAuthRepository> repo;
    QTemporaryDir dir;
    QString name;
    QWidget window;
    std::unique_ptr<AuthCallbackReceiver> receiver;
    std::vector<std::pair<bool, std::string>> results;
};

TEST_F(BrowserSignIn, CallbackFromASecondStartSignsIn) {
    const std::string callback = browse(gw->url(), authorizeAddress());
    ASSERT_EQ(callback.rfind("zentavo://auth-callback#access_token=", 0), 0u) << callback;

    ASSERT_TRUE(forwardFromSecondStart(name, {QString::fromStdString(callback)}));
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    EXPECT_TRUE(results[0].first) << results[0].second;
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<domain::Authenticated>(repo->state().value()); }));
    EXPECT_EQ(std::get<domain::Authenticated>(repo->state().value()).profile.email, email);
    bool google = false;
    for (const auto& i : repo->linkedIdentities().get()) google = google || i.provider == "google";
    EXPECT_TRUE(google);

    // The same callback again: its state was used up, nothing happens.
    ASSERT_TRUE(forwardFromSecondStart(name, {QString::fromStdString(callback)}));
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].first);
    EXPECT_EQ(results[1].second, "OAuth callback state does not match");
}

TEST_F(BrowserSignIn, ForeignCallbacksAreNotActedOn) {
    // Real tokens of the provider, but a state this app never handed out.
    std::string address = authorizeAddress();
    address = address.substr(0, address.find("&state=")) + "&state=forged";
    const std::string forged = browse(gw->url(), address);
    ASSERT_FALSE(forged.empty());
    // Not our scheme or host: the running instance drops these unread.
    const QStringList others = {QStringLiteral("zentavo://other-host#access_token=x&state=y"),
                                QStringLiteral("https://auth-callback/#access_token=x"),
                                QStringLiteral("zentavo://auth-callback/extra#access_token=x")};
    for (const auto& o : others) EXPECT_FALSE(isAuthCallbackAddress(o)) << o.toStdString();
    ASSERT_TRUE(forwardFromSecondStart(name, QStringList{QString::fromStdString(forged)} + others));
    ASSERT_TRUE(waitFor([&] { return !results.empty(); }));
    QTest::qWait(200);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].first);
    EXPECT_EQ(results[0].second, "OAuth callback state does not match");
    EXPECT_FALSE(std::holds_alternative<domain::Authenticated>(repo->state().value()));
}

TEST_F(BrowserSignIn, ProviderRefusesOtherRedirectsAndProviders) {
    httplib::Client cli(gw->url());
    cli.set_follow_location(false);
    auto evil = cli.Get("/auth/v1/authorize?provider=google&redirect_to=https%3A%2F%2Fevil.example%2F&state=s");
    ASSERT_TRUE(evil);
    EXPECT_EQ(evil->status, 400);
    EXPECT_FALSE(evil->has_header("Location"));
    auto apple = cli.Get("/auth/v1/authorize?provider=apple&redirect_to=zentavo%3A%2F%2Fauth-callback");
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->status, 400);
    EXPECT_NE(apple->body.find("provider_disabled"), std::string::npos);
}

TEST(SingleInstanceTest, OnlyOneListensAndAStaleSocketIsReplaced) {
    QTemporaryDir dir;
    const QString name = dir.filePath("link");
    EXPECT_FALSE(SingleInstance::forward(name, {}, 300));  // nobody runs yet
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.listen());
        SingleInstance second(name);
        EXPECT_FALSE(second.listen());
        int raised = 0;
        QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++raised; });
        EXPECT_TRUE(forwardFromSecondStart(name, {}));
        EXPECT_TRUE(waitFor([&] { return raised == 1; }));
    }
    // A file left where a socket was (a crashed run): the next start takes over.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance next(name);
    EXPECT_TRUE(next.listen());
}

}  // namespace
