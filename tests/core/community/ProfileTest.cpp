/*
 * Checks the account side of the community repository: reading the own profile, setting the
 * username, the two consent switches and the pilot name given to guests. Most tests build a Rig,
 * script the replies, call one repository method and compare both its result and the requests it
 * made. Failures come back as values, not exceptions: none for reads, an error case for names,
 * false for consents. The last tests cover the layers below, namely the text made from errors, a
 * client that can only read, and the encoding of queries.
 */
#include <gtest/gtest.h>

#include "core/data/auth/BackendErrors.h"
#include "core/data/community/CommunityRest.h"
#include "tests/core/community/CommunityRig.h"

namespace palomir::trainer::communitytest {
namespace {

using data::community::MyProfile;
using data::community::RestReplyError;
using data::community::UsernameError;
using data::community::UsernameResult;
namespace username = data::community::username;

using Query = std::vector<std::pair<std::string, std::string>>;

TEST(CommunityProfile, ReadsTheOwnRowAsTheSignedInAccount) {
    Rig rig;
    rig.respond([](const Seen&) {
        return ok(R"([{"id":")" + kUser + R"(","username":"Falke_7","leaderboard_opt_in":true,"email_opt_in":true}])");
    });
    // The reply has no avatar_url, which reads as none rather than as a fault.
    EXPECT_EQ(rig.repo->getMyProfile().get(), (MyProfile{kUser, "Falke_7", std::nullopt, true, true}));
    auto sent = rig.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].path, "/rest/v1/profiles");
    // The id filter comes from the signed-in user, and the order of the pairs is part of the
    // comparison.
    EXPECT_EQ(sent[0].query, (Query{{"select", "*"}, {"id", "eq." + kUser}, {"limit", "1"}}));
    EXPECT_EQ(sent[0].headers["apikey"], "anon-key");
    // Two credentials travel together: the apikey header names the application, while the bearer
    // token is the one received at sign-in and stands for the account.
    EXPECT_EQ(sent[0].headers["Authorization"], "Bearer acc-1");
}

TEST(CommunityProfile, EveryFailureOfTheReadGivesNone) {
    // The replies fail at different stages: no row at all, a row with null where a boolean is
    // needed, an object instead of an array, text that is not JSON, and two error statuses. The
    // caller cannot tell them apart, nor from an account without a profile.
    for (auto reply : {ok("[]"), ok(R"([{"id":"u","leaderboard_opt_in":null}])"), ok(R"({"id":"u"})"), ok("not json"),
                       error(500, restError("XX000", "boom")), error(401, restError("PGRST301", "JWT expired"))}) {
        Rig rig;
        rig.respond([&](const Seen&) { return reply; });
        EXPECT_EQ(rig.repo->getMyProfile().get(), std::nullopt) << reply.body;
    }
    Rig offline;
    offline.http->set(nullptr);  // no connection
    EXPECT_EQ(offline.repo->getMyProfile().get(), std::nullopt);
}

TEST(CommunityUsername, NamesBreakingTheRuleAreRefusedWithoutARequest) {
    // The list surrounds the rule: "ab" is one character too short and the 21 letters a to u are
    // one too many. Spaces, tabs, hyphens, '!' and umlauts are refused inside a name, and blank
    // input is refused as well.
    for (const char* name : {"ab", "abcdefghijklmnopqrstu", "Falke 7", "Käsepilot", "Falke-7", "", "   ", "a\tb",
                             "Falke_7!"}) {
        // INVALID is expected with and without an account, so the name is checked before the
        // sign-in; swapping the two checks would give AUTH_REQUIRED for the second round.
        for (bool signedIn : {true, false}) {
            Rig rig(signedIn ? std::optional<std::string>("pilot@example.org") : std::nullopt);
            EXPECT_EQ(rig.repo->setUsername(name).get(), UsernameResult{username::Failure{UsernameError::INVALID}})
                << name;
            EXPECT_TRUE(rig.sent().empty());
        }
    }
    // With a valid name the missing account is what counts, and it too is noticed before a request
    // goes out.
    Rig nobody(std::nullopt);
    EXPECT_EQ(nobody.repo->setUsername("Falke_7").get(), UsernameResult{username::Failure{UsernameError::AUTH_REQUIRED}});
    EXPECT_TRUE(nobody.sent().empty());
}

TEST(CommunityUsername, SendsTheTrimmedNameAsTyped) {
    // The shortest and longest allowed names, 3 and 20 characters, pass here. Trimming also
    // removes the no-break space U+00A0, and upper and lower case are sent unchanged.
    for (auto [typed, sent] : std::vector<std::pair<std::string, std::string>>{
             {"  Falke_7 \n", "Falke_7"}, {"abc", "abc"}, {"ABCDEFGHIJ_123456789", "ABCDEFGHIJ_123456789"},
             {"\u00A0falke_7", "falke_7"}}) {
        Rig rig;
        rig.respond([](const Seen&) { return ok(); });  // 204, even when no row matched
        EXPECT_EQ(rig.repo->setUsername(typed).get(), UsernameResult{username::Success{}}) << typed;
        auto s = rig.sent();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].method, "PATCH");
        EXPECT_EQ(s[0].path, "/rest/v1/profiles");
        // The filter limits the update to the own row; a PATCH without it would address the whole
        // table.
        EXPECT_EQ(s[0].query, (Query{{"id", "eq." + kUser}}));
        EXPECT_EQ(s[0].body, dumpJson(Json{{"username", sent}}));
        EXPECT_EQ(s[0].headers["Content-Type"], "application/json");
    }
}

TEST(CommunityUsername, BackendRefusalsMapByMarker) {
    struct Case {
        http::HttpResponse reply;
        UsernameError expected;
    };
    // The error is chosen by searching the reply's text, not by status or code. A bare code 23505
    // with the message "conflict" gives NETWORK, yet the same digits in a message beside "unique"
    // give TAKEN. The blocked marker wins over the taken one, as "NAME_BLOCKED duplicate" shows,
    // its case does not matter, and it is also found in the hint. Whatever matches no marker ends
    // as NETWORK, including a reply that is not JSON.
    const std::vector<Case> cases = {
        {error(409, restError("23505", R"(duplicate key value violates unique constraint "profiles_username_lower_uidx")",
                              "Key (lower(username))=(falke_7) already exists.")),
         UsernameError::TAKEN},
        {error(409, restError("23505", "conflict")), UsernameError::NETWORK},  // the code is not searched
        {error(409, restError("PGRST000", "unique violation 23505")), UsernameError::TAKEN},
        {error(400, restError("P0001", "profiles_username_lower_uidx")), UsernameError::TAKEN},
        {error(400, restError("P0001", "name_blocked", "This name is not allowed")), UsernameError::BLOCKED},
        {error(400, restError("P0001", "NAME_BLOCKED duplicate")), UsernameError::BLOCKED},
        {error(400, restError("P0001", "refused", std::nullopt, "name_blocked")), UsernameError::BLOCKED},
        {error(403, restError("42501", "permission denied for table profiles")), UsernameError::NETWORK},
        {error(502, "<html>bad gateway</html>"), UsernameError::NETWORK},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.respond([&](const Seen&) { return c.reply; });
        EXPECT_EQ(rig.repo->setUsername("Falke_7").get(), UsernameResult{username::Failure{c.expected}}) << c.reply.body;
    }
    Rig offline;
    offline.http->set(nullptr);
    EXPECT_EQ(offline.repo->setUsername("Falke_7").get(), UsernameResult{username::Failure{UsernameError::NETWORK}});
}

TEST(CommunityProfile, ConsentWrites) {
    using Write = std::function<palomir::trainer::async::Future<bool>(CommunityRepository&, bool)>;
    // Both switches must behave alike, so each is paired with its column and runs through the same
    // checks.
    const std::pair<const char*, Write> writes[] = {
        {"leaderboard_opt_in", [](CommunityRepository& r, bool on) { return r.setLeaderboardOptIn(on); }},
        {"email_opt_in", [](CommunityRepository& r, bool on) { return r.setEmailOptIn(on); }},
    };
    for (const auto& [column, write] : writes) {
        SCOPED_TRACE(column);
        for (bool optIn : {true, false}) {
            Rig rig;
            rig.respond([](const Seen&) { return ok(); });
            EXPECT_TRUE(write(*rig.repo, optIn).get());
            auto s = rig.sent();
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].method, "PATCH");
            EXPECT_EQ(s[0].query, (Query{{"id", "eq." + kUser}}));
            // The body holds just the one column, so changing one consent leaves the other as
            // stored. An opt-out is written as an explicit false.
            EXPECT_EQ(s[0].body, dumpJson(Json{{column, optIn}}));
        }
        Rig refused;
        refused.respond([](const Seen&) { return error(403, restError("42501", "denied")); });
        EXPECT_FALSE(write(*refused.repo, true).get());
        Rig nobody(std::nullopt);
        EXPECT_FALSE(write(*nobody.repo, true).get());
        EXPECT_TRUE(nobody.sent().empty());
    }
}

// Answers the profile reads from `rows` in turn and the procedure with `rpc`.
Responder pilotBackend(std::vector<http::HttpResponse> rows, http::HttpResponse rpc) {
    // The counter is shared because std::function copies its target: a plain captured number would
    // start anew in each copy, and could not be changed in this const lambda. A Responder made
    // here therefore serves one Rig only.
    auto next = std::make_shared<std::size_t>(0);
    return [rows, rpc, next](const Seen& s) {
        if (s.path == "/rest/v1/rpc/ensure_guest_pilot_name") return rpc;
        std::size_t i = (*next)++;
        // Once the list is used up the last row repeats: with two rows, reads 0, 1 and 2 get rows
        // 0, 1 and 1. `rows` must not be empty, or size() - 1 wraps round and the index is out of
        // range.
        return rows[std::min(i, rows.size() - 1)];
    };
}

TEST(CommunityPilotName, GuestsGetOneRegisteredAccountsChooseTheirOwn) {
    // A null pointer gives an unquoted JSON null, which is an account without a name; a string is
    // quoted as it is, spaces included.
    const auto row = [](const char* name) {
        return ok(R"([{"id":")" + kUser + "\",\"username\":" + (name ? "\"" + std::string(name) + "\"" : "null") + "}]");
    };
    struct Case {
        const char* what;
        std::string email;
        Responder backend;
        std::optional<std::string> expected;
        std::vector<std::string> paths;  // requests in order
    };
    const std::string read = "/rest/v1/profiles", rpc = "/rest/v1/rpc/ensure_guest_pilot_name";
    // A registered account costs one read and never calls the procedure, whatever the row says. A
    // guest whose name is null, blank or missing with its row goes read, procedure, read, and the
    // second read alone decides the result, so a 503 from the procedure can still end in
    // "Pilot_9". If the first read itself fails, the procedure is not tried, since it is then
    // unknown whether a name exists.
    const std::vector<Case> cases = {
        {"named account keeps its name as stored", "pilot@example.org", pilotBackend({row(" Falke_7")}, ok()),
         " Falke_7", {read}},
        {"registered account without a name", "pilot@example.org", pilotBackend({row(nullptr)}, ok()), std::nullopt,
         {read}},
        {"registered account without a row", "pilot@example.org", pilotBackend({ok("[]")}, ok()), std::nullopt, {read}},
        {"guest with a blank name gets one", guestEmail(), pilotBackend({row("   "), row("Pilot_1a2b3c4d")}, ok()),
         "Pilot_1a2b3c4d", {read, rpc, read}},
        {"guest without a row gets one", guestEmail(), pilotBackend({ok("[]"), row("Pilot_9")}, ok()), "Pilot_9",
         {read, rpc, read}},
        {"lost procedure reply: the re-read decides", guestEmail(),
         pilotBackend({row(nullptr), row("Pilot_9")}, error(503, restError("08006", "connection lost"))), "Pilot_9",
         {read, rpc, read}},
        {"procedure gave nothing", guestEmail(), pilotBackend({row(nullptr), row(nullptr)}, ok()), std::nullopt,
         {read, rpc, read}},
        {"first read fails: nothing else is tried", guestEmail(),
         pilotBackend({error(500, restError("XX000", "boom"))}, ok()), std::nullopt, {read}},
        {"re-read fails", guestEmail(), pilotBackend({row(nullptr), ok("{}")}, ok()), std::nullopt, {read, rpc, read}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.email);
        rig.respond(c.backend);
        EXPECT_EQ(rig.repo->ensureMyPilotName().get(), c.expected);
        std::vector<std::string> paths;
        for (const auto& s : rig.sent()) paths.push_back(s.path);
        // Comparing the whole list catches a superfluous request as well as a missing or misplaced
        // one.
        EXPECT_EQ(paths, c.paths);
        for (const auto& s : rig.sent()) {
            if (s.path == rpc) {
                EXPECT_EQ(s.body, "") << "the procedure takes no arguments";
            }
        }
    }
    Rig nobody(std::nullopt);
    EXPECT_EQ(nobody.repo->ensureMyPilotName().get(), std::nullopt);
    EXPECT_TRUE(nobody.sent().empty());
}

TEST(CommunityErrors, FehlerTextJoinsTheReplyAndTheSummaryLowerCased) {
    using data::community::CommunityRepository;
    // Taking `e` by value with its own type makes the exception pointer hold that concrete type,
    // so fehlerText can tell a REST reply from a transport failure.
    auto text = [](auto e) { return CommunityRepository::fehlerText(std::make_exception_ptr(e)); };
    // The parts are the message, then the details, then the summary. The hint "ignored" does not
    // appear because details are present.
    EXPECT_EQ(text(RestReplyError(400, "Comment_Blocked", "Bad Word", "ignored", "Comment_Blocked (Bad Word) [POST x]")),
              "comment_blocked bad word comment_blocked (bad word) [post x]");
    // Without details the hint takes their place, which is how a marker given only in a hint is
    // still found.
    EXPECT_EQ(text(RestReplyError(400, "m", std::nullopt, "Use NAME_BLOCKED", "m [PATCH p]")),
              "m use name_blocked m [patch p]");
    // A reply without readable fields leaves only the summary, with no stray spaces in front.
    EXPECT_EQ(text(RestReplyError(502, std::nullopt, std::nullopt, std::nullopt, "HTTP status 502 [GET p]")),
              "http status 502 [get p]");
    EXPECT_EQ(text(data::auth::BackendTransportError("POST /rest/v1/x: Timeout was reached")),
              "post /rest/v1/x: timeout was reached");
    EXPECT_EQ(CommunityRepository::fehlerText(nullptr), "");
}

// A backend client without the raw transport (a stand-in of other tests):
// reads go through its own interface, writes cannot be made and fail plainly.
class ReadOnlyClient final : public data::auth::SupabaseClient {
public:
    const data::auth::SupabaseConfig& config() const override { return config_; }
    const async::StateValue<data::auth::SessionStatus>& sessionStatus() const override { return status_; }
    // A user is present at each call, so the writes below fail for want of a transport and not for
    // want of an account.
    std::optional<data::auth::SessionUser> currentUser() const override {
        return data::auth::SessionUser{kUser, std::string("pilot@example.org")};
    }
    async::Future<Json> rpc(std::string name, Json params) override {
        calls.push_back("rpc " + name + " " + dumpJson(params));
        return async::readyFuture(Json::array());
    }
    // The query is dropped and the same single row returned for any table, so this client shows
    // which calls are made but not how they are filtered.
    async::Future<Json> select(std::string table, QueryParams) override {
        calls.push_back("select " + table);
        return async::readyFuture(parseJson(R"([{"id":")" + kUser + R"(","username":"Falke_7"}])"));
    }
    std::vector<std::string> calls;

private:
    data::auth::SupabaseConfig config_{"http://127.0.0.1:9", "anon-key"};
    async::StateValue<data::auth::SessionStatus> status_{data::auth::SessionStatus::Authenticated};
};

TEST(CommunityRest, ClientsWithoutTheRawTransportStillRead) {
    auto fake = std::make_shared<ReadOnlyClient>();
    data::community::CommunityRepository repo(fake);
    EXPECT_EQ(repo.getMyProfile().get(), (MyProfile{kUser, "Falke_7"}));
    EXPECT_TRUE(repo.leaderboardXpAllTime().get().empty());
    EXPECT_EQ(repo.setUsername("Falke_8").get(), UsernameResult{username::Failure{UsernameError::NETWORK}});
    EXPECT_FALSE(repo.setLeaderboardOptIn(true).get());
    // Only the two reads reached the client. Neither write was redirected to select or rpc, and
    // both reported failure through their usual results.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"select profiles", "rpc leaderboard_xp_alltime {}"}));
}

TEST(CommunityRest, ValuesAreEncodedSoTheyCannotChangeTheRequest) {
    using data::community::CommunityRest;
    // '&' and '=' inside a value become %26 and %3D; left as they are, the text "&limit=1000"
    // would add a parameter of its own.
    EXPECT_EQ(CommunityRest::encodeQuery({{"id", "eq.a&limit=1000"}, {"select", "*"}}),
              "?id=eq.a%26limit%3D1000&select=%2A");
    // Non-ASCII text is encoded byte by byte from UTF-8, so 'ä' gives %C3%A4. A space becomes %20
    // and not '+', which suits decode() in the rig, where '+' is left alone.
    EXPECT_EQ(CommunityRest::encodeQuery({{"user_id", "eq.ä b#c"}}), "?user_id=eq.%C3%A4%20b%23c");
    // No parameters means no '?' either, so the result can be appended to a path as it is.
    EXPECT_EQ(CommunityRest::encodeQuery({}), "");
}

}  // namespace
}  // namespace palomir::trainer::communitytest
