/*
 * Tests which name is shown for the current user. A table runs the plain rule over a community
 * profile, a sign-in state and the settings; two live tests then check that the app's observable
 * name follows the language and the sign-out. The live value is updated asynchronously, so those
 * tests wait for it instead of reading it once.
 */
#include "core/i18n/UiStrings.h"
#include "tests/core/facade/FacadeFixture.h"

namespace facade_test {
namespace {

// An address with this ending marks a guest account, both as an email and as a display name.
const std::string kAnon = "@" + std::string(domain::ANON_EMAIL_DOMAIN);

domain::AuthState signedIn(std::optional<std::string> email, std::optional<std::string> displayName) {
    domain::UserProfile p;
    p.id = "u-1";
    p.email = std::move(email);
    p.displayName = std::move(displayName);
    return domain::Authenticated{p};
}

TEST(DisplayNameRule, Table) {
    const std::string guestDe(i18n::UiStrings::get("DE", "account.guest"));
    struct Case {
        const char* name;
        std::optional<community::MyProfile> profile;
        domain::AuthState auth;
        std::optional<std::string> expected;
    };
    // The first usable source wins: pilot name, display name, then the part of the address before
    // the at sign. Names of only spaces or tabs are skipped. Guest addresses are replaced by the
    // guest text, and an empty part before the at sign gives no name.
    const std::vector<Case> cases = {
        {"pilot name wins over everything", community::MyProfile{"u-1", std::string("Falke-7")},
         signedIn("anna@example.org", "Anna"), std::string("Falke-7")},
        {"pilot name shows even signed out", community::MyProfile{"u-1", std::string("Falke-7")},
         domain::Unauthenticated{}, std::string("Falke-7")},
        {"blank pilot name is ignored", community::MyProfile{"u-1", std::string("   ")},
         signedIn("anna@example.org", "Anna"), std::string("Anna")},
        {"signed out", std::nullopt, domain::Unauthenticated{}, std::nullopt},
        {"anonymous state", std::nullopt, domain::Anonymous{}, std::nullopt},
        {"display name", std::nullopt, signedIn("anna@example.org", "Anna B."), std::string("Anna B.")},
        {"blank display name uses the address", std::nullopt, signedIn("pilot@example.org", " \t"),
         std::string("pilot")},
        {"no display name uses the address", std::nullopt, signedIn("pilot@example.org", std::nullopt),
         std::string("pilot")},
        {"guest address", std::nullopt, signedIn("g-1" + kAnon, std::nullopt), guestDe},
        {"guest address as display name is never shown", std::nullopt, signedIn("g-1" + kAnon, "g-1" + kAnon),
         guestDe},
        {"guest display name with a real address", std::nullopt, signedIn("pilot@example.org", "x" + kAnon),
         std::string("pilot")},
        {"address without at sign is shown whole", std::nullopt, signedIn("pilotmail", std::nullopt),
         std::string("pilotmail")},
        {"address starting with the at sign", std::nullopt, signedIn("@example.org", std::nullopt), std::nullopt},
        {"no address", std::nullopt, signedIn(std::nullopt, std::nullopt), std::nullopt},
    };
    data::AppSettings settings;
    // The guest text depends on the language, so it is fixed here to match guestDe.
    settings.displayLanguage = "DE";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(anzeigeNameFor(c.profile, c.auth, settings), c.expected);
    }
}

class DisplayNameLive : public FacadeFixture {};

TEST_F(DisplayNameLive, GuestTextFollowsTheDisplayLanguage) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    b.auth->state_.set(signedIn("g-1" + kAnon, std::nullopt));
    // The starting language is read instead of assumed, because the expected guest text is built
    // from it.
    const auto language = app->settingsRepository()->state().value().displayLanguage;
    ASSERT_TRUE(eventually([&] {
        return app->anzeigeName().value() == std::string(i18n::UiStrings::get(language, "account.guest"));
    }));
    app->settingsRepository()->setDisplayLanguage("DE").get();
    const std::string switched(i18n::UiStrings::get("DE", "account.guest"));
    // If both languages had the same text, the final wait would succeed without any switch.
    ASSERT_NE(switched, std::string(i18n::UiStrings::get(language, "account.guest")));
    EXPECT_TRUE(eventually([&] { return app->anzeigeName().value() == switched; }));
}

TEST_F(DisplayNameLive, SignOutClearsProfileAndName) {
    Backend b;
    b.useFakeAuth = true;
    auto app = online(b);
    // The profile is in place before the sign-in, so the name can reach Falke-7 instead of
    // stopping at Anna.
    b.community->setProfile(community::MyProfile{"u-1", std::string("Falke-7")});
    b.auth->state_.set(signedIn("anna@example.org", "Anna"));
    ASSERT_TRUE(eventually([&] { return app->anzeigeName().value() == std::optional<std::string>("Falke-7"); }));
    b.auth->state_.set(domain::Unauthenticated{});
    // The rule still shows a pilot name when signed out, as the table has it. The name can
    // therefore only vanish if the loaded profile is cleared as well.
    EXPECT_TRUE(eventually([&] { return !app->myProfile().value() && !app->anzeigeName().value(); }));
}

}  // namespace
}  // namespace facade_test
