/*
 * Checks the small helpers behind the community screens: which picture addresses an avatar may
 * load and which initial it shows, how a time stamp becomes a short date, and how acceptance of
 * the rules is stored and opens the gate in front of the content. Addresses, initials and dates
 * are run through lists of inputs with the expected result. The rules tests work on a settings
 * file from RulesFile, and gates that share its store react to each other.
 */
#include <gtest/gtest.h>

#include <QAccessible>

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <QTimeZone>

#include "app/community/CommunityAvatar.h"
#include "app/community/CommunityRegeln.h"
#include "app/design/AccentPill.h"
#include "tests/app/community/CommunityFixture.h"

namespace communitytest {
namespace {

// The backend for most cases. Those about ports or a broken backend address bring their own.
const std::string kBackend = "https://abc.example.org";

// An address passes only if it is https, names the backend's host and port, and has a file below
// the public avatars folder. The text is checked as written, because a URL parser may resolve ".."
// or decode "%2E" before anybody sees it. Capitals are accepted in scheme and host but not in the
// path. Ports are compared as written too: ":443" on one side alone is refused, although it is the
// default for https.
TEST(CommunityAvatar, AllowListOnTheRawAddress) {
    struct Case {
        const char* what;
        std::optional<std::string> url;
        std::string backend;
        bool allowed;
    } cases[] = {
        {"plain file", "https://abc.example.org/storage/v1/object/public/avatars/u1.png", kBackend, true},
        {"scheme and host in capitals", "HTTPS://ABC.Example.ORG/storage/v1/object/public/avatars/u1.png", kBackend, true},
        {"same port", "https://abc.example.org:8443/storage/v1/object/public/avatars/a/b.webp", "https://abc.example.org:8443", true},
        {"query passes", "https://abc.example.org/storage/v1/object/public/avatars/u1.png?v=2", kBackend, true},
        {"http", "http://abc.example.org/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"user info", "https://me@abc.example.org/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"user and password", "https://me:pw@abc.example.org/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"other host", "https://evil.example.org/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"sub-domain", "https://cdn.abc.example.org/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"port on one side", "https://abc.example.org:443/storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"port only on backend", "https://abc.example.org/storage/v1/object/public/avatars/u1.png", "https://abc.example.org:443", false},
        {"two ports", "https://abc.example.org:1/storage/v1/object/public/avatars/u1.png", "https://abc.example.org:2", false},
        {"prefix only", "https://abc.example.org/storage/v1/object/public/avatars/", kBackend, false},
        {"singular avatar", "https://abc.example.org/storage/v1/object/public/avatar/u1.png", kBackend, false},
        {"capital S", "https://abc.example.org/Storage/v1/object/public/avatars/u1.png", kBackend, false},
        {"dot dot", "https://abc.example.org/storage/v1/object/public/avatars/../secret", kBackend, false},
        {"dot dot in a name", "https://abc.example.org/storage/v1/object/public/avatars/a..b.png", kBackend, false},
        {"encoded dot", "https://abc.example.org/storage/v1/object/public/avatars/%2e%2E/x", kBackend, false},
        {"encoded dot upper", "https://abc.example.org/storage/v1/object/public/avatars/%2E/x", kBackend, false},
        {"space in path", "https://abc.example.org/storage/v1/object/public/avatars/a b.png", kBackend, false},
        {"backslash trick", "https://abc.example.org\\@evil.org/storage/v1/object/public/avatars/u.png", kBackend, false},
        {"backend unparsable", "https://abc.example.org/storage/v1/object/public/avatars/u1.png", "not a url", false},
        {"backend without host", "https://abc.example.org/storage/v1/object/public/avatars/u1.png", "https://", false},
        {"absent", std::nullopt, kBackend, false},
        {"not an address", "avatar.png", kBackend, false},
    };
    for (const auto& c : cases) {
        auto url = CommunityAvatar::erlaubteURL(c.url, c.backend);
        EXPECT_EQ(url.has_value(), c.allowed) << c.what;
        // An accepted address must come out as long as it went in, so nothing was dropped, added
        // or encoded anew. The length is compared and not the text, because QUrl turns scheme and
        // host into lower case.
        if (url && c.url) { EXPECT_EQ(url->toEncoded().toStdString().size(), c.url->size()) << c.what; }
    }
}

// What counts as one letter may be several code points: "e" with a combining accent stays
// together, and so does the pilot emoji made of four. Leading spaces and tabs are skipped, the
// wide space U+3000 included, but a line break is not and becomes the initial itself. Capitals can
// be longer than the letter they come from, as with the sharp s that turns into "SS".
TEST(CommunityAvatar, MonogramIsTheFirstWholeGraphemeInCapitals) {
    struct Case {
        std::optional<std::string> name;
        QString initial;
    } cases[] = {
        {std::nullopt, "?"},
        {"", "?"},
        {" \t \u3000", "?"},
        {"  maverick", "M"},
        {"\u00e9lise", "\u00c9"},
        {"e\u0301lise", "E\u0301"},
        {"\u00dfler", "SS"},
        {"\U0001F469\u200D\u2708\uFE0F pilot", "\U0001F469\u200D\u2708\uFE0F"},
        {"\nnewline", "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommunityAvatar::initial(c.name), c.initial) << c.name.value_or("<none>");
}

TEST(CommunityAvatar, MonogramShowsWhileNothingLoads) {
    FakeCore fake;
    // Plain http is refused before anything is fetched, so loading() is false right after show().
    CommunityAvatar refused(std::string("ace"), std::string("http://x/y.png"), 32, kBackend);
    refused.show();
    EXPECT_FALSE(refused.loading());
    EXPECT_FALSE(refused.hasPicture());
    EXPECT_EQ(refused.monogram(), "A");
    // An allowed address on a host that does not answer: monogram stays.
    CommunityAvatar missing(std::string("bo"), std::string("https://127.0.0.1:1/storage/v1/object/public/avatars/b.png"), 34,
                            "https://127.0.0.1:1");
    missing.show();
    // loading() has to end after a failed fetch as well, or this wait would run out.
    EXPECT_TRUE(waitFor([&] { return !missing.loading(); }));
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_EQ(missing.monogram(), "B");
}

TEST(CommunityDate, StrictStampsOnly) {
    const auto expect = [](const char* text, QDateTime utc) {
        // The expected text is made with the locale and time zone of the machine, so the test
        // holds wherever it runs. The inputs are compared as points in time, given in UTC.
        EXPECT_EQ(communityShortDate(text), QLocale::system().toString(utc.toLocalTime(), QLocale::ShortFormat)) << text;
    };
    expect("2025-03-07T10:15:30Z", QDateTime(QDate(2025, 3, 7), QTime(10, 15, 30), QTimeZone::utc()));
    // 12:15:30 at two hours ahead of UTC is 10:15:30 in UTC. The fraction may have three digits,
    // as here, or six, as in the next line.
    expect("2025-03-07T12:15:30.123+02:00", QDateTime(QDate(2025, 3, 7), QTime(10, 15, 30, 123), QTimeZone::utc()));
    expect("2025-03-07T10:15:30.123456Z", QDateTime(QDate(2025, 3, 7), QTime(10, 15, 30, 123), QTimeZone::utc()));
    // Each of these breaks one rule, such as a missing zone, missing seconds, a day that does not
    // exist, hour 24, an offset without its colon or text after the end. The result is an empty
    // string and never a guessed date.
    for (const char* bad : {"", "2025-03-07", "2025-03-07T10:15:30", "2025-03-07T10:15Z", "2025-02-30T10:15:30Z",
                            "2025-03-07T24:00:00Z", "2025-03-07 10:15:30Z", "2025-03-07T10:15:30+0200", "2025-03-07T10:15:30.Z",
                            "2025-03-07T10:15:30Zjunk", "x025-03-07T10:15:30Z"}) {
        EXPECT_EQ(communityShortDate(bad), QString()) << bad;
    }
}

TEST(CommunityRegeln, AcceptanceIsPerAccountAndOnDiskAtOnce) {
    RulesFile file;
    auto regeln = std::make_unique<CommunityRegeln>(file.path());
    EXPECT_FALSE(regeln->akzeptiert("A"));
    int changes = 0;
    auto c = QObject::connect(regeln.get(), &CommunityRegeln::changed, [&] { ++changes; });
    regeln->akzeptieren("A");
    // Accepting a second time changes nothing, so changed() is sent once for the two calls.
    regeln->akzeptieren("A");
    QObject::disconnect(c);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(regeln->akzeptiert("A"));
    EXPECT_FALSE(regeln->akzeptiert("B"));
    // Already on disk, before anything else happens.
    QSettings disk(file.path(), QSettings::IniFormat);
    // The account id is part of the key. Storing under another key would make people accept the
    // rules again.
    EXPECT_TRUE(disk.value("community_rules_accepted_A").toBool());
    // A new run reads it back; the empty id is an id like any other.
    regeln = std::make_unique<CommunityRegeln>(file.path());
    EXPECT_TRUE(regeln->akzeptiert("A"));
    EXPECT_FALSE(regeln->akzeptiert(""));
    regeln->akzeptieren("");
    regeln = std::make_unique<CommunityRegeln>(file.path());
    EXPECT_TRUE(regeln->akzeptiert(""));
}

TEST(CommunityRegeln, GateSwapsCardForContentAtOnce) {
    RulesFile file;
    auto* content = new QWidget;
    // Two gates for the same account on one store. Accepting in the first must open the second as
    // well, without a click there.
    CommunityRegelnTor gate(file.store(), std::string("A"), "EN", content);
    auto* other = new QWidget;
    CommunityRegelnTor second(file.store(), std::string("A"), "EN", other);
    // Without an account there is nobody whose acceptance could be kept, so the content shows at
    // once.
    CommunityRegelnTor free(file.store(), std::nullopt, "EN", new QWidget);
    EXPECT_FALSE(gate.showsContent());
    EXPECT_TRUE(free.showsContent());
    gate.karte()->acceptButton()->click();
    EXPECT_TRUE(gate.showsContent());
    EXPECT_TRUE(second.showsContent());
    // Made after A has accepted, and still closed: the shared store does not carry acceptance over
    // to another account.
    CommunityRegelnTor forB(file.store(), std::string("B"), "EN", new QWidget);
    EXPECT_FALSE(forB.showsContent());
    // The card's title is a heading for assistive technology.
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(forB.karte()->title());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), qen("community.rules.title"));
}

}  // namespace
}  // namespace communitytest
