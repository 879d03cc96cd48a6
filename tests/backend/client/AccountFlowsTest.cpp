#include <gtest/gtest.h>

#include "core/data/auth/AccountOperations.h"
#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/SessionWait.h"
#include "core/data/auth/SupabaseBackendClient.h"
#include "tests/backend/support/BackendInstance.h"

namespace palomir::trainer::data::auth {
namespace {

class MemoryGuestStore final : public GuestCredentialStore {
public:
    async::Future<void> clear() override {
        std::lock_guard l(m);
        v.reset();
        return async::readyFuture();
    }
    async::Future<std::optional<std::string>> read() override {
        std::lock_guard l(m);
        return async::readyFuture(v);
    }
    async::Future<void> write(std::string t) override {
        std::lock_guard l(m);
        v = std::move(t);
        return async::readyFuture();
    }
    std::mutex m;
    std::optional<std::string> v;
};

std::shared_ptr<SupabaseBackendClient> client(std::shared_ptr<SessionStore> store = nullptr) {
    auto& b = brevanto::testing::BackendInstance::shared();
    BackendClientOptions o;
    o.store = store ? store : std::make_shared<MemorySessionStore>();
    auto c = std::make_shared<SupabaseBackendClient>(SupabaseConfig{b.url, b.anonKey}, o);
    sitzungGeladenNow(*c, 5000);
    return c;
}

std::string freshEmail() { return "pilot-" + brevanto::testing::uniqueSuffix() + "@example.org"; }

TEST(AccountFlows, SignUpSignInWrongPasswordAndSignOut) {
    auto c = client();
    AccountOperations ops(c);
    std::string email = freshEmail();
    auto up = ops.signUpEmail(email, "long-enough-pw-1", std::string("Ada"));
    ASSERT_TRUE(std::holds_alternative<domain::Success<domain::SignUpOutcome>>(up))
        << std::get<domain::Failure>(up).message;
    ops.signOut(nullptr);
    auto wrong = ops.signInEmail(email, "not-the-password");
    ASSERT_TRUE(std::holds_alternative<domain::Failure>(wrong));
    auto in = ops.signInEmail(email, "long-enough-pw-1");
    if (std::holds_alternative<domain::Success<domain::UserProfile>>(in)) {
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
        auto out = ops.signOut(nullptr);
        EXPECT_TRUE(std::holds_alternative<domain::Success<std::monostate>>(out));
        EXPECT_EQ(c->sessionStatus().value(), SessionStatus::NotAuthenticated);
    }
}

TEST(AccountFlows, GuestCreatedResumedAndSecured) {
    auto store = std::make_shared<MemoryGuestStore>();
    auto c = client();
    GuestAccountManager manager(c, store, [] { return async::readyFuture(std::optional<std::string>{}); });
    auto first = manager.ensureAccountFor(AnlageZweck::COMMUNITY);
    auto second = manager.ensureAccountFor(AnlageZweck::COMMUNITY);
    EXPECT_EQ(first.get(), GuestAccountResult{guest::CreatedGuest{}});
    EXPECT_EQ(second.get(), GuestAccountResult{guest::AlreadySignedIn{}});
    ASSERT_TRUE(store->v);
    std::string guestId = c->currentUser()->id;

    // A second installation resumes from the stored credentials.
    auto c2 = client();
    GuestAccountManager again(c2, store, [] { return async::readyFuture(std::optional<std::string>{}); });
    EXPECT_EQ(again.resumeStoredGuest().get(), GuestAccountResult{guest::ResumedGuest{}});
    EXPECT_EQ(c2->currentUser()->id, guestId);

    std::string email = freshEmail();
    auto secured = again.secureGuestAccount(email, "a-real-password-9").get();
    EXPECT_EQ(secured, SecureGuestResult{secure::Secured{}}) << toString(secured);
    if (std::holds_alternative<secure::Secured>(secured)) {
        EXPECT_FALSE(store->v);
        EXPECT_EQ(c2->currentUser()->id, guestId);
    }
}

TEST(AccountFlows, StoredSessionIsRefreshedAtStart) {
    auto store = std::make_shared<MemorySessionStore>();
    {
        auto c = client(store);
        AccountOperations ops(c);
        std::string email = freshEmail();
        ops.signUpEmail(email, "long-enough-pw-1", std::nullopt);
        if (!c->currentSession()) GTEST_SKIP() << "stand-in requires e-mail confirmation";
        auto s = *c->currentSession();
        s.expiresAt = 1000;  // expired while the program was closed
        store->save(SESSION_KEY, s.toStored());
    }
    auto c = client(store);
    EXPECT_EQ(c->sessionStatus().value(), SessionStatus::Authenticated);
    EXPECT_GT(c->currentSession()->expiresAt, 1000);
}

}  // namespace
}  // namespace palomir::trainer::data::auth
