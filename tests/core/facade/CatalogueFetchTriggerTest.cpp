// The full catalogue is fetched once per sign-in, never for a profile change.
#include "tests/core/facade/FacadeFixture.h"

namespace facade_test {
namespace {

class CatalogueFetchTrigger : public FacadeFixture {};

domain::Authenticated signedIn(std::string id, std::optional<std::string> name = std::nullopt) {
    domain::Authenticated a;
    a.profile.id = std::move(id);
    a.profile.displayName = std::move(name);
    return a;
}

TEST_F(CatalogueFetchTrigger, OncePerSignIn) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    const auto fetches = [&] { return b.client->rpcCount("fetch_full_catalog"); };
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(80)); };
    settle();
    EXPECT_EQ(fetches(), 0);  // signed out: nothing to fetch

    struct Step { domain::AuthState state; int fetchesAfter; };
    const Step steps[] = {
        {signedIn("u1"), 1},
        {signedIn("u1", std::string("Ada")), 1},  // same account, new profile
        {domain::Unauthenticated{}, 1},
        {signedIn("u1"), 2},
        {signedIn("u2"), 3},                       // another account
    };
    for (const auto& s : steps) {
        b.auth->state_.set(s.state);
        EXPECT_TRUE(eventually([&] { return fetches() >= s.fetchesAfter; })) << s.fetchesAfter;
        settle();
        EXPECT_EQ(fetches(), s.fetchesAfter);
    }
}

}  // namespace
}  // namespace facade_test
