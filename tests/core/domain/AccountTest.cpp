/*
 * Checks the account records: the rule for guest addresses, the JSON form of a user profile, and
 * the equality and text form of the sign-in result types. Profiles go from JSON to a record and
 * back, which shows what is required, what is filled in and what is left out. The result types are
 * variants, so they compare first by alternative and then by content.
 */
#include "core/domain/Account.h"

#include <gtest/gtest.h>

#include "PrintRecords.h"

using namespace palomir::trainer;
using namespace palomir::trainer::domain;

// An address is anonymous if, after trimming and ignoring case, it ends in "@" plus the domain.
// The "@" must stand right before it, so subdomains and "xguests" fail, while an empty name before
// the "@" passes. An absent address is not anonymous.
TEST(Account, anonymousAddressRule) {
    const std::string d = "guests.example.test";
    struct Case { std::optional<std::string> email; bool anonymous; };
    const Case cases[] = {
        {std::nullopt, false},
        {"abc@guests.example.test", true},
        {"  ABC@GUESTS.Example.TEST \n", true},
        {"abc@sub.guests.example.test", false},
        {"abc@xguests.example.test", false},
        {"guests.example.test", false},
        {"@guests.example.test", true},
        {"abc@guests.example.test.evil", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAnonymousAccountEmail(c.email, d), c.anonymous) << c.email.value_or("(absent)");
    EXPECT_FALSE(ANON_EMAIL_DOMAIN.empty());
    EXPECT_TRUE(isAnonymousAccountEmail("x@" + std::string(ANON_EMAIL_DOMAIN)));
    UserProfile guest{"u1", "p@" + std::string(ANON_EMAIL_DOMAIN), std::nullopt, std::nullopt};
    // The profile takes no domain argument; it applies the same rule with the built-in
    // ANON_EMAIL_DOMAIN.
    EXPECT_TRUE(guest.isAnonymous());
}

TEST(Account, userProfileJson) {
    // The unknown member "x" is ignored and member order does not matter. The missing locale
    // becomes "de" and the missing createdAt stays empty.
    UserProfile p = UserProfile::fromJson(parseJson(R"({"avatarUrl":null,"displayName":"Ada","email":null,"id":"u1","x":1})"));
    EXPECT_EQ(p, (UserProfile{"u1", std::nullopt, "Ada", std::nullopt, "de", std::nullopt}));
    // Members that still have their default are left out unless JsonDefaults::Write is given. The
    // null email stays, because email is required and reading would fail without it.
    EXPECT_EQ(dumpJson(UserProfile::toJson(p)), R"({"id":"u1","email":null,"displayName":"Ada","avatarUrl":null})");
    EXPECT_EQ(dumpJson(UserProfile::toJson(p, JsonDefaults::Write)),
              R"({"id":"u1","email":null,"displayName":"Ada","avatarUrl":null,"locale":"de","createdAt":null})");
    UserProfile full{"u2", "a@b.c", std::nullopt, "https://x/a.png", "en", "2024-01-02T03:04:05Z"};
    EXPECT_EQ(UserProfile::fromJson(UserProfile::toJson(full)), full);
    try {
        // A missing email is an error although a null one is accepted: null says there is no
        // address, while absence means a malformed record.
        UserProfile::fromJson(parseJson(R"({"id":"u1","displayName":null,"avatarUrl":null})"));
        ADD_FAILURE();
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "UserProfile: missing required member \"email\"");
    }
    // A number is not turned into text for the id; it is rejected.
    EXPECT_THROW(UserProfile::fromJson(parseJson(R"({"id":7,"email":null,"displayName":null,"avatarUrl":null})")),
                 JsonError);
}

TEST(Account, familiesCompareAndPrint) {
    const UserProfile p{"u1", "a@b.c", std::nullopt, std::nullopt};
    AuthState a = Authenticated{p, AuthProvider::GOOGLE};
    AuthState b = Authenticated{p, AuthProvider::GOOGLE};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<AuthState>{}(a), std::hash<AuthState>{}(b));
    // The same profile with another provider is a different state.
    EXPECT_NE(a, (AuthState{Authenticated{p, AuthProvider::APPLE}}));
    // These alternatives carry no data, so only the kind of state tells them apart.
    EXPECT_NE(AuthState{Unauthenticated{}}, AuthState{Anonymous{}});
    EXPECT_EQ(AuthState{Anonymous{}}, AuthState{Anonymous{}});
    EXPECT_EQ(toString(AuthState{Unauthenticated{}}), "Unauthenticated");
    EXPECT_EQ(toString(a),
              "Authenticated(profile=UserProfile(id=u1, email=a@b.c, displayName=null, avatarUrl=null, "
              "locale=de, createdAt=null), provider=GOOGLE)");
    EXPECT_EQ(toString(SignUpOutcome{ConfirmationPending{"a@b.c"}}), "ConfirmationPending(email=a@b.c)");

    using R = AuthResult<std::optional<std::string>>;
    // A success that holds an empty optional is still a success, and equal to another one like it.
    EXPECT_EQ((R{Success<std::optional<std::string>>{std::nullopt}}), (R{Success<std::optional<std::string>>{std::nullopt}}));
    EXPECT_EQ(toString(R{Success<std::optional<std::string>>{"v"}}), "Success(value=v)");
    auto cause = std::make_exception_ptr(std::runtime_error("timeout"));
    // An exception_ptr has no text of its own; the printed cause is the what() of the exception it
    // holds. A null pointer prints as "null".
    EXPECT_EQ(toString(R{Failure{"Network", cause}}), "Failure(message=Network, cause=timeout)");
    EXPECT_EQ(toString(AuthResult<std::monostate>{Failure{"No", nullptr}}), "Failure(message=No, cause=null)");
    // With no value to carry, the result holds a monostate, which prints as "Unit".
    EXPECT_EQ(toString(AuthResult<std::monostate>{Success<std::monostate>{}}), "Success(value=Unit)");
    EXPECT_EQ((LinkedIdentity{"i1", "google", std::nullopt}).toString(),
              "LinkedIdentity(identityId=i1, provider=google, identifier=null)");
}
